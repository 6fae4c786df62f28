#include "camera/emulated/raw_stream.h"

#include <algorithm>
#include <cstring>

namespace qor::emu {

namespace {

std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du ^
                      d * 0x27D4EB2Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

}  // namespace

RawStream::RawStream(StreamConfig config) : cfg(std::move(config)) {
    const EmulatedMode& m = cfg.mode;
    const std::uint8_t k = cfg.out_kind;
    std::size_t offset = 0;
    auto add = [&](int slot, const PlaneLayout& l) {
        planes.push_back(Placed{slot, l, offset});
        offset += static_cast<std::size_t>(l.width) * l.height;
        h += l.height;
        w = std::max<unsigned>(w, l.width);
    };
    if (k == 0 || k == 2 || k == 3) {
        add(0, m.depth);
    }
    if (k == 1 || k == 2 || k == 3) {
        add(1, m.ir);
    }
    if (k == 3 || k == 4) {
        for (int i = 0; i < m.raw_count && i < 4; ++i) {
            add(2 + i, m.raw);
        }
    }
    if (cfg.static_pattern) {
        std::vector<std::uint16_t> image(samples());
        render(0, image.data());
        base = std::move(image);
    }
}

std::uint16_t RawStream::rawDepth(unsigned x, unsigned y, std::uint32_t number, std::uint16_t upper) {
    const std::uint32_t r = mix(0, x, y, number);
    // Mostly valid distances, a few at and around both limits.
    switch (r % 32) {
    case 0: return upper;
    case 1: return static_cast<std::uint16_t>(upper + (r >> 8) % 64);
    case 2: return static_cast<std::uint16_t>((r >> 8) % 24);
    default: return static_cast<std::uint16_t>(24 + (r >> 8) % std::max<unsigned>(upper - 24u, 1u));
    }
}

std::uint16_t RawStream::rawIr(unsigned x, unsigned y, std::uint32_t number) {
    return static_cast<std::uint16_t>(mix(1, x, y, number) % 1024);
}

std::uint16_t RawStream::rawRaw(unsigned plane, unsigned x, unsigned y, std::uint32_t number) {
    return static_cast<std::uint16_t>(mix(2 + plane, x, y, number) & 0x0FFF);
}

void RawStream::renderPlane(const Placed& p, std::uint32_t number, std::uint16_t* plane) const {
    const PlaneLayout& l = p.layout;
    for (unsigned y = 0; y < l.height; ++y) {
        std::uint16_t* row = plane + static_cast<std::size_t>(y) * l.width;
        for (unsigned x = 0; x < l.width; ++x) {
            switch (p.slot) {
            case 0: row[x] = rawDepth(x, y, number, cfg.invalid_upper); break;
            case 1: row[x] = rawIr(x, y, number); break;
            default: row[x] = rawRaw(static_cast<unsigned>(p.slot - 2), x, y, number); break;
            }
        }
    }
    writeHeader(p, number, plane);
}

void RawStream::writeHeader(const Placed& p, std::uint32_t number, std::uint16_t* plane) const {
    const PlaneLayout& l = p.layout;
    // Frame number at item 1 (row 0), temperature at item 3 (row 1).
    const unsigned n = l.item_columns[1];
    plane[n] = static_cast<std::uint16_t>(0xA000 | (number & 0xFFF));
    plane[n + 1] = static_cast<std::uint16_t>(0x5000 | ((number >> 12) & 0xFFF));
    plane[n + 2] = static_cast<std::uint16_t>(number >> 24);
    std::uint16_t* t = plane + l.width + l.item_columns[3];
    t[0] = static_cast<std::uint16_t>(cfg.temperature >> 8);
    t[1] = static_cast<std::uint16_t>(0x3C00 | (cfg.temperature & 0xFF));
}

void RawStream::render(std::uint32_t number, std::uint16_t* dst) const {
    if (!base.empty()) {
        std::copy(base.begin(), base.end(), dst);
        for (const Placed& p : planes) {
            writeHeader(p, number, dst + p.offset);
        }
        return;
    }
    std::fill(dst, dst + samples(), 0);
    for (const Placed& p : planes) {
        renderPlane(p, number, dst + p.offset);
    }
}

GroundTruth RawStream::truth(std::uint32_t number) const {
    GroundTruth g;
    g.number = number;
    g.temperature = cfg.temperature;
    std::vector<std::uint16_t> image(samples());
    render(number, image.data());
    const EmulatedMode& m = cfg.mode;
    for (const Placed& p : planes) {
        const PlaneLayout& l = p.layout;
        const std::uint16_t* src = image.data() + p.offset;
        std::vector<std::uint16_t>& out = g.planes[p.slot];
        if (p.slot >= 2) {
            out.assign(src, src + static_cast<std::size_t>(l.width) * l.height);  // RAW: whole plane
            continue;
        }
        out.clear();
        for (unsigned y = 0; y < l.active_h; ++y) {
            for (unsigned x = 0; x < l.active_w; ++x) {
                const std::uint32_t v = src[(l.active_y + y) * l.width + l.active_x + x];
                if (p.slot == 1) {
                    out.push_back(static_cast<std::uint16_t>(v));
                } else if (v >= cfg.invalid_upper) {
                    out.push_back(0xFFFF);
                } else if (v <= cfg.invalid_lower) {
                    out.push_back(0);
                } else {
                    const std::uint32_t mm16 = v * m.depth_scale;
                    out.push_back(mm16 >= 0xFFFF0 ? 0xFFFF : static_cast<std::uint16_t>(mm16 / 16));
                }
            }
        }
    }
    // A weak IR signal makes the distance under it invalid.
    std::vector<std::uint16_t>& depth = g.planes[0];
    const std::vector<std::uint16_t>& ir = g.planes[1];
    if (!depth.empty() && depth.size() == ir.size()) {
        for (std::size_t i = 0; i < depth.size(); ++i) {
            if (ir[i] < m.ir_low_lv && depth[i] != 0 && depth[i] != 0xFFFF) {
                depth[i] = 0xFFFF;
            }
        }
    }
    return g;
}

}  // namespace qor::emu
