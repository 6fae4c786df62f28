// Writes a recording of the synthetic scene through the public recorder.
#include "sample_writer.h"

namespace qor::sample {

Result writeRecording(const Record::RecInfoParam& info, std::uint32_t frames,
                      const std::function<void(std::uint32_t, Frame&)>& render, std::filesystem::path& dir) {
    // Opening applies info, including info.target. If it fails, the recorder's result is returned
    // and `dir` is left untouched.
    Record::Record rec;
    Result r = rec.openRec(info);
    if (r != Success) {
        return r;
    }
    // Read right after opening, so `dir` is set even when a later frame fails.
    dir = rec.recordDirectory();
    Frame frame;
    // The planes are sized once from the formats and reused; render fills them again for every
    // frame.
    for (std::size_t k = 0; k < kImageKinds; ++k) {
        frame.img[k].resize(info.formats[k]);
    }
    for (std::uint32_t i = 0; i < frames; ++i) {
        render(i, frame);
        r = rec.recFrame(frame);
        // EndOfData means the recorder took its last frame. The loop stops and reports Success,
        // even if `frames` asked for more.
        if (r == EndOfData) {
            r = Success;  // the last frame completes the recording
            break;
        }
        if (r != Success) {
            break;
        }
    }
    // Reached on every path after a successful open, so a failed frame still closes the recording;
    // that frame's result is returned.
    rec.closeRec();
    return r;
}

Result writeSample(const SceneParam& param, const std::filesystem::path& target, std::filesystem::path& dir) {
    const SampleScene scene(param);
    Record::RecInfoParam info = scene.describe();
    info.target = target;
    return writeRecording(info, param.frames, [&scene](std::uint32_t i, Frame& frame) { scene.render(i, frame); },
                          dir);
}

}  // namespace qor::sample
