// The emulated camera as an application selects it: through the shared
// library's public headers only. It is listed, opens, takes mode and light
// times changes, streams frames of its mode, its point cloud lies where its
// lens looks, and its selection ends with the object.
#include <sorrel/sorrel.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace qor {
namespace {

// Opens the only listed camera of a new USB pipeline, with `stage` as its
// stage 1 when given.
std::unique_ptr<PlFw> openCamera(std::vector<ConnDevice>& list, std::shared_ptr<EvtThread> stage = nullptr) {
    Result r = Failed;
    auto pl = std::make_unique<PlFw>(CameraType::Usb, nullptr, r);
    EXPECT_EQ(r, Success);
    EXPECT_EQ(pl->getCamDeviceList(list), Success);
    unsigned short id = 0;
    if (stage && pl->addPlProc(stage, 0, id) != Success) {
        ADD_FAILURE() << "the stage was refused";
        return nullptr;
    }
    if (list.size() != 1 || pl->wakeupPl(list[0].id, false, nullptr) != Success) {
        ADD_FAILURE() << "the emulated camera did not open";
        return nullptr;
    }
    return pl;
}

// Takes frames until `n` arrived; false on any other event.
bool takeFrames(PlFw& pl, int n, FrameInfo& lastDepth, std::size_t& depthSamples) {
    for (int i = 0; i < n; ++i) {
        unsigned short proc = 0;
        FrameData* frame = nullptr;
        // Waiting returns with a frame or an error event (a stalled camera
        // ends in Timeout from the camera stage), never hangs.
        if (pl.getEvent(proc, &frame, true) != Success || frame == nullptr) {
            return false;
        }
        lastDepth = frame->img[Depth].info;
        depthSamples = frame->img[Depth].data.size();
        pl.releaseBuf(&frame);
    }
    return true;
}

TEST(EmulatedCamera, ListsOpensChangesModeAndLightTimesAndStreams) {
    EmulatedCamera emulated;
    std::vector<ConnDevice> list;
    auto pl = openCamera(list);
    ASSERT_TRUE(pl);
    EXPECT_EQ(list[0].id, 0);
    EXPECT_EQ(list[0].name, "R42K");

    DeviceInfo info;
    ASSERT_EQ(pl->getCamProperty(CMD_DEV_INFO, &info), Success);
    EXPECT_EQ(info.firm_ver, (Version{3, 1, 7}));
    // Its lens data is real: the lens stage of an application accepts it.
    LensInfo lens;
    CamFov fov;
    ASSERT_EQ(pl->getCamProperty(CMD_LENS_INFO, &lens), Success);
    ASSERT_EQ(pl->getCamProperty(CMD_FOV, &fov), Success);
    LensConv conv;
    EXPECT_EQ(conv.setLensPrm(lens, fov), Success);
    std::vector<ModeInfo> modes;
    ASSERT_EQ(pl->getCamProperty(CMD_MODE_LIST, &modes), Success);
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_EQ(modes[0].id, 0);
    EXPECT_EQ(modes[0].fps, 3000);
    EXPECT_TRUE(modes[0].lt_adjustable);
    EXPECT_EQ(modes[1].id, 2);
    EXPECT_FALSE(modes[1].lt_adjustable);

    // Mode 2 is thinned to 320 x 240 and has fixed light times.
    std::uint8_t mode = 2;
    ASSERT_EQ(pl->setCamProperty(CMD_MODE, &mode), Success);
    ImageFormats formats;
    ASSERT_EQ(pl->getCamProperty(CMD_IMG_FORMAT, &formats), Success);
    EXPECT_EQ(formats[Depth].width, 320);
    EXPECT_EQ(formats[Depth].height, 240);
    LightTimesInfo lt{0, 0, 500};
    EXPECT_EQ(pl->setCamProperty(CMD_LIGHT_TIMES, &lt), Unsupported);

    mode = 0;
    ASSERT_EQ(pl->setCamProperty(CMD_MODE, &mode), Success);
    lt.value = 1500;
    ASSERT_EQ(pl->setCamProperty(CMD_LIGHT_TIMES, &lt), Success);
    LightTimesInfo read;
    ASSERT_EQ(pl->getCamProperty(CMD_LIGHT_TIMES, &read), Success);
    EXPECT_EQ(read.min, 100u);
    EXPECT_EQ(read.max, 2000u);
    EXPECT_EQ(read.value, 1500u);
    lt.value = 2001;
    EXPECT_EQ(pl->setCamProperty(CMD_LIGHT_TIMES, &lt), OutOfRange);

    ASSERT_EQ(pl->startCapture(), Success);
    FrameInfo first;
    FrameInfo last;
    std::size_t samples = 0;
    ASSERT_TRUE(takeFrames(*pl, 1, first, samples));
    ASSERT_TRUE(takeFrames(*pl, 5, last, samples));
    EXPECT_EQ(samples, 640u * 480u);
    EXPECT_EQ(last.light_cnt, 1500u);
    EXPECT_GT(last.number, first.number);
    // Refused while streaming, as by a real camera; light times are not.
    EXPECT_EQ(pl->setCamProperty(CMD_MODE, &mode), InvalidState);
    lt.value = 900;
    EXPECT_EQ(pl->setCamProperty(CMD_LIGHT_TIMES, &lt), Success);
    ASSERT_EQ(pl->stopCapture(), Success);
    EXPECT_EQ(pl->shutdownPl(), Success);
}

// Every valid point of the lens stage's point cloud lies inside the field of
// view and the distance range the camera reports, in the full mode and in
// the thinned one, and the scene fills most of the image.
TEST(EmulatedCamera, PointCloudLiesInsideTheFieldOfViewAndRangeOfEachMode) {
    EmulatedCamera emulated;
    for (const std::uint8_t mode : {0, 2}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        std::vector<ConnDevice> list;
        const auto opened = openCamera(list, std::make_shared<LensConvThread>(true, false));
        ASSERT_TRUE(opened);
        PlFw& pl = *opened;
        ASSERT_EQ(pl.setCamProperty(CMD_MODE, &mode), Success);
        CamFov fov;
        std::vector<ModeInfo> modes;
        ASSERT_EQ(pl.getCamProperty(CMD_FOV, &fov), Success);
        ASSERT_EQ(pl.getCamProperty(CMD_MODE_LIST, &modes), Success);
        const auto info = std::find_if(modes.begin(), modes.end(), [&](const ModeInfo& m) { return m.id == mode; });
        ASSERT_NE(info, modes.end());
        // Tangents of the half angles, with room for the float rounding of
        // the edge pixels' rays.
        const auto halfTan = [](std::uint16_t hundredths) {
            return std::tan(hundredths / 200.0 * std::numbers::pi / 180.0) * (1 + 1e-5);
        };
        const double tanH = halfTan(fov.horz);
        const double tanV = halfTan(fov.vert);

        ASSERT_EQ(pl.startCapture(), Success);
        for (int f = 0; f < 3; ++f) {
            unsigned short proc = 0;
            FrameData* frame = nullptr;
            ASSERT_EQ(pl.getEvent(proc, &frame, true), Success);
            ASSERT_NE(frame, nullptr);
            std::size_t valid = 0, outside = 0;
            const Point3d* firstOutside = nullptr;
            for (const Point3d& p : frame->pcd.data) {
                if (p.attr == kInvalidPoint) {
                    continue;
                }
                ++valid;
                const bool inside = p.z >= info->range.min && p.z <= info->range.max &&
                                    std::fabs(p.x) <= p.z * tanH && std::fabs(p.y) <= p.z * tanV;
                if (!inside && outside++ == 0) {
                    firstOutside = &p;
                }
            }
            EXPECT_EQ(outside, 0u) << "first: (" << firstOutside->x << ", " << firstOutside->y << ", "
                                   << firstOutside->z << ")";
            EXPECT_GT(valid, frame->pcd.data.size() / 2);
            pl.releaseBuf(&frame);
        }
        ASSERT_EQ(pl.stopCapture(), Success);
        EXPECT_EQ(pl.shutdownPl(), Success);
    }
}

TEST(EmulatedCamera, SelectionsNestAndEachIsOneCameraSharedByItsPipelines) {
    EmulatedCamera outer;
    {
        EmulatedCamera inner;
        std::vector<ConnDevice> list;
        auto first = openCamera(list);
        ASSERT_TRUE(first);
        const std::uint8_t mode = 2;
        ASSERT_EQ(first->setCamProperty(CMD_MODE, &mode), Success);
        first.reset();
        // The next pipeline opens the same camera, still in mode 2.
        auto second = openCamera(list);
        ASSERT_TRUE(second);
        std::uint8_t current = 0;
        ASSERT_EQ(second->getCamProperty(CMD_MODE, &current), Success);
        EXPECT_EQ(current, 2);
    }
    // The outer selection's camera is another one, in its first mode.
    std::vector<ConnDevice> list;
    auto pl = openCamera(list);
    ASSERT_TRUE(pl);
    std::uint8_t current = 9;
    ASSERT_EQ(pl->getCamProperty(CMD_MODE, &current), Success);
    EXPECT_EQ(current, 0);
}

}  // namespace
}  // namespace qor
