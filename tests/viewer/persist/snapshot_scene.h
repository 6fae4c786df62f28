// A finished snapshot in real renderers, and a source that answers the
// property reads of the snapshot description.
#pragma once

#include "device/device_pipeline.h"
#include "lens_fixture.h"
#include "render/color_table.h"
#include "render/draw_image.h"
#include "render/draw_pcd.h"
#include "render/gray_table.h"
#include "render/renderers.h"

#include <sorrel/properties.h>
#include <sorrel/types.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

namespace qor::viewer::test {

// Sample of pixel i of plane `slot` in snapshot frame f: the mean over
// frames 0 and 1 is sample(slot, i, 0) + 1 and the deviation exactly 1.0,
// written as 10 (tenths).
inline std::uint16_t sample(std::size_t slot, std::size_t i, int frame) {
    // Plane slot s starts at 1000*(s+1) and i % 997 keeps the offset below 997, so even with
    // 2*frame added, plane s stays below plane s+1's base. For example, slot 0, pixel 5 gives 1005
    // in frame 0 and 1007 in frame 1, whose mean is 1006 with deviation 1.
    return static_cast<std::uint16_t>(1000 * (slot + 1) + i % 997 + 2 * frame);
}

// The point list of the snapshot: the first frame's valid points.
inline std::vector<Point3d> scenePoints() {
    // Four entries, of which the second carries kInvalidPoint in its first field.
    return {Point3d{100, 1.5f, -2.25f, 1500.0f}, Point3d{kInvalidPoint, 9.0f, 9.0f, 9.0f},
            Point3d{200, -10.0f, 20.0f, -1234.5f}, Point3d{300, 0.0f, 0.0f, 3000.0f}};
}

// The seven renderers after a snapshot of `frames` frames (1 or 2) of the
// planes in `slots`.
class SnapshotScene {
public:
    // The order matters: the colour range is set before the renderers are built with the shared
    // tables, every image format is set before beginSnapshot, and beginSnapshot is called before
    // any frame is added.
    SnapshotScene(std::initializer_list<std::size_t> slots, std::uint16_t w, std::uint16_t h, std::uint8_t frames)
        : colors(std::make_shared<ColorTable>()), greys(std::make_shared<GrayTable>()) {
        colors->setRange({0, 5000});
        renderers = createRenderers(colors, greys);
        // Only the listed slots get a real format; the rest keep the value-initialised format from
        // formats{}, so their pixel count is zero and the loop below gives them empty planes.
        for (std::size_t s : slots) {
            formats[s] = qor::test::planeFormat(w, h);
            formats[s].active_start = {1, 2};
        }
        for (std::size_t k = 0; k < kImageKinds; ++k) {
            renderers[k]->setImageFormat(formats[k]);
        }
        // The point cloud renderer has no plane of its own and takes the Depth plane's format.
        renderers[kDrawPcd]->setImageFormat(formats[Depth]);
        for (auto& r : renderers) {
            r->beginSnapshot(frames);
        }
        // Every image kind gets a plane in each frame, even those with no slot, so each renderer
        // sees the same number of frames it was told to expect.
        for (int f = 0; f < frames; ++f) {
            for (std::size_t k = 0; k < kImageKinds; ++k) {
                ImageData plane;
                for (std::uint32_t i = 0; i < formats[k].pixels; ++i) {
                    plane.data.push_back(sample(k, i, f));
                }
                renderers[k]->addSnapshotFrame(plane);
            }
            PcdData pcd;
            pcd.data = scenePoints();
            // Frame 0 keeps x at 1.5 and frame 1 moves it to 2.5, so a result showing 2.5 would
            // reveal that the second frame's points were used.
            pcd.data[0].x += static_cast<float>(f);  // only the first frame's points count
            pcd.attr_kind = kAttrIr;
            pcd_renderer()->addSnapshotPoints(pcd);
        }
    }

    // The static_cast relies on the slot kDrawPcd holding a DrawPcd; no run-time check is made.
    DrawPcd* pcd_renderer() { return static_cast<DrawPcd*>(renderers[kDrawPcd].get()); }

    // Shared with the renderers, so tests can change colours or greys after construction.
    std::shared_ptr<ColorTable> colors;
    std::shared_ptr<GrayTable> greys;
    RendererArray renderers;
    ImageFormats formats{};
};

// Answers the five property reads of the description; `failing` makes one
// of them fail with `failure`.
class FakeSource : public DevicePipeline {
public:
    // The current mode, modeId 3, is the second entry of the mode list and not the one at index 3,
    // so a reader has to look the mode up by id.
    FakeSource() {
        device.hw_kind = 0x2250;
        device.serial_no = 123456;
        device.adjust_no = 77;
        device.firm_ver = {3, 1, 12};
        device.ld_wave = 940;
        device.ld_enable = 3;
        device.correct_calib = 5;
        lens.cam_dist = true;
        lens.lens_calib = 4;
        fov = {9000, 6750};
        ModeInfo other;
        other.id = 1;
        other.description = "QVGA";
        ModeInfo vga;
        vga.id = modeId;
        vga.description = "VGA \"near\" 30fps";
        vga.range = {150, 5000};
        vga.fps = 3000;
        vga.range_calib = 2;
        modes = {other, vga};
    }

    // The read is counted before the failure check, so reads also records calls that were made to
    // fail.
    Result getCamProperty(unsigned short id, void* value) override {
        ++reads[id];
        // With failure left at Success, a matching id returns Success without writing to value, so
        // a test that sets failing must also set failure.
        if (id == failing) {
            return failure;
        }
        // value must point to the type that belongs to each id; any id not listed here gives
        // Unsupported.
        switch (id) {
        case CMD_DEV_INFO:
            *static_cast<DeviceInfo*>(value) = device;
            return Success;
        case CMD_LENS_INFO:
            *static_cast<LensInfo*>(value) = lens;
            return Success;
        case CMD_FOV:
            *static_cast<CamFov*>(value) = fov;
            return Success;
        case CMD_MODE:
            *static_cast<std::uint8_t*>(value) = modeId;
            return Success;
        case CMD_MODE_LIST:
            *static_cast<std::vector<ModeInfo>*>(value) = modes;
            return Success;
        default:
            return Unsupported;
        }
    }

    // The description reads properties only, so every other pipeline call reports Unsupported.
    Result getCamDeviceList(std::vector<ConnDevice>&) override { return Unsupported; }
    Result setCamProperty(unsigned short, const void*) override { return Unsupported; }
    Result addPlProc(std::shared_ptr<EvtThread>&, std::size_t, unsigned short&) override { return Unsupported; }
    Result wakeupPl(unsigned short, bool, std::function<void(unsigned short, Result)>) override { return Unsupported; }
    Result shutdownPl() override { return Unsupported; }
    Result startCapture() override { return Unsupported; }
    Result stopCapture() override { return Unsupported; }
    Result getEvent(unsigned short&, FrameData**, bool) override { return Unsupported; }
    Result releaseBuf(FrameData**) override { return Unsupported; }
    Result notifyEvent(unsigned short, unsigned char, void*) override { return Unsupported; }

    DeviceInfo device;
    LensInfo lens;
    CamFov fov;
    std::uint8_t modeId = 3;
    std::vector<ModeInfo> modes;
    // 0xFFFF is an id that none of the switch cases uses.
    unsigned short failing = 0xFFFF;
    Result failure = Success;
    // Read count per property id, so a test can check that each of the five reads happened and how
    // often.
    std::map<unsigned short, int> reads;
};

}  // namespace qor::viewer::test
