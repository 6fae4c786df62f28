// Writes a recording of the synthetic scene through the public recorder.
#include "sample_writer.h"

namespace qor::sample {

Result writeSample(const SceneParam& param, const std::filesystem::path& target, std::filesystem::path& dir) {
    const SampleScene scene(param);
    Record::RecInfoParam info = scene.describe();
    info.target = target;
    Record::Record rec;
    Result r = rec.openRec(info);
    if (r != Success) {
        return r;
    }
    dir = rec.recordDirectory();
    Frame frame;
    for (std::uint32_t i = 0; i < param.frames; ++i) {
        scene.render(i, frame);
        r = rec.recFrame(frame);
        if (r == EndOfData) {
            r = Success;  // the last frame completes the recording
            break;
        }
        if (r != Success) {
            break;
        }
    }
    rec.closeRec();
    return r;
}

}  // namespace qor::sample
