/*
 * Writes a recording with two flat depth halves and flat IR. It starts from the sample scene's
 * description, keeps only depth and IR, and lets the sample writer call back to fill each frame.
 */
#include "flat_recording.h"

#include "sample_scene.h"
#include "sample_writer.h"

namespace qor::viewer::test {

Result writeFlatRecording(const FlatRecording& content, const std::filesystem::path& target, std::filesystem::path& dir) {
    sample::SceneParam param;
    param.frames = content.frames;
    param.fps = content.fps;
    param.width = content.width;
    param.height = content.height;
    param.packing = static_cast<std::uint16_t>(content.frames);
    Record::RecInfoParam info = sample::SampleScene(param).describe();
    info.target = target;
    info.mode.img_kinds = {DepthIr};
    // Clearing every raw format leaves only the depth and IR planes described, which matches the
    // DepthIr mode.
    for (std::size_t k = RawG1; k < kImageKinds; ++k) {
        info.formats[k] = ImageFormat{};
    }
    return sample::writeRecording(
        info, content.frames,
        [&](std::uint32_t n, Frame& frame) {
            for (std::uint16_t y = 0; y < content.height; ++y) {
                for (std::uint16_t x = 0; x < content.width; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y) * content.width + x;
                    // Columns below width/2 take leftDepth. With width 320, x 0–159 are left and
                    // 160–319 are right; for an odd width the middle column goes right.
                    frame.img[Depth].data[i] = x < content.width / 2 ? content.leftDepth : content.rightDepth;
                    frame.img[Ir].data[i] = content.ir;
                }
            }
            // Each plane carries the frame's number n.
            for (auto& img : frame.img) {
                img.info.number = n;
            }
        },
        dir);
}

}  // namespace qor::viewer::test
