// What the playback device is created with.
#pragma once

#include <filesystem>

namespace qor::PlayBack {

struct ConfigParam {
    std::filesystem::path target;  // recording directory; may be empty (none selected yet)
};

}  // namespace qor::PlayBack
