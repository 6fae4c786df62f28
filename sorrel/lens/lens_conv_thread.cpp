// Lens stage: distortion correction and point cloud for every frame.
#include <sorrel/lens_conv_thread.h>

#include "pipeline/log.h"

#include <algorithm>
#include <utility>

namespace qor {

namespace {
void copyConvStat(const ImageData& from, ImageData& to) {
    // Only the distortion-corrected bit is taken from `from`. Every other bit of `to` is kept.
    to.info.conv_stat = static_cast<std::uint8_t>((to.info.conv_stat & ~kConvStatDistCorrected) |
                                                  (from.info.conv_stat & kConvStatDistCorrected));
}

void copySamples(const ImageData& from, ImageData& to) {
    // Resizes `to` to the sample count of `from`.
    to.data.assign(from.data.begin(), from.data.end());
}
}  // namespace

// The arguments come in the order pcd, correct, which differs from the order of the fields they
// set.
LensConvThread::LensConvThread(bool pcd, bool correct) : correctImages(correct), pcdEnabled(pcd) {}

ProcKind LensConvThread::getKind() { return LensConvStage; }

std::uint8_t LensConvThread::getMaxQueuingFrames() { return 8; }

Result LensConvThread::recvChgProp(const CameraProperty& prop) {
    // The lock serialises property changes with recvImage, which holds the same lock for the whole
    // frame.
    std::lock_guard guard(lock);
    const Result r = conv.setLensPrm(prop.lens, prop.fov);
    if (r != Success) {
        SORREL_LOG("Failed to setLensPrm : %d\n", r);
        return r;
    }
    camCorrected = prop.lens.cam_dist;
    // When the camera has already corrected its images, this stage never corrects them again, and
    // kCorrectImages then answers Unsupported.
    if (camCorrected) {
        correctImages = false;
    }
    return Success;
}

Result LensConvThread::recvChgFmt(const ImageFormats& formats) {
    std::lock_guard guard(lock);
    const ImageFormat& depth = formats[Depth];
    const ImageFormat& ir = formats[Ir];
    // The depth format takes precedence, and the IR format is used only when there is no depth
    // plane. With neither, the converter keeps its previous format.
    const ImageFormat* chosen = depth.pixels != 0 ? &depth : (ir.pixels != 0 ? &ir : nullptr);
    if (chosen) {
        const Result r = conv.setFormat(*chosen);
        if (r != Success) {
            SORREL_LOG("Failed to setFormat : %d\n", r);
            return r;
        }
    }
    // Both work planes follow the new sizes even when no format was passed to the converter.
    depthWork.resize(depth);
    irWork.resize(ir);
    return Success;
}

Result LensConvThread::recvUserEvent(unsigned char code, void* payload) {
    if (payload == nullptr) {
        SORREL_LOG("Invalid argument(nullptr)\n");
        return NullPointer;
    }
    std::lock_guard guard(lock);
    switch (code) {
    case kQueryOwnCorrection:
        *static_cast<bool*>(payload) = !camCorrected;
        return Success;
    case kCorrectImages:
        if (camCorrected) {
            return Unsupported;
        }
        correctImages = *static_cast<const bool*>(payload);
        return Success;
    case kWorldCoordinates:
        world = *static_cast<const bool*>(payload);
        return Success;
    case kPlacement:
        return conv.setPosOrgRotation(*static_cast<const PosOrgRotation*>(payload));
    case kAttachIr:
        // Only the value 1 enables attaching IR to the points (see convertDepth).
        irAttach = *static_cast<const std::uint8_t*>(payload);
        return Success;
    default:
        SORREL_LOG("Unknown Event : %u\n", static_cast<unsigned>(code));
        return InvalidArgument;
    }
}

Result LensConvThread::correctPlane(const ImageData& in, bool isDepth, ImageData& out) {
    const Result r = conv.correctDist(in, isDepth, out);
    if (r != Success) {
        SORREL_LOG("Failed to correctDist : %d\n", r);
    }
    return r;
}

Result LensConvThread::convertDepth(FrameData& frame) {
    ImageData& depth = frame.img[Depth];
    if (camCorrected) {
        // The camera has corrected the depth already, so the samples are only copied into the work
        // plane.
        copySamples(depth, depthWork);
    } else if (const Result r = correctPlane(depth, true, depthWork); r != Success) {
        return r;
    }
    if (correctImages) {
        // The corrected depth is written back in place, which needs depth.data to be at least as
        // long as depthWork.
        std::copy(depthWork.data.begin(), depthWork.data.end(), depth.data.begin());
        copyConvStat(depthWork, depth);
    }
    PcdData& pcd = frame.pcd;
    // The cloud is built from the corrected or copied depth in depthWork, whether or not that
    // depth was written back to the frame.
    const Result r = world ? conv.convPcdWorld(depthWork, pcd) : conv.convPcdCamera(depthWork, pcd);
    if (r != Success) {
        SORREL_LOG("Failed to convPcd(%d) : %d\n", world ? 1 : 0, r);
        return r;
    }
    // depthWork carries no frame header: the cloud takes the depth plane's,
    // marked corrected when its depth went through this stage's correction.
    pcd.info = depth.info;
    if (!camCorrected) {
        pcd.info.conv_stat |= kConvStatDistCorrected;
    }
    const std::size_t points = pcd.data.size();
    // irWork was filled by recvImage before this call. IR is attached only when the cloud, the
    // frame's IR plane and irWork all have the same count.
    if (irAttach == 1 && points == frame.img[Ir].data.size() && points == irWork.data.size()) {
        pcd.attr_kind = kAttrIr;
        const std::uint16_t* ir = irWork.data.data();
        for (std::size_t n = 0; n < points; ++n) {
            // Invalid points keep kInvalidPoint as their attr instead of taking an IR value.
            if (pcd.data[n].attr != kInvalidPoint) {
                pcd.data[n].attr = ir[n];
            }
        }
    }
    return Success;
}

Result LensConvThread::recvImage(FrameData& frame) {
    std::lock_guard guard(lock);
    ImageData& depth = frame.img[Depth];
    ImageData& ir = frame.img[Ir];
    const std::size_t nD = depth.data.size();
    const std::size_t nI = ir.data.size();

    // IR is prepared when it is needed either for attaching to the cloud or for writing corrected
    // IR back to the frame.
    if (nI > 0 && ((pcdEnabled && nD > 0 && irAttach == 1) || correctImages)) {
        if (camCorrected) {
            copySamples(ir, irWork);
        } else if (const Result r = correctPlane(ir, false, irWork); r != Success) {
            return r;
        }
    }
    if (nD > 0) {
        if (pcdEnabled) {
            if (const Result r = convertDepth(frame); r != Success) {
                return r;
            }
        } else if (correctImages) {
            // Without point clouds, depth is corrected here only when corrected images are wanted.
            // Otherwise the frame's depth stays untouched.
            if (const Result r = correctPlane(depth, true, depthWork); r != Success) {
                return r;
            }
            std::copy(depthWork.data.begin(), depthWork.data.end(), depth.data.begin());
            copyConvStat(depthWork, depth);
        }
    }
    if (nI > 0 && correctImages) {
        // Hands the corrected samples to the frame without a copy; irWork
        // keeps the frame's old storage of the same size for the next frame.
        std::swap(ir.data, irWork.data);
        // Only the data vectors were swapped, so irWork.info still describes the corrected plane
        // and supplies its status bit.
        copyConvStat(irWork, ir);
    }
    return Success;
}

}  // namespace qor
