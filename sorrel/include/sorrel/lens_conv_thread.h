// The library's lens stage: corrects the depth and IR planes of every frame
// and computes its point cloud, in camera or world coordinates, optionally
// with the IR intensity attached to each point.
//
// Insert it with PlFw::addPlProc; it configures itself from the property and
// format broadcasts of startCapture. Options are switched with user events
// (PlFw::notifyEvent, payload owned by the caller), best sent as the typed
// commands below with qor::notify (<sorrel/stage_command.h>):
//   0  bool*          written: whether this stage corrects distortion itself
//   1  const bool*    write corrected planes into the frame (Unsupported while
//                     the camera corrects distortion itself)
//   2  const bool*    point cloud in world (true) or camera coordinates
//   3  const PosOrgRotation*  camera placement for world coordinates
//   4  const uint8*   1: attach IR intensities to the points
// A null payload is refused with NullPointer, another code with
// InvalidArgument.
//
// The point cloud carries the depth plane's header; bit 0 of its conv_stat
// says whether the depth it was built from was corrected by this stage.
#pragma once

#include <sorrel/evt_thread.h>
#include <sorrel/export.h>
#include <sorrel/lens_conv.h>
#include <sorrel/stage_command.h>
#include <sorrel/types.h>

#include <cstdint>
#include <mutex>

namespace qor {

class SORREL_API LensConvThread : public EvtThread {
public:
    // User event codes.
    static constexpr unsigned char kQueryOwnCorrection = 0;
    static constexpr unsigned char kCorrectImages = 1;
    static constexpr unsigned char kWorldCoordinates = 2;
    static constexpr unsigned char kPlacement = 3;
    static constexpr unsigned char kAttachIr = 4;

    // The events as typed commands for qor::notify.
    // Written: true when this stage corrects distortion (the camera does not).
    using QueryOwnCorrection = StageQuery<LensConvThread, kQueryOwnCorrection, bool>;
    // Write the corrected depth and IR planes into the frame.
    using CorrectImages = StageSetting<LensConvThread, kCorrectImages, bool>;
    // Point clouds in world (true) or camera (false) coordinates.
    using WorldCoordinates = StageSetting<LensConvThread, kWorldCoordinates, bool>;
    // The camera's placement in the world, for world coordinates.
    using Placement = StageSetting<LensConvThread, kPlacement, PosOrgRotation>;
    // 1: attach each pixel's IR intensity to its point; 0: do not.
    using AttachIr = StageSetting<LensConvThread, kAttachIr, std::uint8_t>;

    // `pcd`: compute point clouds (the pipeline then gives frames point
    // arrays); `correct`: write the corrected depth and IR planes back.
    LensConvThread(bool pcd, bool correct);

    ProcKind getKind() override;
    std::uint8_t getMaxQueuingFrames() override;

    // The constructor's `pcd`.
    bool pointCloudEnabled() const { return pcdEnabled; }

protected:
    // May also run on the controller's thread (resetProp) while the worker
    // handles frames and events; all handlers serialise on one lock.
    Result recvChgProp(const CameraProperty& prop) override;
    Result recvChgFmt(const ImageFormats& formats) override;
    Result recvImage(FrameData& frame) override;
    Result recvUserEvent(unsigned char code, void* payload) override;

private:
    Result correctPlane(const ImageData& in, bool isDepth, ImageData& out);
    Result convertDepth(FrameData& frame);

    std::mutex lock;  // guards everything below against resetProp
    LensConv conv;
    bool camCorrected = false;  // the camera delivers distortion-corrected planes
    bool correctImages;         // write corrected planes back into the frame
    const bool pcdEnabled;      // compute point clouds
    bool world = false;         // world instead of camera coordinates
    ImageData depthWork;        // corrected depth samples
    ImageData irWork;           // corrected IR samples (exchanged with the frame's plane)
    std::uint8_t irAttach = 0;  // 1: attach IR intensities to the points
};

}  // namespace qor
