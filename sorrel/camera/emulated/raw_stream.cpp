#include "camera/emulated/raw_stream.h"

#include "camera/emulated/emulated_scene.h"

#include <algorithm>
#include <cstring>

namespace qor::emu {

std::vector<RawStream::Placed> RawStream::place(const StreamConfig& cfg, unsigned& width, unsigned& height) {
    const EmulatedMode& m = cfg.mode;
    const std::uint8_t k = cfg.out_kind;
    std::vector<Placed> placed;
    std::size_t offset = 0;
    width = height = 0;
    auto add = [&](int slot, const PlaneLayout& l) {
        placed.push_back(Placed{slot, l, offset});
        offset += static_cast<std::size_t>(l.width) * l.height;
        height += l.height;
        width = std::max<unsigned>(width, l.width);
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
    return placed;
}

std::array<unsigned, 2> RawStream::imageSize(const StreamConfig& config) {
    std::array<unsigned, 2> size{};
    place(config, size[0], size[1]);
    return size;
}

RawStream::RawStream(StreamConfig config) : cfg(std::move(config)) {
    planes = place(cfg, w, h);
    if (!planes.empty()) {
        scene = sceneFor(cfg);
    }
    if (!planes.empty() && planes.front().slot == 0) {
        // Only distances within the range are valid; everything else but
        // 0 is sent as invalid.
        const std::uint32_t last = std::min<std::uint32_t>(cfg.mode.range_max, 0xFFFE);
        wire.assign(last + 1, cfg.invalid_upper);
        wire[0] = toWire(0);
        for (std::uint32_t mm = std::max<std::uint32_t>(cfg.mode.range_min, 1); mm <= last; ++mm) {
            wire[mm] = toWire(static_cast<std::uint16_t>(mm));
        }
    }
    if (cfg.static_pattern) {
        std::vector<std::uint16_t> image(samples());
        render(0, image.data());
        base = std::move(image);
    }
}

std::uint16_t RawStream::toWire(std::uint16_t mm) const {
    const std::uint16_t upper = cfg.invalid_upper;
    const std::uint16_t lower = cfg.invalid_lower;
    if (mm == 0) {
        return lower;  // saturated
    }
    const std::uint32_t scale = std::max<std::uint32_t>(cfg.mode.depth_scale, 1);
    const std::uint32_t raw = (std::uint32_t{mm} * 16 + scale / 2) / scale;
    // What a decoder makes of it must be a valid distance within the range.
    const std::uint32_t decoded = raw * scale / 16;
    if (mm == 0xFFFF || raw <= lower || raw >= upper || decoded < cfg.mode.range_min ||
        decoded > cfg.mode.range_max) {
        return upper;
    }
    return static_cast<std::uint16_t>(raw);
}

void RawStream::renderScene(std::uint32_t number, std::uint16_t* dst) const {
    // Each plane's active area takes the scene's samples in order; an area
    // that is one run of samples of the scene's size is written directly,
    // any other through a scratch plane.
    const std::size_t n = scene->pixels();
    std::array<std::vector<std::uint16_t>, 6> scratch;
    std::array<std::uint16_t*, 6> target{};
    for (const Placed& p : planes) {
        const PlaneLayout& l = p.layout;
        const std::size_t count = std::size_t{l.active_w} * l.active_h;
        const bool oneRun = l.active_w == l.width || l.active_h <= 1;
        if (oneRun && count == n) {
            target[p.slot] = dst + p.offset + std::size_t{l.active_y} * l.width + l.active_x;
        } else {
            scratch[p.slot].assign(n, 0);
            target[p.slot] = scratch[p.slot].data();
        }
    }
    scene::FramePlanes out;
    out.depth = target[0];
    out.ir = target[1];
    for (int k = 0; k < 4; ++k) {
        out.raw[k] = target[2 + k];
    }
    scene->render(number, out);

    for (const Placed& p : planes) {
        const PlaneLayout& l = p.layout;
        std::uint16_t* area = dst + p.offset + std::size_t{l.active_y} * l.width + l.active_x;
        const std::vector<std::uint16_t>& s = scratch[p.slot];
        std::size_t taken = 0;
        for (unsigned y = 0; y < l.active_h; ++y) {
            std::uint16_t* row = area + std::size_t{y} * l.width;
            if (!s.empty()) {
                // Samples beyond the scene's are invalid depth, or 0.
                const std::size_t run = std::min<std::size_t>(l.active_w, n - std::min(n, taken));
                std::copy_n(s.data() + taken, run, row);
                std::fill(row + run, row + l.active_w, p.slot == 0 ? 0xFFFF : 0);
                taken += run;
            }
            if (p.slot == 0) {
                const std::uint16_t* table = wire.data();
                const std::size_t size = wire.size();
                const std::uint16_t invalid = cfg.invalid_upper;
                for (unsigned x = 0; x < l.active_w; ++x) {
                    row[x] = row[x] < size ? table[row[x]] : invalid;
                }
            }
        }
    }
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
    } else {
        std::memset(dst, 0, samples() * sizeof(std::uint16_t));
        if (scene) {
            renderScene(number, dst);
        }
    }
    for (const Placed& p : planes) {
        writeHeader(p, number, dst + p.offset);
    }
}

GroundTruth RawStream::truth(std::uint32_t number) const {
    GroundTruth g;
    g.number = number;
    g.temperature = cfg.temperature;
    // The frame goes to a buffer each thread keeps: a test asks for the
    // truth of every frame, and a new megabyte each time would cost more in
    // page faults than the rendering. Planes are gathered with whole-row
    // copies (cheap also under the thread sanitizer).
    thread_local std::vector<std::uint16_t> frame;
    frame.resize(samples());
    std::uint16_t* const image = frame.data();
    render(number, image);
    const EmulatedMode& m = cfg.mode;
    for (const Placed& p : planes) {
        const PlaneLayout& l = p.layout;
        std::uint16_t* src = image + p.offset;
        std::vector<std::uint16_t>& out = g.planes[p.slot];
        if (p.slot >= 2) {
            out.assign(src, src + static_cast<std::size_t>(l.width) * l.height);  // RAW: whole plane
            continue;
        }
        // Depth as a decoder reads it (in place): invalid at the upper limit,
        // 0 at the lower one, else raw x depth_scale / 16 mm.
        const std::uint32_t upper = cfg.invalid_upper;
        const std::uint32_t lower = cfg.invalid_lower;
        const std::uint32_t scale = m.depth_scale;
        out.reserve(std::size_t{l.active_w} * l.active_h);
        for (unsigned y = 0; y < l.active_h; ++y) {
            std::uint16_t* row = src + std::size_t{l.active_y + y} * l.width + l.active_x;
            if (p.slot == 0) {
                for (unsigned x = 0; x < l.active_w; ++x) {
                    const std::uint32_t v = row[x];
                    const std::uint32_t mm16 = v * scale;
                    row[x] = static_cast<std::uint16_t>(v >= upper ? 0xFFFF
                                                        : v <= lower ? 0
                                                        : mm16 >= 0xFFFF0 ? 0xFFFF
                                                                          : mm16 / 16);
                }
            }
            out.insert(out.end(), row, row + l.active_w);
        }
    }
    // A weak IR signal makes the distance under it invalid.
    std::vector<std::uint16_t>& depth = g.planes[0];
    const std::vector<std::uint16_t>& ir = g.planes[1];
    if (!depth.empty() && depth.size() == ir.size()) {
        const std::uint16_t low = m.ir_low_lv;
        std::uint16_t* d = depth.data();
        const std::uint16_t* i = ir.data();
        for (std::size_t k = 0; k < depth.size(); ++k) {
            if (i[k] < low && d[k] != 0 && d[k] != 0xFFFF) {
                d[k] = 0xFFFF;
            }
        }
    }
    return g;
}

}  // namespace qor::emu
