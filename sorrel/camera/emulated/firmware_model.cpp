/*
 * Emulates the camera firmware's request and answer exchange over six fixed-size controls. setCur
 * checks a write, records it, and has handle build one pending response: the control it must be
 * read from, an echoed code, a status flag in byte 1 and answer bytes. getCur hands that response
 * back, an invalid-communication flag when it is read from another control, or busy frames while a
 * busy count remains. handle gates each command through allowed() and sends it to answerIdentity,
 * answerMode or answerSetting by code, then applies any scripted fault. setCur and getCur hold the
 * mutex for the whole exchange.
 */
#include "camera/emulated/firmware_model.h"

#include "camera/emulated/wire.h"

#include <algorithm>
#include <cstring>

namespace qor::emu {

namespace {

// Response control of a command: 2, 4 or 6 for getters, 1 for setters, 0
// for an unknown code.
std::uint8_t responseControl(std::uint8_t code) {
    // handle treats a code that matches no case here as unknown and flags it kFlagInvalidXu.
    switch (code) {
    case 0x11: case 0x16: case 0x17: case 0x19: case 0x50: case 0x5C: case 0x5D:
        return 4;
    case 0x13: case 0x62:
        return 6;
    case 0x1E: case 0x21: case 0x25: case 0x27: case 0x28: case 0x56: case 0x58: case 0x5B:
    case 0x5F: case 0x61: case 0x64: case 0xE1: case 0xE2:
        return 1;
    case 0x01: case 0x10: case 0x12: case 0x14: case 0x15: case 0x18: case 0x1D: case 0x1F:
    case 0x20: case 0x22: case 0x24: case 0x26: case 0x52: case 0x53: case 0x54: case 0x55:
    case 0x57: case 0x59: case 0x5A: case 0x5E: case 0x60: case 0x63: case 0xE0:
        return 2;
    default:
        return 0;
    }
}


}  // namespace

FirmwareModel::FirmwareModel(FirmwareConfig config) : cfg(std::move(config)) {}

// The largest size, 46, equals kMaxControl, so every transfer that passes checkTransfer fits in a
// Frame; the memcpy calls in setCur and getCur rely on this.
std::uint16_t FirmwareModel::controlSize(std::uint8_t selector) {
    switch (selector) {
    case 1: case 2: return 8;
    case 3: case 4: return 46;
    case 5: case 6: return 16;
    default: return 0;
    }
}

XferStatus FirmwareModel::checkTransfer(std::uint8_t selector, std::size_t size, bool& timeoutArmed) {
    const std::uint16_t expect = controlSize(selector);
    if (expect == 0) {
        return XferStatus::NoControl;
    }
    if (size != expect) {
        return XferStatus::WrongSize;
    }
    // The size is checked before the timeout, so a wrong-size transfer leaves an armed timeout in
    // place for the next transfer of the correct size.
    if (timeoutArmed) {
        timeoutArmed = false;
        return XferStatus::Timeout;
    }
    return XferStatus::Ok;
}

XferStatus FirmwareModel::setCur(std::uint8_t selector, const std::uint8_t* data, std::size_t size) {
    std::lock_guard lock(mtx);
    // A refused write is neither logged nor handled, and the pending response from the previous
    // command stays readable.
    if (const XferStatus refused = checkTransfer(selector, size, timeoutWrite); refused != XferStatus::Ok) {
        return refused;
    }
    // The frame starts zeroed, so bytes past `size` read as 0 in the handlers; an 8-byte write
    // leaves bytes 8 to 45 zero.
    Frame req{};
    std::memcpy(req.data(), data, size);
    // Each write that passes the transfer checks is logged, including ones the firmware then
    // answers with an error flag.
    log.push_back(CommandRecord{req[0], selector, std::vector<std::uint8_t>(data, data + size)});
    handle(req, selector);
    return XferStatus::Ok;
}

XferStatus FirmwareModel::getCur(std::uint8_t selector, std::uint8_t* data, std::size_t size) {
    std::lock_guard lock(mtx);
    if (const XferStatus refused = checkTransfer(selector, size, timeoutRead); refused != XferStatus::Ok) {
        return refused;
    }
    Frame out{};
    // The pending response is left unchanged, so after a read of the wrong control, a read of the
    // right one still returns the answer.
    if (selector != responseSelector) {
        // Read from a control that holds no answer to the last request.
        out[0] = response[0];
        out[1] = kInvalidComm;
    } else if (busyLeft > 0) {
        --busyLeft;
        out[0] = 0;  // a busy camera does not echo
        out[1] = kBusy;
    } else {
        out = response;
    }
    // Only `size` bytes are copied, so an 8-byte control gets the first 8 bytes of the response
    // frame.
    std::memcpy(data, out.data(), size);
    return XferStatus::Ok;
}

// Builds the pending response for one written request and resets each one-shot fault it uses. The
// flag is chosen in order: an unknown code, a request written to the wrong control, a command the
// current state forbids, and otherwise the answer handler's own flag.
void FirmwareModel::handle(const Frame& req, std::uint8_t selector) {
    const std::uint8_t code = req[0];
    const std::uint8_t want = responseControl(code);
    response.fill(0);
    response[0] = code;
    // Unknown codes are answered on control 1 so that their error flag can still be read.
    responseSelector = want == 0 ? 1 : want;
    // Every command except 0xE2 must be written to control 1; 0xE2 must be written to control 5.
    const std::uint8_t reqSel = code == 0xE2 ? 5 : 1;
    std::uint8_t flag = 0;
    if (want == 0) {
        flag = kFlagInvalidXu;
    } else if (selector != reqSel) {
        flag = kInvalidComm;
    } else if (!allowed(code)) {
        flag = kInvalidState;
    } else {
        flag = answer(req, response);
    }
    // A matching fault counts down `after` first. With code 0x50 and after 2, the next two 0x50
    // commands pass and the third is flagged. The fault replaces the flag only, so a setter's
    // state change from answer() still holds.
    if (nextFlag != 0 && (nextFlagCode < 0 || nextFlagCode == code) && nextFlagAfter > 0) {
        --nextFlagAfter;
    } else if (nextFlag != 0 && (nextFlagCode < 0 || nextFlagCode == code)) {
        flag = nextFlag;
        nextFlag = 0;
        nextFlagCode = -1;
    }
    response[1] = flag;
    // The wrong echo applies to the next command of any code and overrides the echo even for
    // unknown codes.
    if (nextEcho) {
        response[0] = nextEchoCode;
        nextEcho = false;
    }
    // The busy count is applied to this response only, then cleared.
    busyLeft = nextBusy;
    nextBusy = 0;
}

// Module state 0 allows only the state query 0x01. Processing mode 0 allows only a short list of
// commands, including 0xE1, so the mode can be changed again.
bool FirmwareModel::allowed(std::uint8_t code) const {
    if (cfg.mod_state == 0) {
        return code == 0x01;
    }
    if (cfg.proc_mode == 0) {
        return code == 0x01 || code == 0x10 || code == 0x11 || code == 0x12 || code == 0xE0 || code == 0xE1;
    }
    return true;
}

EmulatedMode* FirmwareModel::findMode(std::uint8_t id) {
    for (auto& m : cfg.modes) {
        if (m.id == id) {
            return &m;
        }
    }
    return nullptr;
}

// Codes up to 0x1A are identity queries. 0x50 to 0x54, 0x59, 0x5C, 0x5D and 0x62 describe a mode.
// All other codes go to answerSetting.
std::uint8_t FirmwareModel::answer(const Frame& req, Frame& rsp) {
    const std::uint8_t code = req[0];
    if (code <= 0x1A) {
        return answerIdentity(code, rsp);
    }
    if (code >= 0x50 && code <= 0x54) {
        return answerMode(req, rsp);
    }
    if (code == 0x59 || code == 0x5C || code == 0x5D || code == 0x62) {
        return answerMode(req, rsp);
    }
    return answerSetting(req, rsp);
}

std::uint8_t FirmwareModel::answerIdentity(std::uint8_t code, Frame& r) {
    const Identity& id = cfg.identity;
    std::uint8_t* b = r.data();
    switch (code) {
    case 0x01:
        b[2] = cfg.mod_state;
        return 0;
    case 0x10:
        // The 32-bit hardware kind is split into two 16-bit words, high word first.
        wire::put16(b + 2, static_cast<std::uint16_t>(id.hw_kind >> 16));  // high half first
        wire::put16(b + 4, static_cast<std::uint16_t>(id.hw_kind));
        return 0;
    case 0x11:
        wire::put32(b + 2, id.serial_no);
        b[6] = id.map_ver.major;
        b[7] = id.map_ver.minor;
        wire::put16(b + 8, id.map_ver.revision);
        wire::put32(b + 10, id.adjust_no);
        b[14] = id.firm_ver.major;
        b[15] = id.firm_ver.minor;
        wire::put16(b + 16, id.firm_ver.revision);
        wire::put16(b + 18, id.correct_calib);
        return 0;
    case 0x12:
        wire::put16(b + 2, id.ld_wave);
        wire::put16(b + 4, id.ld_enable);
        return 0;
    case 0x13:
        wire::put16(b + 2, id.sens_w);
        wire::put16(b + 4, id.sens_h);
        wire::put16(b + 6, id.sens_point_x);
        wire::put16(b + 8, id.sens_point_y);
        wire::put16(b + 10, id.sens_last);
        return 0;
    case 0x14:
        wire::put16(b + 2, id.fov_h);
        wire::put16(b + 4, id.fov_v);
        return 0;
    case 0x15:
        wire::put32(b + 2, id.focal_len);
        return 0;
    case 0x16:
        for (int i = 0; i < 4; ++i) {
            wire::put64(b + 2 + 8 * i, id.dist[i]);
        }
        return 0;
    case 0x17:
        for (int i = 0; i < 5; ++i) {
            wire::put64(b + 2 + 8 * i, id.dist[4 + i]);
        }
        return 0;
    case 0x18:
        wire::put16(b + 2, id.depth_invalid_lower);  // lower first
        wire::put16(b + 4, id.depth_invalid_upper);
        return 0;
    case 0x19: {
        unsigned count = 0;
        for (const auto& m : cfg.modes) {
            // Ids of 43 or more are skipped because byte 3 + id would fall past the 46-byte frame.
            // With modes 0 and 5, byte 2 is 6, and bytes 3 and 8 are 1.
            if (m.id < 43) {
                count = std::max<unsigned>(count, m.id + 1u);
                b[3 + m.id] = 1;
            }
        }
        b[2] = static_cast<std::uint8_t>(count);
        return 0;
    }
    default:
        return kFlagInvalidXu;
    }
}

// 0x5C describes one plane of the current mode and takes the plane number in byte 2. The other
// codes take a mode id in byte 2 and answer kInvalidParam for an unknown one.
std::uint8_t FirmwareModel::answerMode(const Frame& req, Frame& r) {
    const std::uint8_t code = req[0];
    std::uint8_t* b = r.data();
    if (code == 0x5C) {
        const EmulatedMode* m = findMode(cfg.mode);
        if (m == nullptr || req[2] > 2) {
            return kInvalidParam;
        }
        // Plane 0 is depth, 1 is IR and 2 is RAW.
        const PlaneLayout& p = req[2] == 0 ? m->depth : (req[2] == 1 ? m->ir : m->raw);
        wire::put16(b + 2, p.width);
        wire::put16(b + 4, p.height);
        wire::put16(b + 6, p.active_x);
        wire::put16(b + 8, p.active_y);
        wire::put16(b + 10, p.active_w);
        wire::put16(b + 12, p.active_h);
        for (int i = 0; i < 5; ++i) {
            b[20 + i] = p.item_columns[i];
        }
        return 0;
    }
    const EmulatedMode* m = findMode(req[2]);
    if (m == nullptr) {
        return kInvalidParam;
    }
    switch (code) {
    case 0x50:
        b[2] = m->id;
        b[3] = m->valid ? 1 : 0;
        wire::put16(b + 4, m->range_calib);
        wire::put16(b + 6, m->range_min);
        wire::put16(b + 8, m->range_max);
        wire::put32(b + 10, m->light_times.min);
        wire::put32(b + 14, m->light_times.value);
        wire::put32(b + 18, m->light_times.max);
        b[23] = m->depth_scale;
        wire::put16(b + 24, m->fps);
        wire::put16(b + 26, static_cast<std::uint16_t>(m->raw_sat.min));
        wire::put16(b + 28, static_cast<std::uint16_t>(m->raw_sat.value));
        wire::put16(b + 30, static_cast<std::uint16_t>(m->raw_sat.max));
        wire::put16(b + 34, static_cast<std::uint16_t>(m->ir_dark.min));
        wire::put16(b + 36, static_cast<std::uint16_t>(m->ir_dark.value));
        wire::put16(b + 38, static_cast<std::uint16_t>(m->ir_dark.max));
        return 0;
    case 0x52:
        wire::put16(b + 2, m->ir_low_lv);
        return 0;
    case 0x53:
        // The frame step is sent minus one. A RAW count of 4 is encoded as 1, 3 as 0, and any
        // other count as 2.
        b[2] = static_cast<std::uint8_t>(m->frame_step - 1);
        b[3] = m->raw_count == 4 ? 1 : (m->raw_count == 3 ? 0 : 2);
        return 0;
    case 0x54:
        b[2] = m->thin_w;
        b[3] = m->thin_h;
        wire::put16(b + 4, m->crop_x);
        wire::put16(b + 6, m->crop_y);
        return 0;
    case 0x59:
        for (const std::uint8_t k : m->kinds) {
            // Kind k sets byte 2 + k; kinds above 5 are dropped.
            if (k <= 5) {
                b[2 + k] = 1;
            }
        }
        return 0;
    case 0x5D: {
        // At most 43 bytes are copied, into bytes 2 to 44, so the last frame byte stays 0 from
        // handle's fill and ends the text.
        const std::size_t n = std::min<std::size_t>(m->description.size(), kMaxControl - 3);
        std::memcpy(b + 2, m->description.data(), n);
        return 0;
    }
    case 0x62: {
        const IntSuppInfo& s = m->int_supp;
        // Byte 2 holds the mode. Bytes 3 to 6 hold the values, 7 to 10 the minimums and 11 to 14
        // the maximums, each in the order manual, auto1, auto2, auto3.
        const RangeValueU8* p[4] = {&s.manual, &s.auto1, &s.auto2, &s.auto3};
        b[2] = s.mode;
        for (int i = 0; i < 4; ++i) {
            b[3 + i] = p[i]->value;
            b[7 + i] = p[i]->min;
            b[11 + i] = p[i]->max;
        }
        return 0;
    }
    default:
        return kFlagInvalidXu;
    }
}

}  // namespace qor::emu
