// Saving the pictures of the viewer as PNG files.
#include "persist/picture_saver.h"

#include "common/log.h"
#include "persist/output_target.h"
#include "render/draw_image.h"

#include <sorrel/types.h>

#include <array>
#include <mutex>
#include <string>
#include <system_error>

namespace qor::viewer {

namespace fs = std::filesystem;

namespace {

// Stamps tried after the plain one: "_2" ... "_99".
constexpr int kMaxSuffix = 99;

// Pairs one optional picture of a PictureSet with the suffix its file gets.
struct Named {
    const std::optional<RgbaPicture>* picture;
    const char* suffix;
};

// Whether a name is taken: by any entry, a dangling link included, or
// when it cannot be looked at.
bool taken(const fs::path& p) {
    std::error_code ec;
    // A missing entry comes with ENOENT in `ec`; any other error is taken.
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

}  // namespace

std::optional<RgbaPicture> rendererPicture(const DrawImage& renderer) {
    // Held while format, scale and pixels are read, so all three are read under one hold of the
    // renderer's lock.
    std::lock_guard lock(renderer.mutex());
    const ImageFormat& f = renderer.format();
    RgbaPicture p;
    p.width = f.width * renderer.scale();
    p.height = f.height * renderer.scale();
    p.pixels = renderer.rgba();
    // A format with no pixels gives no picture, as does a picture that valid() rejects.
    if (f.pixels == 0 || !p.valid()) {
        return std::nullopt;
    }
    return p;
}

// Uses the running system's statvfs query and wall-clock time; the other constructor lets tests
// supply both.
PictureSaver::PictureSaver() : PictureSaver(&statvfsSpace, [] { return std::time(nullptr); }) {}

PictureSaver::PictureSaver(SpaceQuery spaceQuery, Clock now) : space(std::move(spaceQuery)), clock(std::move(now)) {}

int PictureSaver::save(const fs::path& target, const PictureSet& set) {
    // Cleared first, so afterwards `files` lists only what this call wrote; after a failed write,
    // that is the pictures written before it.
    files.clear();
    const std::array<Named, 3> all{{{&set.depth, "_Depth.png"}, {&set.ir, "_IR.png"}, {&set.window, "_Window.png"}}};
    std::uint64_t sum = 0;
    for (const Named& n : all) {
        if (*n.picture) {
            sum += pngSizeBound((*n.picture)->width, (*n.picture)->height);
        }
    }
    // Zero when no picture is present; this is checked before the folder, so an empty set gives
    // Empty, not a folder error.
    if (sum == 0) {
        VIEWER_LOG("No picture to save\n");
        return Empty;
    }
    if (const int r = checkTargetDirectory(target, __func__); r != Success) {
        return r;
    }
    std::uint64_t available = 0;
    if (space(target, available) != Success) {
        return Failed;
    }
    if (const int r = checkFreeSpace(available, sum, __func__); r != Success) {
        return r;
    }

    const std::string stamp = localTimeName(clock(), "Picture_%Y%m%d_%H%M%S", __func__);
    if (stamp.empty()) {
        return Failed;
    }
    std::string base;
    // Tries the plain stamp, then stamp_2 up to stamp_99. A candidate is rejected when any of the
    // three names is taken, even for an absent picture, so all files of one save share a base.
    for (int n = 1; n <= kMaxSuffix && base.empty(); ++n) {
        const std::string candidate = n == 1 ? stamp : stamp + "_" + std::to_string(n);
        bool used = false;
        for (const Named& named : all) {
            used = used || taken(target / (candidate + named.suffix));
        }
        if (!used) {
            base = candidate;
        }
    }
    if (base.empty()) {
        VIEWER_LOG("%s is already exists\n", (target / stamp).c_str());
        return InvalidArgument;
    }
    // Stops at the first failed write; files already written stay on disk.
    for (const Named& n : all) {
        if (!*n.picture) {
            continue;
        }
        const fs::path file = target / (base + n.suffix);
        if (const std::string error = writePng(file, **n.picture); !error.empty()) {
            VIEWER_LOG("%s\n", error.c_str());
            return Failed;
        }
        files.push_back(file);
    }
    return Success;
}

}  // namespace qor::viewer
