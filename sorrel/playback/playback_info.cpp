// Playback device: selecting a recording and counting its frames.
#include "playback/playback_device.h"

#include "pipeline/log.h"
#include "record/rec_format.h"

#include <algorithm>
#include <system_error>

namespace qor::PlayBack {

Result PlayBack::isExistTarget(const std::filesystem::path& path) {
    std::error_code ec;
    const auto st = std::filesystem::status(path, ec);
    if (ec && st.type() != std::filesystem::file_type::not_found) {
        SORREL_LOG("%s is not exist\n", path.c_str());
        return NotAvailable;
    }
    if (st.type() != std::filesystem::file_type::directory) {
        SORREL_LOG("%s is not directory\n", path.c_str());
        return NotAvailable;
    }
    return Success;
}

Result PlayBack::isExistFile(const std::filesystem::path& path, bool log) {
    std::error_code ec;
    const auto st = std::filesystem::status(path, ec);
    if (ec && st.type() != std::filesystem::file_type::not_found) {
        if (log) {
            SORREL_LOG("%s is not exist\n", path.c_str());
        }
        return NotAvailable;
    }
    if (st.type() != std::filesystem::file_type::regular) {
        if (log) {
            SORREL_LOG("%s is not file\n", path.c_str());
        }
        return NotAvailable;
    }
    return Success;
}

// Counts the whole frame records of RecImage_00000000.raw, _1, ... up to the
// first file that is missing or holds no whole record. The first file may
// lower `packing`; a later file never counts more than `packing` frames, and
// a short one ends the count (frames behind it could not be addressed).
Result PlayBack::calcPlayTime(const std::filesystem::path& dir, std::uint64_t recordSize, std::uint32_t& recFrames,
                              std::uint16_t& pack, std::uint32_t& fileCount, std::uint16_t& lastFrames) {
    std::uint64_t found = 0;
    std::uint32_t files = 0;
    for (std::uint32_t k = 0; k < UINT32_MAX; ++k) {
        const std::filesystem::path file = dir / recfmt::imgFileName(k);
        if (isExistFile(file, false) != Success) {
            break;
        }
        std::error_code ec;
        const std::uintmax_t bytes = std::filesystem::file_size(file, ec);
        if (ec) {
            break;
        }
        auto n = static_cast<std::uint16_t>(std::min<std::uint64_t>(bytes / recordSize, 0xFFFF));
        if (n == 0) {
            break;
        }
        if (k == 0 && n < pack) {
            pack = n;
        }
        const bool shortFile = n < pack;
        n = std::min(n, pack);
        found += n;
        ++files;
        if (shortFile || found >= recFrames) {
            break;
        }
    }
    if (files == 0) {
        SORREL_LOG("%s%s is not exist\n", recfmt::kImgFilePrefix, recfmt::kImgFileSuffix);
        return NotAvailable;
    }
    recFrames = static_cast<std::uint32_t>(std::min<std::uint64_t>(recFrames, found));
    // Files beyond the playable count (never written by the recorder) are
    // not played: the count of files follows from the playable frames.
    fileCount = static_cast<std::uint32_t>((std::uint64_t{recFrames} + pack - 1) / pack);
    lastFrames = static_cast<std::uint16_t>(recFrames - std::uint64_t{pack} * (fileCount - 1));
    return Success;
}

// The device changes only when the whole recording is valid: a failed
// selection keeps the previous recording playable as it was.
Result PlayBack::readInfoFile(const std::filesystem::path& dir) {
    RecDescription d;
    Result r = readRecInfo(dir, d);
    if (r != Success) {
        return r;
    }
    const std::uint64_t size = recfmt::frameRecordSize(d.info.formats);
    std::uint32_t frames = d.info.rec_frames;
    std::uint16_t pack = d.info.packing_frames;
    std::uint32_t files = 0;
    std::uint16_t last = 0;
    if ((r = calcPlayTime(dir, size, frames, pack, files, last)) != Success) {
        return r;
    }
    applyDescription(d);
    record_size = size;
    rec_frames = frames;
    packing = pack;
    file_count = files;
    last_frames = last;
    total = frames;
    current = 0;
    return Success;
}

void PlayBack::applyDescription(const RecDescription& d) {
    const Record::RecInfoParam& p = d.info;
    devInfo = p.dev_info;
    filters = CamFilterInfo{p.cam_med_filt, p.cam_bil_filt, p.cam_fly_p_filt};
    lensInfo = p.lens_info;
    fov = p.fov;
    ModeInfo mode = p.mode;
    mode.img_kinds = {d.kind};
    mode.thin_w = p.lens_info.thin_w;
    mode.thin_h = p.lens_info.thin_h;
    mode.crop_x = p.lens_info.crop_x;
    mode.crop_y = p.lens_info.crop_y;
    mode.lt_adjustable = false;
    modeList = {mode};
    modeId = mode.id;
    imgKinds = d.kind;
    imgFormats = p.formats;
    for (std::size_t k = 0; k < kImageKinds; ++k) {
        const ImageFormat& f = imgFormats[k];
        infoLines[k].assign(recfmt::isPresent(f) ? std::size_t{f.bpp} * f.width : 0, 0);
    }
    base_rate = mode.fps;
    rate = base_rate;
    base_interval = static_cast<std::uint32_t>(100000000.0 / base_rate);
    interval = static_cast<std::int64_t>(base_interval);
}

Result PlayBack::setTargetDirectory(const std::filesystem::path& path, const CamState& camState) {
    if (camState == Capturing) {
        return InvalidState;
    }
    if (isExistTarget(path) != Success) {
        SORREL_LOG("Failed to set Target path\n");
        return NotAvailable;
    }
    const Result r = readInfoFile(path);
    if (r == Success) {
        target = path;
    }
    return r;
}

}  // namespace qor::PlayBack
