#include "flat_recording.h"

#include "sample_scene.h"
#include "sample_writer.h"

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
    return sample::writeRecording(
        info, spec.frames,
        [&](std::uint32_t n, Frame& frame) {
            for (std::uint16_t y = 0; y < spec.height; ++y) {
                for (std::uint16_t x = 0; x < spec.width; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y) * spec.width + x;
                    frame.img[Depth].data[i] = x < spec.width / 2 ? spec.leftDepth : spec.rightDepth;
                    frame.img[Ir].data[i] = spec.ir;
                }
            }
            for (auto& img : frame.img) {
                img.info.number = n;
            }
        },
        dir);
}

}  // namespace qor::viewer::test
