// Writes a recording of the synthetic scene.
#pragma once

#include "sample_scene.h"

#include <filesystem>

namespace qor::sample {

// Records `param.frames` frames of the scene under the existing directory
// `target` through Record::openRec(RecInfoParam) and recFrame. `dir`
// receives the recording's directory. The recorder's result on failure.
Result writeSample(const SceneParam& param, const std::filesystem::path& target, std::filesystem::path& dir);

}  // namespace qor::sample
