// Builds the library's objects around a test device, the way the library
// builds them around its own devices.
#pragma once

#include "scripted_camera.h"

#include <sorrel/camera.h>
#include <sorrel/plfw.h>

#include <memory>

namespace qor::test {

std::shared_ptr<Camera> makeCamera(std::unique_ptr<CameraBase> device);

// A pipeline over `device`; the device stays owned by the pipeline.
std::unique_ptr<PlFw> makePipeline(std::unique_ptr<CameraBase> device, CameraType type = CameraType::Usb);

// The controller itself, for tests that look inside it (pool size).
std::unique_ptr<PlFw::PipeLine> makePipeLineImpl(std::unique_ptr<CameraBase> device,
                                                 CameraType type = CameraType::Usb);

}  // namespace qor::test
