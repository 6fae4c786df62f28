// A ViewerApp over two scripted pipelines: a camera with two modes and the
// playback device with one, both delivering 320 x 240 depth and IR planes.
#pragma once

#include "app/text_field.h"
#include "app/viewer_app.h"
#include "lens_fixture.h"
#include "scripted_pipeline.h"

#include <gtest/gtest.h>

#include <memory>

namespace qor::viewer::test {

// Stage ids the viewer's stages get in every scripted pipeline.
inline constexpr unsigned short kSmoothingId = 1;
inline constexpr unsigned short kLensId = 2;
inline constexpr unsigned short kRecordId = 3;
inline constexpr unsigned short kDrawId = 4;

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        pipelines.setupCamera = [](ScriptedPipeline& p) {
            p.modes = {ScriptedPipeline::mode(1, {DepthIr, DepthIrRaw}), ScriptedPipeline::mode(2, {DepthOnly})};
            p.modeId = 1;
            p.imgKind = DepthIr;
            p.formats[Depth] = qor::test::planeFormat(320, 240);
            p.formats[Ir] = qor::test::planeFormat(320, 240);
        };
        pipelines.setupPlayback = [](ScriptedPipeline& p) {
            p.modes = {ScriptedPipeline::mode(7, {DepthIr}, 3000, {200, 6000}, false)};
            p.modeId = 7;
            p.formats[Depth] = qor::test::planeFormat(320, 240);
            p.formats[Ir] = qor::test::planeFormat(320, 240);
            p.playTime = {900, 0};
        };
    }

    void start() {
        app = std::make_unique<ViewerApp>(scriptedFactory(pipelines));
        ASSERT_TRUE(app->init_device());
        camera = pipelines.camera;
        playback = pipelines.playback;
        // Their drawing stages begin and end snapshots in the viewer's renderers.
        camera->renderers = &app->render.all();
        playback->renderers = &app->render.all();
    }

    // Opens the camera (combo line 1) or the playback device (last line).
    void openCamera() { ASSERT_TRUE(app->selectTarget(1)); }
    void openPlayback() {
        ASSERT_TRUE(app->selectTarget(static_cast<std::uint16_t>(app->device.targetNames.size() - 1)));
    }

    // Whether control `c` is locked in the viewer's state now.
    bool locked(Control c) const { return !permissionsOf(app->state).enabled(c); }

    ScriptedPipelines pipelines;
    std::unique_ptr<ViewerApp> app;
    ScriptedPipeline* camera = nullptr;
    ScriptedPipeline* playback = nullptr;
};

}  // namespace qor::viewer::test
