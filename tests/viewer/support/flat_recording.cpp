#include "flat_recording.h"

#include "sample_scene.h"

#include <sorrel/record.h>

namespace qor::viewer::test {

Result writeFlatRecording(const FlatRecording& spec, const std::filesystem::path& target, std::filesystem::path& dir) {
    sample::SceneParam param;
    param.frames = spec.frames;
    param.fps = spec.fps;
    param.width = spec.width;
    param.height = spec.height;
    param.packing = static_cast<std::uint16_t>(spec.frames);
    Record::RecInfoParam info = sample::SampleScene(param).describe();
    info.target = target;
    info.mode.img_kinds = {DepthIr};
    for (std::size_t k = RawG1; k < kImageKinds; ++k) {
        info.formats[k] = ImageFormat{};
    }
    Record::Record rec;
    Result r = rec.openRec(info);
    if (r != Success) {
        return r;
    }
    dir = rec.recordDirectory();

    Frame frame;
    for (std::size_t k = 0; k < kImageKinds; ++k) {
        frame.img[k].resize(info.formats[k]);
    }
    for (std::uint16_t y = 0; y < spec.height; ++y) {
        for (std::uint16_t x = 0; x < spec.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * spec.width + x;
            frame.img[Depth].data[i] = x < spec.width / 2 ? spec.leftDepth : spec.rightDepth;
            frame.img[Ir].data[i] = spec.ir;
        }
    }
    for (std::uint32_t n = 0; n < spec.frames; ++n) {
        for (auto& img : frame.img) {
            img.info.number = n;
        }
        r = rec.recFrame(frame);
        if (r == EndOfData) {
            r = Success;
            break;
        }
        if (r != Success) {
            break;
        }
    }
    rec.closeRec();
    return r;
}

}  // namespace qor::viewer::test
