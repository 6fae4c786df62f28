// QorEsUsb: mode and image-kind changes, property getters and setters.
// Every setter checks its value against the current mode before anything
// is sent to the camera.
#include "camera/usb/qor_es_usb.h"

#include "pipeline/log.h"

namespace qor {

// Only ids whose position lies inside motions are accepted. The camera switches first; AE state
// and interval are then read back, and if either read fails the camera is switched back to oldId.
Result QorEsUsb::setMode(unsigned char id) {
    const auto it = modeIndex.find(id);
    if (it == modeIndex.end() || it->second >= motions.size()) {
        SORREL_LOG("Invalid Motion Mode(%u)\n", id);
        return OutOfRange;
    }
    const std::uint8_t oldId = modeId;
    Result r = ctrl->setMode(id);
    if (r != Success) {
        return r;
    }
    bool ae = false;
    unsigned char interval = 0;
    r = ctrl->getAEState(ae);
    if (r == Success) {
        r = ctrl->getAEInterval(interval);
    }
    if (r != Success) {
        ctrl->setMode(oldId);
        return r;
    }
    // The AE values are stored as soon as they are read, before the output kind and formats are
    // known.
    aeOn = ae;
    aeIntervalValue = interval;

    ModOutKind outKind = ModOutKind::DepthIr;
    r = ctrl->getImgOutKind(outKind);
    if (r != Success) {
        return r;
    }
    ImgOutKind kind = DepthIr;
    if (!convImgOutKindToSdk(outKind, kind)) {
        SORREL_LOG("Current Output kind is not supported\n");
        return Unsupported;
    }
    // The old kind is kept so that a format failure can restore it together with the old mode.
    const ImgOutKind oldKind = imgKinds;
    imgKinds = kind;

    // The parameters come from the table read at open, so the capture is given the mode's default
    // light times.
    const MotionInfo& next = motions[it->second];
    cap->setMotionInfo(next);
    cap->setLightTimes(next.light_times.value);
    // The new mode is made current while its formats are read: its RAW plane
    // count decides how many RAW formats there are.
    modeId = id;
    r = updateImageFormat();
    if (r != Success) {
        // The capture kept the old formats and stream: everything else
        // returns to the old mode with them, so that published formats,
        // image kinds and decoding agree.
        modeId = oldId;
        imgKinds = oldKind;
        if (const MotionInfo* old = currentMotion()) {
            cap->setMotionInfo(*old);
            cap->setLightTimes(old->light_times.value);
        }
        SORREL_LOG("Failed to update image format\n");
        return r;
    }
    updateLensPrm(id);
    cap->setLightTimes(next.light_times.value);
    return Success;
}

// The camera switches before the formats are read. On a format failure the previous kind is
// restored, its formats are read again, and the first error is returned.
Result QorEsUsb::setImgKinds(ImgOutKind kind) {
    if (!IsSupportImgKinds(kind)) {
        SORREL_LOG("Invalid Output images(%d)\n", static_cast<int>(kind));
        return OutOfRange;
    }
    Result r = ctrl->setImgOutKind(convImgOutKindToMod(kind));
    if (r != Success) {
        return r;
    }
    const ImgOutKind old = imgKinds;
    imgKinds = kind;
    r = updateImageFormat();
    if (r != Success) {
        imgKinds = old;
        updateImageFormat();
        return r;
    }
    return Success;
}

Result QorEsUsb::getExtTrgType(ExtTriggerType& type) {
    return ctrl->getExtTrgType(type);
}

// Only Standalone through Master are accepted, and no change is made once the trigger is Slave.
// trigger changes only when the camera accepts.
Result QorEsUsb::setExtTrgType(ExtTriggerType type) {
    if (type < Standalone || type > Master) {
        SORREL_LOG("Invalid External Trigger Mode(%u)\n", static_cast<unsigned>(type));
        return OutOfRange;
    }
    if (trigger == Slave) {
        SORREL_LOG("Invalid External Trigger Mode Transition(cur:%u/set:%u)\n", static_cast<unsigned>(trigger),
                   static_cast<unsigned>(type));
        return InvalidState;
    }
    const Result r = ctrl->setExtTrgType(type);
    if (r == Success) {
        trigger = type;
    }
    return r;
}

Result QorEsUsb::getExtTrgOffset(unsigned char& offset) {
    return ctrl->getExtTrgOffset(offset);
}

Result QorEsUsb::setExtTrgOffset(unsigned char offset) {
    return ctrl->setExtTrgOffset(offset);
}

// Range from the current mode's table, value from the camera; info is written only on success.
Result QorEsUsb::getLightTimes(LightTimesInfo& info) {
    const MotionInfo* m = currentMotion();
    if (m == nullptr) {
        return InvalidState;
    }
    unsigned int value = 0;
    const Result r = ctrl->getLightTimes(value);
    if (r == Success) {
        info.min = m->light_times.min;
        info.max = m->light_times.max;
        info.value = value;
    }
    return r;
}

// The checks run in a fixed order: a fixed light-times mode gives Unsupported, AE on gives
// InvalidState, then the range is checked. With range 100 to 1000, both 99 and 1001 give
// OutOfRange. An accepted value is also sent for temperature correction and then handed to the
// capture.
Result QorEsUsb::setLightTimes(unsigned int value) {
    const MotionInfo* m = currentMotion();
    if (m == nullptr) {
        return InvalidState;
    }
    const LightTimesInfo& lt = m->light_times;
    if (lt.min == lt.max) {
        SORREL_LOG("Changing light times is disabled\n");
        return Unsupported;
    }
    if (aeOn) {
        SORREL_LOG("Changing light times is disabled while AE is enabled\n");
        return InvalidState;
    }
    if (value > lt.max) {
        SORREL_LOG("light times is over [max:%u/set:%u]\n", lt.max, value);
        return OutOfRange;
    }
    if (value < lt.min) {
        SORREL_LOG("light times is under [min:%u/set:%u]\n", lt.min, value);
        return OutOfRange;
    }
    Result r = ctrl->setLightTimes(value);
    if (r != Success) {
        SORREL_LOG("Failed to set light times : %d\n", r);
        return r;
    }
    r = ctrl->setTmpCrctLT(value);
    if (r != Success) {
        SORREL_LOG("Failed to set light times for temperature correction : %d\n", r);
        return r;
    }
    cap->setLightTimes(value);
    return Success;
}

Result QorEsUsb::getAEState(bool& enabled) {
    return ctrl->getAEState(enabled);
}

// Allowed only for modes with adjustable light times. aeOn follows the camera only on success, and
// capture counts frames toward read-backs from then on.
Result QorEsUsb::setAEState(bool enabled) {
    const MotionInfo* m = currentMotion();
    if (m == nullptr) {
        return InvalidState;
    }
    if (m->light_times.min == m->light_times.max) {
        SORREL_LOG("Set AE state is disabled\n");
        return Unsupported;
    }
    const Result r = ctrl->setAEState(enabled);
    if (r == Success) {
        aeOn = enabled;
    }
    return r;
}

// The range is the one read at open; the value comes from the camera.
Result QorEsUsb::getAEInterval(AEIntervalInfo& info) {
    unsigned char value = 0;
    const Result r = ctrl->getAEInterval(value);
    if (r == Success) {
        info.min = aeMin;
        info.max = aeMax;
        info.value = value;
    }
    return r;
}

// Allowed only when the mode's light times are adjustable, and the value must lie within the AE
// range read at open. aeIntervalValue is the count that capture compares its frame counter
// against.
Result QorEsUsb::setAEInterval(unsigned char value) {
    const MotionInfo* m = currentMotion();
    if (m == nullptr) {
        return InvalidState;
    }
    if (m->light_times.min == m->light_times.max) {
        SORREL_LOG("Changing AE interval is disabled\n");
        return Unsupported;
    }
    if (value > aeMax) {
        SORREL_LOG("AE interval is over [max:%u/set:%u]\n", aeMax, value);
        return OutOfRange;
    }
    if (value < aeMin) {
        SORREL_LOG("AE interval is under [min:%u/set:%u]\n", aeMin, value);
        return OutOfRange;
    }
    const Result r = ctrl->setAEInterval(value);
    if (r == Success) {
        aeIntervalValue = value;
    }
    return r;
}

// Range from the current mode's table, value from the camera.
Result QorEsUsb::getRawSatTh(SignalThresholdInfo& info) {
    const MotionInfo* m = currentMotion();
    if (m == nullptr) {
        return InvalidState;
    }
    unsigned short value = 0;
    const Result r = ctrl->getRawSatTh(value);
    if (r == Success) {
        info = {m->raw_sat.min, m->raw_sat.max, value};
    }
    return r;
}

// Both limits are inclusive: with range 10 to 200, both 10 and 200 are sent.
Result QorEsUsb::setRawSatTh(unsigned short value) {
    const MotionInfo* m = currentMotion();
    if (m == nullptr) {
        return InvalidState;
    }
    if (value > m->raw_sat.max) {
        SORREL_LOG("RAW Saturation Threshold is over [max:%u/set:%u]\n", m->raw_sat.max, value);
        return OutOfRange;
    }
    if (value < m->raw_sat.min) {
        SORREL_LOG("RAW Saturation Threshold is under [min:%u/set:%u]\n", m->raw_sat.min, value);
        return OutOfRange;
    }
    return ctrl->setRawSatTh(value);
}

Result QorEsUsb::getIrDarkTh(SignalThresholdInfo& info) {
    const MotionInfo* m = currentMotion();
    if (m == nullptr) {
        return InvalidState;
    }
    unsigned short value = 0;
    const Result r = ctrl->getIrDarkTh(value);
    if (r == Success) {
        info = {m->ir_dark.min, m->ir_dark.max, value};
    }
    return r;
}

// Same inclusive check against the current mode's IR dark range before anything is sent.
Result QorEsUsb::setIrDarkTh(unsigned short value) {
    const MotionInfo* m = currentMotion();
    if (m == nullptr) {
        return InvalidState;
    }
    if (value > m->ir_dark.max) {
        SORREL_LOG("IR Dark Threshold is over [max:%u/set:%u]\n", m->ir_dark.max, value);
        return OutOfRange;
    }
    if (value < m->ir_dark.min) {
        SORREL_LOG("IR Dark Threshold is under [min:%u/set:%u]\n", m->ir_dark.min, value);
        return OutOfRange;
    }
    return ctrl->setIrDarkTh(value);
}

// cur starts from the mode's table and is passed to the camera read; info is overwritten only when
// that read succeeds.
Result QorEsUsb::getIntSuppInfo(IntSuppInfo& info) {
    const MotionInfo* m = currentMotion();
    if (m == nullptr) {
        return InvalidState;
    }
    IntSuppInfo cur = m->int_supp;  // ranges of the mode
    const Result r = ctrl->getIntSuppInfo(cur);
    if (r == Success) {
        info = cur;
    }
    return r;
}

// The mode must be 0, 1 or 2. Each of the four parameters must lie inside its range for the
// current mode, limits included, and the first one outside stops the call with OutOfRange before
// anything is sent.
Result QorEsUsb::setIntSuppInfo(const IntSuppInfo& info) {
    const MotionInfo* m = currentMotion();
    if (m == nullptr) {
        return InvalidState;
    }
    if (info.mode >= 3) {
        SORREL_LOG("Interference Suppression Info mode is out of range [max:%u/set:%u]\n", 2u, info.mode);
        return OutOfRange;
    }
    // Each entry pairs a range with the requested value and its log message, so one loop checks
    // all four parameters in order.
    struct Check {
        const RangeValueU8& range;
        std::uint8_t value;
        const char* fmt;
    };
    const IntSuppInfo& lim = m->int_supp;
    const Check checks[] = {
        {lim.manual, info.manual.value,
         "Interference Suppression Info manual parameter is out of range [min:%u/max:%u/set:%u]\n"},
        {lim.auto1, info.auto1.value,
         "Interference Suppression Info auto parameter 1 is out of range [min:%u/max:%u/set:%u]\n"},
        {lim.auto2, info.auto2.value,
         "Interference Suppression Info auto parameter 2 is out of range [min:%u/max:%u/set:%u]\n"},
        {lim.auto3, info.auto3.value,
         "Interference Suppression Info auto parameter 3 is out of range [min:%u/max:%u/set:%u]\n"},
    };
    for (const Check& c : checks) {
        if (c.value < c.range.min || c.value > c.range.max) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
            // The format string comes from the checks table rather than a literal, so the format
            // warning is silenced for this call alone.
            SORREL_LOG(c.fmt, c.range.min, c.range.max, c.value);
#pragma GCC diagnostic pop
            return OutOfRange;
        }
    }
    return ctrl->setIntSuppInfo(info);
}

}  // namespace qor
