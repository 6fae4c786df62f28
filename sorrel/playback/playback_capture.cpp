// Playback device: the capturing side (requests, seeking, reading, pacing).
#include "playback/playback_device.h"

#include "pipeline/log.h"
#include "record/rec_format.h"

#include <chrono>

namespace qor::PlayBack {

namespace {
// A frame due less than this early is delivered without waiting, us.
constexpr std::int64_t kEarlyToleranceUs = 1000;

// steadyNowNs returns nanoseconds on the steady clock, the same base ref_time uses.
std::int64_t steadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool isPlaying(PlayState s) { return s == Play || s == FastPlay || s == SlowPlay; }
}  // namespace

// Nothing happens if the file is already open or there are no files. An index past the last file
// gives EndOfData, and a failed open gives NotAvailable.
Result PlayBack::openImgFile() {
    if (image.isOpen() || file_count == 0) {
        return Success;
    }
    if (file_index >= file_count) {
        return EndOfData;
    }
    const std::filesystem::path file = target / recfmt::imgFileName(file_index);
    if (!image.openRead(file)) {
        SORREL_LOG("failed open image : %s\n", file.c_str());
        return NotAvailable;
    }
    return Success;
}

void PlayBack::closeImgFile() {
    image.close();
}

Result PlayBack::seekImgFile() {
    const std::uint32_t to = seek_target;
    // Worked example: with packing 100, target 250 splits into file 2 and frame 50. The file is
    // reopened only when it changes. A seek happens only after a reopen or when the frame differs.
    const std::uint32_t file = to / packing;
    const std::uint32_t frame = to % packing;
    const std::uint32_t prevFile = file_index;
    const std::uint32_t prevFrame = frame_index;
    readFailed = false;
    if (file != prevFile) {
        closeImgFile();
        file_index = file;
    }
    bool reopened = false;
    if (!image.isOpen()) {
        const Result r = openImgFile();
        if (r == EndOfData) {
            return EndOfData;
        }
        if (r != Success) {
            SORREL_LOG("Failed reopen : file=%u->%u frame=%u->%u\n", prevFile, file, prevFrame, frame);
            return Failed;
        }
        reopened = true;
    }
    if (reopened || frame != prevFrame) {
        frame_index = frame;
        if (!image.seek(std::uint64_t{frame} * record_size)) {
            SORREL_LOG("Failed to seek\n");
            return Failed;
        }
    }
    return Success;
}

Result PlayBack::readFrame(Frame& frame) {
    const bool last = file_index + 1 == file_count;
    // With file_count 3 and last_frames 40, the read after frame 39 of file 2 gives EndOfData and
    // rewinds to file 0, frame 0.
    if (readFailed || (last && frame_index >= last_frames)) {
        // After a failed read the data ends here, rather than failing again
        // on every later call.
        readFailed = false;
        closeImgFile();
        file_index = 0;
        frame_index = 0;
        return EndOfData;
    }
    // At the end of a full file, reading moves on to the next file, and wraps to file 0 with
    // EndOfData after the last one.
    if (frame_index >= packing) {
        closeImgFile();
        frame_index = 0;
        if (++file_index >= file_count) {
            file_index = 0;
            return EndOfData;
        }
    }
    if (const Result r = openImgFile(); r != Success) {
        // A failed open is remembered, so the next call ends the data instead of trying again.
        readFailed = r != EndOfData;
        return r;
    }
    // A single scatter read fills, for each present plane in order, its image bytes and then its
    // info line. A plane buffer that is too small aborts with Empty before anything is read.
    iovec iov[2 * kImageKinds];
    int n = 0;
    for (std::size_t k = 0; k < kImageKinds; ++k) {
        const ImageFormat& f = imgFormats[k];
        if (!recfmt::isPresent(f)) {
            continue;
        }
        auto& plane = frame.img[k];
        if (plane.data.size() < f.pixels) {
            SORREL_LOG("Image[%zu] buffer is empty\n", k);
            return Empty;
        }
        iov[n++] = iovec{plane.data.data(), f.size};
        iov[n++] = iovec{infoLines[k].data(), infoLines[k].size()};
    }
    if (!image.readAll(iov, n)) {
        SORREL_LOG("read err : file=%u frame=%u\n", file_index.load(), frame_index.load());
        readFailed = true;
        return Failed;
    }
    for (std::size_t k = 0; k < kImageKinds; ++k) {
        if (recfmt::isPresent(imgFormats[k])) {
            recfmt::decodeFrameInfo(infoLines[k].data(), frame.img[k].info);
        }
    }
    ++frame_index;
    return Success;
}

// Frames are due on the fixed schedule ref_time + k x interval. The wait for
// one ends early when a request arrives, so that pause, seek, stop and
// cancel are never held up by it.
bool PlayBack::isReachedNextFrame(bool wait) {
    const std::int64_t ref = ref_time;
    const std::int64_t step = interval;
    // ref_time is in ns and interval in µs. With an interval of 33333 µs, an elapsed time of 30000
    // µs leaves 3333 µs, so the frame waits; 32500 µs leaves 833 µs, at most the 1000 µs
    // tolerance, so it is delivered now.
    const std::int64_t elapsedUs = (steadyNowNs() - ref) / 1000;
    if (elapsedUs < step && step - elapsedUs > kEarlyToleranceUs) {
        if (!wait) {
            return false;
        }
        const auto due = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ref + step * 1000));
        requests.waitUntil(due);
    }
    // ref_time advances by exactly one step instead of being set to now, so late frames do not
    // shift the schedule. The no-wait path returns before this line.
    ref_time = ref + step * 1000;
    return true;
}

