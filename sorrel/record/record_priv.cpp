// Recorder: opening a recording, appending frames, closing.
#include "record/record_priv.h"

#include "pipeline/log.h"
#include "record/disk_space.h"
#include "record/rec_format.h"
#include "record/rec_info_writer.h"

#include <sorrel/camera.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>
#include <system_error>

namespace qor::Record {

// Sample buffers are written straight from memory while the format stores samples little-endian,
// so only a little-endian host produces valid files.
static_assert(std::endian::native == std::endian::little, "samples are stored as they lie in memory");

namespace {
// Compared in checkDiskCapacity with what remains once the whole recording is counted.
constexpr std::uint64_t kMinFreeBytes = 1000000000;  // space that must stay free after a recording
}  // namespace

// Closing here releases the image file and filler even when the owner never called closeRec.
Record::RecordPriv::~RecordPriv() {
    closeRec();
}

// Read under the same lock as the writers, so a caller never sees recDir while createDirectory
// replaces it.
std::filesystem::path Record::RecordPriv::recordDirectory() const {
    std::lock_guard guard(lock);
    return recDir;
}

Result Record::RecordPriv::checkParam(const std::filesystem::path& target, std::uint32_t frames, std::uint16_t packing) {
    std::error_code ec;
    const auto st = std::filesystem::status(target, ec);
    // Tested before ec, so a missing target is reported as NotAvailable whatever ec holds.
    if (st.type() == std::filesystem::file_type::not_found) {
        SORREL_LOG("%s is not exists\n", target.c_str());
        return NotAvailable;
    }
    if (ec) {
        SORREL_LOG("%s is not accessible : %s\n", target.c_str(), ec.message().c_str());
        return Failed;
    }
    if (st.type() != std::filesystem::file_type::directory) {
        SORREL_LOG("%s is not directory\n", target.c_str());
        return NotAvailable;
    }
    if (frames == 0) {
        SORREL_LOG("save_frames must be greater than 0\n");
        return InvalidArgument;
    }
    if (packing == 0) {
        SORREL_LOG("packing_frames must be greater than 0\n");
        return InvalidArgument;
    }
    return Success;
}

// Every delivered plane must be 16-bit, consistent in its sizes and wide
// enough for its info line to hold the 29-byte frame information.
Result Record::RecordPriv::checkFormats() {
    bool any = false;
    for (std::size_t k = 0; k < kImageKinds; ++k) {
        const ImageFormat& f = info.formats[k];
        if (!recfmt::isPresent(f)) {
            continue;
        }
        any = true;
        // Computed in 32 bits: a 640 x 480 plane must declare pixels 307200, bpp 2 and size
        // 614400.
        const std::uint32_t pixels = static_cast<std::uint32_t>(f.width) * f.height;
        if (f.bpp != recfmt::kSampleBytes || f.pixels != pixels || f.size != std::uint64_t{2} * pixels) {
            SORREL_LOG("Image[%zu] format is not 16-bit width x height : width=%u height=%u pixels=%u bpp=%u size=%llu\n",
                       k, f.width, f.height, f.pixels, f.bpp, static_cast<unsigned long long>(f.size));
            return InvalidArgument;
        }
        // At width 15 the info line is 30 bytes, enough for the 29 bytes of FrameInfo; width 14
        // gives only 28.
        if (f.width < recfmt::kMinPlaneWidth) {
            SORREL_LOG("Image[%zu] width %u is below %u : its info line cannot hold the frame information\n", k,
                       f.width, recfmt::kMinPlaneWidth);
            return InvalidArgument;
        }
    }
    // A format with no delivered plane would give empty frame records, so it is refused.
    if (!any) {
        SORREL_LOG("No image plane to record\n");
        return InvalidArgument;
    }
    return Success;
}

Result Record::RecordPriv::openRec(const ConfigParam& p) {
    std::lock_guard guard(lock);
    if (opened) {
        SORREL_LOG("Already opened Record\n");
        return InvalidState;
    }
    // Checked first, so a bad target or count fails before the camera is queried.
    Result r = checkParam(p.target, p.save_frames, p.packing_frames);
    if (r != Success) {
        return r;
    }
    if (p.camera == nullptr) {
        SORREL_LOG("Camera object is nullptr\n");
        return InvalidArgument;
    }
    // Reset so nothing from an earlier recording of this object carries into the description.
    info = RecInfoParam{};
    info.target = p.target;
    info.rec_frames = p.save_frames;
    info.packing_frames = p.packing_frames;
    info.cam_dist = p.cam_dist;
    info.cam_med_filt = p.cam_med_filt;
    info.cam_bil_filt = p.cam_bil_filt;
    info.cam_fly_p_filt = p.cam_fly_p_filt;

    Camera& cam = *p.camera;
    if ((r = cam.getProperty(CMD_IMG_FORMAT, &info.formats)) != Success) {
        SORREL_LOG("CMD_IMG_FORMAT failed\n");
        return r;
    }
    // Formats are read and checked before the disk check because frame size and filler length are
    // derived from them.
    if ((r = checkFormats()) != Success) {
        return r;
    }
    if ((r = checkDiskCapacity()) != Success) {
        SORREL_LOG("checkDispCapacity error : result=%d\n", r);
        return r;
    }
    if ((r = createDirectory()) != Success) {
        SORREL_LOG("createDirectory error : result=%d\n", r);
        return r;
    }
    if ((r = cam.getProperty(CMD_DEV_INFO, &info.dev_info)) != Success) {
        SORREL_LOG("CMD_DEV_INFO error\n");
        return r;
    }
    if ((r = cam.getProperty(CMD_LENS_INFO, &info.lens_info)) != Success) {
        SORREL_LOG("CMD_LENS_INFO error\n");
        return r;
    }
    if ((r = cam.getProperty(CMD_FOV, &info.fov)) != Success) {
        SORREL_LOG("CMD_FOV error\n");
        return r;
    }
    std::uint8_t modeId = 0;
    if ((r = cam.getProperty(CMD_MODE, &modeId)) != Success) {
        SORREL_LOG("CMD_MODE error\n");
        return r;
    }
    std::vector<ModeInfo> modes;
    if ((r = cam.getProperty(CMD_MODE_LIST, &modes)) != Success) {
        SORREL_LOG("CMD_MODE_LIST error\n");
        return r;
    }
    // The current mode id must appear in the camera's mode list; its entry becomes the mode
    // written to the description.
    const auto it = std::find_if(modes.begin(), modes.end(), [modeId](const ModeInfo& m) { return m.id == modeId; });
    if (it == modes.end()) {
        SORREL_LOG("Invalid mode id : %u\n", modeId);
        return Failed;
    }
    info.mode = *it;
    return openRecWOLock();
}

Result Record::RecordPriv::openRec(const RecInfoParam& p) {
    std::lock_guard guard(lock);
    if (opened) {
        SORREL_LOG("Already opened Record\n");
        return InvalidState;
    }
    Result r = checkParam(p.target, p.rec_frames, p.packing_frames);
    if (r != Success) {
        return r;
    }
    // The whole description comes from the caller, target included; only target, counts, formats,
    // space and directory are checked.
    info = p;
    if ((r = checkFormats()) != Success) {
        return r;
    }
    if ((r = checkDiskCapacity()) != Success) {
        SORREL_LOG("checkDispCapacity error : result=%d\n", r);
        return r;
    }
    if ((r = createDirectory()) != Success) {
        SORREL_LOG("createDirectory error : result=%d\n", r);
        return r;
    }
    return openRecWOLock();
}

Result Record::RecordPriv::checkDiskCapacity() {
    std::uint64_t available = 0;
    const Result q = querySpace(info.target, available);
    if (q != Success) {
        return q;
    }
    frameSize = recfmt::frameRecordSize(info.formats);
    // With one 640 x 480 plane a frame record is 615680 bytes; 1000 frames need 615680000, so
    // available must reach 1615680000 to pass both checks below.
    std::uint64_t needed = 0;
    // On overflow needed saturates at UINT64_MAX, so one of the comparisons below returns Full
    // instead of a wrapped small product passing.
    if (__builtin_mul_overflow(frameSize, std::uint64_t{info.rec_frames}, &needed)) {
        needed = UINT64_MAX;
    }
    if (available < needed) {
        SORREL_LOG("insufficient disk space : available = %llu sum = %llu\n", static_cast<unsigned long long>(available),
                   static_cast<unsigned long long>(needed));
        return Full;
    }
    if (available - needed < kMinFreeBytes) {
        SORREL_LOG("disk space is under limit size : available = %llu sum = %llu\n",
                   static_cast<unsigned long long>(available), static_cast<unsigned long long>(needed));
        return Full;
    }
    try {
        std::uint16_t widest = 0;
        for (const auto& f : info.formats) {
            if (recfmt::isPresent(f)) {
                widest = std::max(widest, f.width);
            }
        }
        // Sized for the widest plane's info line, 2 x width; each slot's filler, 2 x width - 29,
        // is shorter, so one buffer serves all slots.
        zeroFiller.assign(std::size_t{2} * widest, 0);
    } catch (const std::exception&) {
        SORREL_LOG("failed allocate memory\n");
        return Failed;
    }
    return Success;
}

Result Record::RecordPriv::createDirectory() {
    // The name has one-second resolution, so two recordings opened within the same second under
    // one target get the same name.
    const std::filesystem::path dir = info.target / recfmt::recDirName(std::time(nullptr));
    std::error_code ec;
    const bool exists = std::filesystem::exists(dir, ec);
    // Existing beforehand, or create_directory returning false without an error because the
    // directory appeared meanwhile, both count as a name clash; if exists itself failed, creation
    // is skipped and ec leads to Failed.
    if (exists || (!ec && !std::filesystem::create_directory(dir, ec) && !ec)) {
        SORREL_LOG("%s is already exists\n", dir.c_str());
        return InvalidArgument;
    }
    if (ec) {
        SORREL_LOG("create_directory(%s) failed\n", dir.c_str());
        return Failed;
    }
    recDir = dir;
    return Success;
}

Result Record::RecordPriv::openRecWOLock() {
    for (std::size_t k = 0; k < kImageKinds; ++k) {
        const ImageFormat& f = info.formats[k];
        // The filler completes the info line: width 640 gives 1280 - 29 = 1251 zero bytes after
        // the FrameInfo.
        fillerLen[k] = recfmt::isPresent(f)
                           ? static_cast<std::uint16_t>(std::size_t{2} * f.width - recfmt::kFrameInfoBytes)
                           : 0;
    }
    // The description is written before opened is set, so a failed write leaves the recorder not
    // open.
    const Result r = putRecInfoJson();
    if (r != Success) {
        SORREL_LOG("putRecInfoJson() error : result = %d\n", r);
        return r;
    }
    opened = true;
    // Counters restart for each recording; newFile makes the first recFrame open
    // RecImage_00000000.raw.
    fileCounter = 0;
    framesInFile = 0;
    framesWritten = 0;
    newFile = true;
    return Success;
}

Result Record::RecordPriv::putRecInfoJson() {
    return writeRecInfo(info, recDir / recfmt::kInfoFileName);
}

Result Record::RecordPriv::openFile() {
    imgPath = recDir / recfmt::imgFileName(fileCounter);
    // Incremented even when the open fails, so a later attempt uses the next name.
    ++fileCounter;
    if (!image.openWrite(imgPath)) {
        SORREL_LOG("image body open failed\n");
        return Failed;
    }
    return Success;
}

Result Record::RecordPriv::writeRecord(iovec* iov, int count) {
    if (!image.writeAll(iov, count)) {
        SORREL_LOG("image body write failed : %s : %s\n", imgPath.c_str(), std::strerror(errno));
        return Failed;
    }
    return Success;
}

Result Record::RecordPriv::closeFile() {
    // A file that is not open counts as closed; close() drops the descriptor even on error, so
    // nothing stays open after a failure here.
    if (!image.isOpen() || image.close()) {
        return Success;
    }
    SORREL_LOG("image file close failed : %s : %s\n", imgPath.c_str(), std::strerror(errno));
    return Failed;
}

Result Record::RecordPriv::recFrame(const Frame& frame) {
    std::lock_guard guard(lock);
    if (!opened) {
        SORREL_LOG("Not opened Record\n");
        return InvalidState;
    }
    if (framesWritten >= info.rec_frames) {
        return EndOfData;  // complete: nothing more is appended
    }
    // A new file is opened with the frame that needs it, not when the previous one closes.
    if (newFile) {
        const Result r = openFile();
        if (r != Success) {
            SORREL_LOG("openFile failed\n");
            return r;
        }
        newFile = false;
    }
    // One plane record per delivered slot: samples, FrameInfo, zero filler.
    iovec iov[3 * kImageKinds];
    // Must live until the write below, since the iovecs point into it.
    std::uint8_t infoBytes[kImageKinds][recfmt::kFrameInfoBytes];
    int n = 0;
    for (std::size_t k = 0; k < kImageKinds; ++k) {
        const ImageFormat& f = info.formats[k];
        if (!recfmt::isPresent(f)) {
            continue;
        }
        const ImageData& plane = frame.img[k];
        // data counts 16-bit samples, so it is compared with pixels, not with size in bytes.
        if (plane.data.size() < f.pixels) {
            // The planes before this one still go to the file: the record
            // stays partial, and playback ignores a trailing partial record.
            if (n > 0) {
                writeRecord(iov, n);
            }
            SORREL_LOG("Image[%zu] buffer is empty\n", k);
            return Empty;
        }
        recfmt::encodeFrameInfo(plane.info, infoBytes[k]);
        // Exactly the plane's samples, never more than the format holds.
        iov[n++] = iovec{const_cast<std::uint16_t*>(plane.data.data()), f.size};
        // The 29 encoded bytes plus fillerLen zero bytes from zeroFiller make up the 2 x width
        // info line.
        iov[n++] = iovec{infoBytes[k], recfmt::kFrameInfoBytes};
        iov[n++] = iovec{zeroFiller.data(), fillerLen[k]};
    }
    // All planes of the frame go out in one gather write of up to 18 buffers.
    if (const Result r = writeRecord(iov, n); r != Success) {
        return r;
    }
    ++framesWritten;
    // With rec_frames 5 and packing 2 the frames go to files 0 (frames 1-2), 1 (3-4) and 2 (5);
    // the fifth call closes file 2 and returns EndOfData.
    if (framesWritten >= info.rec_frames) {
        return closeFile() == Success ? EndOfData : Failed;
    }
    ++framesInFile;
    // The counter advances only while the recording continues, so reaching packing_frames closes
    // the file and the next frame opens a new one.
    if (framesInFile >= info.packing_frames) {
        newFile = true;
        framesInFile = 0;
        return closeFile();
    }
    return Success;
}

Result Record::RecordPriv::closeRec() {
    std::lock_guard guard(lock);
    closeFile();  // a failure to close changes nothing: every frame was written
    // Swapping with an empty vector releases the buffer's memory, which clear() would keep.
    std::vector<std::uint8_t>().swap(zeroFiller);
    // Success even when nothing was open, so closing twice, as the destructor does after an
    // explicit closeRec, gives no error.
    opened = false;
    return Success;
}

}  // namespace qor::Record
