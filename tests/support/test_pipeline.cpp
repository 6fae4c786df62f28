/*
 * Builds the library's objects around a test device in layers: a Camera over its private part,
 * then a PipeLine over that camera, then a PlFw over the pipeline. The device is moved into the
 * innermost layer each time.
 */
#include "test_pipeline.h"

#include "camera/camera_priv.h"
#include "pipeline/pipeline.h"

namespace qor::test {

std::shared_ptr<Camera> makeCamera(std::unique_ptr<CameraBase> device) {
    return std::make_shared<Camera>(std::make_unique<Camera::CameraPriv>(std::move(device)));
}

std::unique_ptr<PlFw::PipeLine> makePipeLineImpl(std::unique_ptr<CameraBase> device, CameraType type) {
    return std::make_unique<PlFw::PipeLine>(makeCamera(std::move(device)), type);
}

std::unique_ptr<PlFw> makePipeline(std::unique_ptr<CameraBase> device, CameraType type) {
    return std::make_unique<PlFw>(makePipeLineImpl(std::move(device), type));
}

}  // namespace qor::test
