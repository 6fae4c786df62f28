// The RAW window: mosaic layout, window life cycle, hidden state.
#include "render/display_raw.h"

#include "common/log.h"
#include "render/draw_image.h"

#include <algorithm>
#include <mutex>

namespace qor {

namespace {

// This fills the parts of the window that no plane covers, and the whole mosaic after clearMosaic.
constexpr std::uint32_t kOpaqueBlack = 0xFF000000;

}  // namespace

// Keeps the RAW renderers starting at kDrawRaw1, one per RAW slot, indexed by slot.
DisplayRaw::DisplayRaw(const RendererArray& renderers, std::shared_ptr<RawWindowSystem> windowSystem)
    : system(std::move(windowSystem)) {
    for (std::size_t i = 0; i < raws.size(); ++i) {
        raws[i] = renderers[kDrawRaw1 + i];
    }
}

DisplayRaw::~DisplayRaw() { destroyWindow(); }

void DisplayRaw::setFormats(const ImageFormats& formats) {
    if (window != nullptr) {
        // The visibility is read before the window can be destroyed below, so a window the user
        // closed is not reopened when the mode changes.
        hidden = !system->isVisible(window);  // a window the user closed stays hidden
    }
    count = 0;
    present = {};
    // Present planes are packed into positions 0..count-1, and presentSlot remembers each plane's
    // RAW slot.
    for (std::uint8_t r = 0; r < 4; ++r) {
        const ImageFormat& f = formats[RawG1 + r];
        if (f.pixels != 0) {
            present[count] = f;
            presentSlot[count] = r;
            ++count;
        }
    }
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    if (count > 0) {
        // The planes form a 2x2 mosaic: the width is planes 0 and 1 side by side, the height is
        // planes 0 and 2 stacked. Three planes of 320x240 give 640x480; two give 640x240.
        w = present[0].width + (count >= 2 ? present[1].width : 0u);
        h = present[0].height + (count >= 3 ? present[2].height : 0u);
    }
    // An unchanged size keeps the window and its hidden state, even when the set of planes has
    // changed.
    if (w == mosaicW && h == mosaicH) {
        return;
    }
    destroyWindow();
    if (w != 0 && h != 0) {
        createWin(static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h));
    } else {
        hidden = false;  // no window: the next mode with RAW planes shows one
    }
}

// The callbacks reach only the current window, so they must be set again after setFormats creates
// a new one.
void DisplayRaw::setCursorCallbacks(RawCursorEnterFn enter, RawCursorPosFn pos) {
    if (window != nullptr) {
        system->setCursorCallbacks(window, enter, pos);
    }
}

// Zero is ignored; the new scale takes effect when the next window is created.
void DisplayRaw::setScale(std::uint16_t s) {
    if (s != 0) {
        scale = s;
    }
}

bool DisplayRaw::createWin(std::uint16_t width, std::uint16_t height) {
    const int ww = width * scale;
    const int wh = height * scale;
    window = system->create(ww, wh, kTitle, !hidden, *this);
    // destroyWindow ran before this, so the mosaic size stays 0 on failure and the next setFormats
    // with planes tries again.
    if (window == nullptr) {
        VIEWER_LOG_AS("createWin", "failed to CreateWindow\n");
        return false;
    }
    mosaicW = width;
    mosaicH = height;
    windowW = static_cast<std::uint16_t>(ww);
    windowH = static_cast<std::uint16_t>(wh);
    pixels.assign(static_cast<std::size_t>(ww) * static_cast<std::size_t>(wh), kOpaqueBlack);
    if (!hidden) {
        updateMosaic();
    }
    return true;
}

void DisplayRaw::updateMosaic() {
    if (hidden || pixels.empty()) {
        return;
    }
    // Every RAW renderer's mutex is held, in slot order, for the whole copy, so the planes are not
    // changed partway through.
    std::array<std::unique_lock<std::recursive_mutex>, 4> locks;
    for (std::size_t i = 0; i < raws.size(); ++i) {
        if (raws[i]) {
            locks[i] = std::unique_lock(raws[i]->mutex());
        }
    }
    for (std::uint8_t i = 0; i < count; ++i) {
        const auto& r = raws[presentSlot[i]];
        if (!r || r->rgba().empty()) {
            continue;
        }
        // The picture at the renderer's scale, clipped to the quadrant.
        const std::size_t s = r->scale();
        const std::size_t picW = r->format().width * s;
        const std::size_t picH = r->format().height * s;
        // A renderer whose buffer is smaller than its format at its own scale is skipped, so the
        // row copies never read past its end.
        if (r->rgba().size() < picW * picH) {
            continue;
        }
        // Position i goes to quadrant (i % 2, i / 2). In a 640x480 window, position 1 starts at
        // (320, 0) and position 2 at (0, 240).
        const std::size_t left = (i % 2) * (windowW / 2u);
        const std::size_t top = (i / 2) * (windowH / 2u);
        if (left >= windowW || top >= windowH) {
            continue;
        }
        const std::size_t cols = std::min<std::size_t>(picW, windowW - left);
        const std::size_t rows = std::min<std::size_t>(picH, windowH - top);
        for (std::size_t y = 0; y < rows; ++y) {
            const auto src = r->rgba().begin() + static_cast<std::ptrdiff_t>(y * picW);
            std::copy_n(src, cols, pixels.begin() + static_cast<std::ptrdiff_t>((top + y) * windowW + left));
        }
    }
}

void DisplayRaw::drawWindow() {
    if (window == nullptr || hidden) {
        return;
    }
    system->present(window, windowW, windowH, pixels.data());
}

void DisplayRaw::clearMosaic() { std::fill(pixels.begin(), pixels.end(), kOpaqueBlack); }

void DisplayRaw::closeWindow() {
    destroyWindow();
    hidden = false;
}

void DisplayRaw::showWindow() {
    // updateMosaic skips hidden windows, so the mosaic is refreshed here before the window is
    // presented.
    hidden = false;
    if (window != nullptr) {
        system->show(window);
        updateMosaic();
        drawWindow();
    }
}

// The window is hidden rather than destroyed; its buffer and size are kept, so showWindow can
// bring it back.
void DisplayRaw::closedByUser() {
    hidden = true;
    if (window != nullptr) {
        system->hide(window);
    }
}

void DisplayRaw::destroyWindow() {
    if (window != nullptr) {
        system->destroy(window);
        window = nullptr;
        rawCursor().inside = false;  // no leave event comes from a destroyed window
    }
    // Zeroing the sizes makes the next setFormats see a change and create a window again.
    mosaicW = mosaicH = 0;
    windowW = windowH = 0;
    pixels.clear();
}

}  // namespace qor
