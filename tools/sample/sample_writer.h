// Writes a recording of the synthetic scene.
#pragma once

#include "sample_scene.h"

#include <sorrel/record.h>

#include <cstdint>
#include <filesystem>
#include <functional>

namespace qor::sample {

// Records `frames` frames described by `info` under info.target through
// Record::openRec(RecInfoParam) and recFrame; `render(i, frame)` fills
// frame i (its planes come sized to info.formats). `dir` receives the
// recording's directory. The recorder's result on failure.
Result writeRecording(const Record::RecInfoParam& info, std::uint32_t frames,
                      const std::function<void(std::uint32_t, Frame&)>& render, std::filesystem::path& dir);

// Records `param.frames` frames of the scene under the existing directory
// `target` (writeRecording).
Result writeSample(const SceneParam& param, const std::filesystem::path& target, std::filesystem::path& dir);

}  // namespace qor::sample
