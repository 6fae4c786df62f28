// Lens conversion facade: validates the lens record and orders the set-up of
// the distortion and point-cloud engines.
#include <sorrel/lens_conv.h>

#include "lens/lens_priv.h"
#include "pipeline/log.h"

namespace qor {

namespace {
constexpr std::size_t kCx = 2;  // indices of the optical centre in LensInfo::dist
constexpr std::size_t kCy = 3;
// This equals the fraction width of the 64-bit format decoded by convFixed64Float.
constexpr int kFractionBits = 47;

// The optical centre, read as a signed number, must not lie beyond the
// sensor (value at most size x 2^47).
bool centreWithin(std::uint64_t raw, std::uint16_t size) {
    // The centre is compared as sign-magnitude bits read as a signed integer, so a word with bit
    // 63 set counts as negative and passes. Example: sens_w 640 gives a bound of 640 x 2^47, and a
    // centre of 320.5 (320.5 x 2^47) lies within it.
    return static_cast<std::int64_t>(raw) <= (static_cast<std::int64_t>(size) << kFractionBits);
}

bool validLens(const LensInfo& l) {
    // The crop offsets may equal the sensor size, but every size, the focal length and both
    // thinning factors must be nonzero.
    return l.sens_w != 0 && l.sens_h != 0 && l.focal_len != 0 && l.sens_w >= l.crop_x && l.sens_h >= l.crop_y &&
           l.thin_w != 0 && l.thin_h != 0 && centreWithin(l.dist[kCx], l.sens_w) &&
           centreWithin(l.dist[kCy], l.sens_h);
}
}  // namespace

// A moved-from LensConv holds a null priv, which is why every method first checks it and returns
// InvalidState.
LensConv::LensConv() : priv(std::make_unique<LensPriv>()) {}

LensConv::~LensConv() = default;

LensConv::LensConv(LensConv&&) noexcept = default;

LensConv& LensConv::operator=(LensConv&&) noexcept = default;

Result LensConv::setLensPrm(const LensInfo& lens, const CamFov& fov) {
    if (!priv) {
        return InvalidState;
    }
    if (!validLens(lens)) {
        SORREL_LOG("Bad argument : focal_len={%x} sens={%u,%u}, crop={%u,%u}, thin={%u,%u}, ctr={%llx,%llx}\n",
                   lens.focal_len, lens.sens_w, lens.sens_h, lens.crop_x, lens.crop_y, lens.thin_w, lens.thin_h,
                   static_cast<unsigned long long>(lens.dist[kCx]), static_cast<unsigned long long>(lens.dist[kCy]));
        return InvalidArgument;
    }
    // The distortion engine goes first. If it rejects the record, the point-cloud engine and the
    // state keep what they had.
    const Result r = priv->dist.setLensPrm(lens, fov);
    if (r != Success) {
        return r;
    }
    priv->pcd.setLensPrm(lens);
    // Once LensSet or Ready, a later lens record keeps the state, so a Ready converter stays Ready
    // without a new format.
    if (priv->state == LensPriv::NotInitialized) {
        priv->state = LensPriv::LensSet;
    }
    return Success;
}

Result LensConv::setFormat(const ImageFormat& format) {
    if (!priv) {
        return InvalidState;
    }
    // A format before any lens record is refused, because the engines need the sensor geometry to
    // judge it.
    if (priv->state == LensPriv::NotInitialized) {
        SORREL_LOG("Not initialized\n");
        return InvalidState;
    }
    // A zero-pixel format is refused only before the first accepted format. Once Ready, it is
    // passed on to the engines.
    if (priv->state == LensPriv::LensSet && format.pixels == 0) {
        SORREL_LOG("pixels = 0\n");
        return InvalidArgument;
    }
    const Result r = priv->dist.setFormat(format);
    if (r != Success) {
        return r;
    }
    priv->pcd.setFormat(format);
    // Ready is reached only when both the lens record and a format have been accepted by both
    // engines.
    priv->state = LensPriv::Ready;
    return Success;
}

Result LensConv::setPosOrgRotation(const PosOrgRotation& pos) {
    if (!priv) {
        return InvalidState;
    }
    // The placement is accepted in any state, even before a lens record, and it is used by the
    // world conversions only.
    priv->pcd.setPosOrgRotation(pos);
    return Success;
}

Result LensConv::correctDist(const ImageData& in, bool isDepth, ImageData& out) {
    if (!priv) {
        return InvalidState;
    }
    // Every conversion needs Ready, which means a lens record followed by a format.
    if (priv->state != LensPriv::Ready) {
        SORREL_LOG("Not Ready\n");
        return InvalidState;
    }
    return priv->dist.execute(in, isDepth, out);
}

Result LensConv::correctDist(const unsigned short* in, bool isDepth, unsigned short* out) {
    if (!priv) {
        return InvalidState;
    }
    if (priv->state != LensPriv::Ready) {
        SORREL_LOG("Not Ready\n");
        return InvalidState;
    }
    return priv->dist.execute(in, isDepth, out);
}

Result LensConv::convPcdCamera(const ImageData& depth, PcdData& out) {
    if (!priv) {
        return InvalidState;
    }
    if (priv->state != LensPriv::Ready) {
        SORREL_LOG("Not Ready\n");
        return InvalidState;
    }
    return priv->pcd.exeCamCord(depth, out);
}

Result LensConv::convPcdCamera(const unsigned short* depth, Point3d* out) {
    if (!priv) {
        return InvalidState;
    }
    if (priv->state != LensPriv::Ready) {
        SORREL_LOG("Not Ready\n");
        return InvalidState;
    }
    return priv->pcd.exeCamCord(depth, out);
}

Result LensConv::convPcdWorld(const ImageData& depth, PcdData& out) {
    if (!priv) {
        return InvalidState;
    }
    if (priv->state != LensPriv::Ready) {
        SORREL_LOG("Not Ready\n");
        return InvalidState;
    }
    return priv->pcd.exeWldCord(depth, out);
}

Result LensConv::convPcdWorld(const unsigned short* depth, Point3d* out) {
    if (!priv) {
        return InvalidState;
    }
    if (priv->state != LensPriv::Ready) {
        SORREL_LOG("Not Ready\n");
        return InvalidState;
    }
    return priv->pcd.exeWldCord(depth, out);
}

}  // namespace qor
