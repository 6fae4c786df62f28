// Firmware model: the commands that read and change settings, and the
// state and fault accessors.
#include "camera/emulated/firmware_model.h"

#include "camera/emulated/wire.h"

#include <algorithm>

namespace qor::emu {

namespace {

// Both bounds are inclusive; 8- and 16-bit request values widen to 32 bits before the comparison.
bool inRange(std::uint32_t v, const RangedU32& r) { return v >= r.min && v <= r.max; }
bool inRange8(std::uint8_t v, const RangeValueU8& r) { return v >= r.min && v <= r.max; }
}  // namespace

// Answers getters and applies setters for global and current-mode settings, returning 0 on success
// or an error flag. A setter checks its input first and changes state only when it returns 0.
std::uint8_t FirmwareModel::answerSetting(const Frame& req, Frame& r) {
    std::uint8_t* b = r.data();
    const std::uint8_t code = req[0];
    // cur is null when cfg.mode names no configured mode; the commands that need it return
    // kInvalidState before they read cur.
    EmulatedMode* cur = findMode(cfg.mode);
    // Commands on the current mode need one.
    const bool needsMode = code == 0x57 || code == 0x58 || code == 0x5E || code == 0x5F || code == 0x60 ||
                           code == 0x61 || code == 0x63 || code == 0x64 || code == 0x5B;
    if (needsMode && cur == nullptr) {
        return kInvalidState;
    }
    switch (code) {
    case 0x1D:
        b[2] = cfg.ae_on ? 1 : 0;
        return 0;
    case 0x1E:
        if (req[2] > 1) {
            return kInvalidParam;
        }
        cfg.ae_on = req[2] == 1;
        return 0;
    case 0x1F:
        // Interval bounds and value are sent as single bytes, so values above 255 are truncated.
        b[2] = static_cast<std::uint8_t>(cfg.ae_interval.min);
        b[3] = static_cast<std::uint8_t>(cfg.ae_interval.value);
        b[4] = static_cast<std::uint8_t>(cfg.ae_interval.max);
        return 0;
    case 0x20:
        b[2] = static_cast<std::uint8_t>(cfg.ae_interval.value);
        return 0;
    case 0x21:
        if (!inRange(req[2], cfg.ae_interval)) {
            return kInvalidParam;
        }
        cfg.ae_interval.value = req[2];
        return 0;
    case 0x22:
        wire::put32(b + 2, cfg.ae_light_times);
        return 0;
    case 0x24:
        b[2] = cfg.trigger;
        return 0;
    case 0x25:
        if (req[2] < 1 || req[2] > 3) {
            return kInvalidParam;
        }
        cfg.trigger = req[2];
        return 0;
    case 0x26:
        b[2] = cfg.trigger_offset;
        return 0;
    case 0x27:
        // Any byte is accepted as the trigger offset.
        cfg.trigger_offset = req[2];
        return 0;
    case 0x28:
        return 0;  // temperature correction takes the light times; nothing to answer
    case 0x55:
        b[2] = cfg.mode;
        return 0;
    case 0x56: {
        // The mode cannot change while the stream is on.
        if (streaming) {
            return kInvalidState;
        }
        const EmulatedMode* next = findMode(req[2]);
        if (next == nullptr) {
            return kInvalidParam;
        }
        cfg.mode = next->id;
        // The output kind is kept if the new mode offers it. For example, kind 3 with a new mode
        // offering {0, 1} switches to that mode's default_kind.
        if (std::find(next->kinds.begin(), next->kinds.end(), cfg.out_kind) == next->kinds.end()) {
            cfg.out_kind = next->default_kind;
        }
        return 0;
    }
    case 0x57:
        wire::put32(b + 2, cur->light_times.value);
        return 0;
    case 0x58: {
        // The light time is a 32-bit value taken from request bytes 2 to 5.
        const std::uint32_t v = wire::get32(req.data() + 2);
        if (!inRange(v, cur->light_times)) {
            return kInvalidParam;
        }
        cur->light_times.value = v;
        return 0;
    }
    case 0x5A:
        b[2] = cfg.out_kind;
        return 0;
    case 0x5B:
        if (streaming) {
            return kInvalidState;
        }
        if (std::find(cur->kinds.begin(), cur->kinds.end(), req[2]) == cur->kinds.end()) {
            return kInvalidParam;
        }
        cfg.out_kind = req[2];
        return 0;
    case 0x5E:
        wire::put16(b + 2, static_cast<std::uint16_t>(cur->raw_sat.value));
        return 0;
    case 0x5F: {
        // The 16-bit request value is widened and checked against the mode's 32-bit range.
        const std::uint16_t v = wire::get16(req.data() + 2);
        if (!inRange(v, cur->raw_sat)) {
            return kInvalidParam;
        }
        cur->raw_sat.value = v;
        return 0;
    }
    case 0x60:
        wire::put16(b + 2, static_cast<std::uint16_t>(cur->ir_dark.value));
        return 0;
    case 0x61: {
        const std::uint16_t v = wire::get16(req.data() + 2);
        if (!inRange(v, cur->ir_dark)) {
            return kInvalidParam;
        }
        cur->ir_dark.value = v;
        return 0;
    }
    case 0x63: {
        const IntSuppInfo& s = cur->int_supp;
        b[2] = s.mode;
        b[3] = s.manual.value;
        b[4] = s.auto1.value;
        b[5] = s.auto2.value;
        b[6] = s.auto3.value;
        return 0;
    }
    case 0x64: {
        IntSuppInfo& s = cur->int_supp;
        // All five fields are checked before any is stored, so one bad value leaves the whole
        // setting unchanged.
        if (req[2] > 2 || !inRange8(req[3], s.manual) || !inRange8(req[4], s.auto1) || !inRange8(req[5], s.auto2) ||
            !inRange8(req[6], s.auto3)) {
            return kInvalidParam;
        }
        s.mode = req[2];
        s.manual.value = req[3];
        s.auto1.value = req[4];
        s.auto2.value = req[5];
        s.auto3.value = req[6];
        return 0;
    }
    case 0xE0:
        b[2] = cfg.proc_mode;
        return 0;
    case 0xE1:
        // Only processing modes 0, 1 and 3 are accepted; mode 0 then limits the commands allowed()
        // lets through.
        if (req[2] != 0 && req[2] != 1 && req[2] != 3) {
            return kInvalidParam;
        }
        cfg.proc_mode = req[2];
        return 0;
    case 0xE2:
        return 0;  // calibration options are accepted and not modelled
    default:
        return kFlagInvalidXu;
    }
}

// A new fault replaces any fault still pending, including its countdown.
void FirmwareModel::failNext(std::uint8_t flag, int code, unsigned after) {
    std::lock_guard lock(mtx);
    nextFlag = flag;
    nextFlagCode = code;
    nextFlagAfter = after;
}

void FirmwareModel::busyNext(unsigned times) {
    std::lock_guard lock(mtx);
    nextBusy = times;
}

void FirmwareModel::wrongEchoNext(std::uint8_t code) {
    std::lock_guard lock(mtx);
    nextEcho = true;
    nextEchoCode = code;
}

// checkTransfer disarms the flag on the next transfer of that direction that has a valid selector
// and size.
void FirmwareModel::timeoutNext(bool onWrite) {
    std::lock_guard lock(mtx);
    (onWrite ? timeoutWrite : timeoutRead) = true;
}

// Returns a copy taken under the lock, so later commands do not change it.
std::vector<CommandRecord> FirmwareModel::commands() const {
    std::lock_guard lock(mtx);
    return log;
}

std::size_t FirmwareModel::commandCount() const {
    std::lock_guard lock(mtx);
    return log.size();
}

void FirmwareModel::clearCommands() {
    std::lock_guard lock(mtx);
    log.clear();
}

FirmwareConfig FirmwareModel::state() const {
    std::lock_guard lock(mtx);
    return cfg;
}

EmulatedMode FirmwareModel::currentMode() const {
    std::lock_guard lock(mtx);
    for (const auto& m : cfg.modes) {
        if (m.id == cfg.mode) {
            return m;
        }
    }
    // With no modes configured, a default-constructed mode is returned.
    return cfg.modes.empty() ? EmulatedMode{} : cfg.modes.front();
}

FirmwareModel::Exposure FirmwareModel::exposure() const {
    std::lock_guard lock(mtx);
    // The mode currentMode() describes.
    const auto found =
        std::find_if(cfg.modes.begin(), cfg.modes.end(), [&](const EmulatedMode& m) { return m.id == cfg.mode; });
    // cur is null only when no modes are configured.
    const EmulatedMode* cur = found != cfg.modes.end() ? &*found : cfg.modes.empty() ? nullptr : &cfg.modes.front();
    if (cur == nullptr) {
        return Exposure{};
    }
    // While auto exposure is on, the light times come from cfg.ae_light_times, set by
    // setAELightTimes, instead of the mode's own value.
    return Exposure{cfg.ae_on ? cfg.ae_light_times : cur->light_times.value, cur->ir_dark.value, cur->raw_sat.value};
}

std::uint8_t FirmwareModel::outKind() const {
    std::lock_guard lock(mtx);
    return cfg.out_kind;
}

void FirmwareModel::setModState(std::uint8_t state) {
    std::lock_guard lock(mtx);
    cfg.mod_state = state;
}

void FirmwareModel::setProcMode(std::uint8_t mode) {
    std::lock_guard lock(mtx);
    cfg.proc_mode = mode;
}

void FirmwareModel::setAELightTimes(std::uint32_t value) {
    std::lock_guard lock(mtx);
    cfg.ae_light_times = value;
}

void FirmwareModel::setFirmVersion(Version v) {
    std::lock_guard lock(mtx);
    cfg.identity.firm_ver = v;
}

// The current mode id is not changed, even when the added mode is the first one.
void FirmwareModel::updateMode(const EmulatedMode& mode) {
    std::lock_guard lock(mtx);
    if (EmulatedMode* m = findMode(mode.id)) {
        *m = mode;
    } else {
        cfg.modes.push_back(mode);
    }
}

// Starting the stream saves the module state and sets it to 3. Stopping restores the saved state,
// with 3 turned into 1. A call that repeats the current on/off value does not change the module
// state.
void FirmwareModel::setStreaming(bool on) {
    std::lock_guard lock(mtx);
    if (on && !streaming) {
        stateBeforeStream = cfg.mod_state;
        cfg.mod_state = 3;
    } else if (!on && streaming) {
        cfg.mod_state = stateBeforeStream == 3 ? 1 : stateBeforeStream;
    }
    streaming = on;
}

}  // namespace qor::emu
