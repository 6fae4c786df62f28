// Developing without a camera: an emulated camera selected at run time.
//
// While an EmulatedCamera object exists, every USB camera the library
// creates (PlFw or Camera with CameraType::Usb) talks to one emulated camera
// instead of the machine's USB devices. It is listed as the only camera
// (id 0, model "R42K", firmware 3.1.7), opens like a real one, accepts every
// setting of its modes within their ranges and streams test frames at its
// mode's rate:
//   mode 0 "VGA 30fps": 640 x 480 at 30.00 fps, output kinds 0-4, light
//          times 100-2000 (adjustable, auto exposure available);
//   mode 2 "QVGA 60fps binned": 320 x 240 (thinned 2 x 2) at 60.00 fps,
//          fixed light times.
// Every camera created meanwhile shares that one emulated camera, so a
// setting made through one pipeline is seen by the next one opened.
//
// Cameras created before the object keep what they talk to; cameras created
// while it exists keep the emulated camera after it is gone. Objects nest:
// destroying one selects again what was selected when it was created, so
// destroy them in the reverse order of their creation.
#pragma once

#include <sorrel/export.h>

#include <memory>

namespace qor {

class SORREL_API EmulatedCamera {
public:
    EmulatedCamera();
    ~EmulatedCamera();

    EmulatedCamera(const EmulatedCamera&) = delete;
    EmulatedCamera& operator=(const EmulatedCamera&) = delete;

private:
    struct Selection;
    std::unique_ptr<Selection> selection;
};

}  // namespace qor