// Stop rewinds to the first frame. Cancel ends only a waiting capture. Resume restarts the
// schedule so the paused time is not counted. A failed seek is returned before seeked is set.
Result PlayBack::changeCaptureState(bool wait, ReqMsg request, PlayState& s, bool& seeked) {
    seeked = false;
    switch (request) {
    case ReqMsg::ReqNone:
        break;
    case ReqMsg::ReqStart:
        s = Play;
        break;
    case ReqMsg::ReqStop:
        s = Stop;
        closeImgFile();
        file_index = 0;
        frame_index = 0;
        break;
    case ReqMsg::ReqCancel:
        if (wait) {
            return Canceled;
        }
        break;
    case ReqMsg::ReqPause:
        s = Pause;
        break;
    case ReqMsg::ReqResume:
        s = Play;
        ref_time = steadyNowNs();
        break;
    case ReqMsg::ReqSeek:
        if (const Result r = seekImgFile(); r != Success) {
            return r;
        }
        seeked = true;
        break;
    }
    return Success;
}

void PlayBack::markSeeked(Frame& frame) {
    for (auto& plane : frame.img) {
        // Every plane of the frame after a seek is flagged as lost.
        plane.info.frm_err |= kFrmErrLost;
    }
}

Result PlayBack::capture(Frame& frame, std::recursive_mutex& deviceLock, bool wait) {
    PlayState s;
    {
        std::lock_guard lock(deviceLock);
        s = state;
    }
    if (!wait) {
        return captureNoWait(frame, deviceLock, s);
    }
    // s carries the state across iterations of the loop; only a request changes it.
    for (;;) {
        // Stopped or paused: sleep until the control side asks for something.
        const ReqMsg request = (s == Stop || s == Pause) ? requests.recvRequest() : requests.pollRequest();
        std::unique_lock lock(deviceLock);
        bool seeked = false;
        if (const Result r = changeCaptureState(true, request, s, seeked); r != Success) {
            return r;
        }
        if (isPlaying(s) || (s == Pause && seeked)) {
            const Result r = readFrame(frame);
            // The device lock is released before the pacing wait, so requests can still be handled
            // meanwhile.
            lock.unlock();
            if (r != Success) {
                return r;
            }
            if (seeked) {
                markSeeked(frame);
            }
            // A seek while paused delivers one frame at once, without pacing.
            if (s != Pause) {
                isReachedNextFrame(true);
            }
            return Success;
        }
    }
}

Result PlayBack::captureNoWait(Frame& frame, std::recursive_mutex& deviceLock, PlayState s) {
    const ReqMsg request = requests.pollRequest();
    std::lock_guard lock(deviceLock);
    bool seeked = false;
    if (const Result r = changeCaptureState(false, request, s, seeked); r != Success) {
        return r;
    }
    // While playing, a frame that is not yet due gives NotAvailable without advancing the
    // schedule. A pause with a seek skips pacing and reads one frame.
    if (isPlaying(s) && !isReachedNextFrame(false)) {
        return NotAvailable;
    }
    if ((s == Pause && !seeked) || s == Stop) {
        return NotAvailable;
    }
    const Result r = readFrame(frame);
    if (r == Success && seeked) {
        markSeeked(frame);
    }
    return r;
}

}  // namespace qor::PlayBack
