// The "RAW Images" window: a second GLFW window that shows the RAW planes
// of the current mode (up to four, from renderers [2]..[5]) as a mosaic of
// up to two columns and two rows. Its cursor callbacks report the mouse to
// the cursor monitor (raw_cursor.h).
//
// Closing it with the title-bar button only hides it; showWindow() brings
// it back. While no window exists the hidden flag is false, so a mode with
// RAW planes shows the window; a window the user hid stays hidden across a
// change of mode until showWindow() or the device is closed.
//
// Main thread only. The pictures are read under the four renderers'
// mutexes, taken together so that the mosaic shows one frame.
#pragma once

#include "render/raw_cursor.h"
#include "render/raw_window_system.h"
#include "render/renderers.h"

#include <sorrel/types.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace qor {

class DisplayRaw {
public:
    static constexpr const char* kTitle = "RAW Images";

    // Takes renderers [2]..[5]; no window, empty mosaic, scale 1.
    explicit DisplayRaw(const RendererArray& renderers,
                        std::shared_ptr<RawWindowSystem> system = glfwRawWindowSystem());
    ~DisplayRaw();
    DisplayRaw(const DisplayRaw&) = delete;
    DisplayRaw& operator=(const DisplayRaw&) = delete;

    // Takes the RAW planes (slots 2..5 with pixels) of the six formats and
    // re-creates the window when the mosaic size changed; a mode without
    // RAW planes leaves no window.
    void setFormats(const ImageFormats& formats);
    // Installs the mouse callbacks on the window, when there is one.
    void setCursorCallbacks(RawCursorEnterFn enter = rawCursorEnterCallback,
                            RawCursorPosFn pos = rawCursorPosCallback);
    // 1 or 2; 0 is ignored. Takes effect at the next window creation.
    void setScale(std::uint16_t scale);
    // Copies the renderers' pictures into the mosaic (not while hidden).
    void updateMosaic();
    // Shows the mosaic in the window (not while hidden).
    void drawWindow();
    // Fills the mosaic with opaque black.
    void clearMosaic();
    // Destroys the window and forgets the mosaic (the device was closed).
    void closeWindow();
    // Creates the window for a mosaic of width x height image pixels.
    bool createWin(std::uint16_t width, std::uint16_t height);
    // Shows a window that the user closed, with the current mosaic.
    void showWindow();
    // The window's close button: hide instead of closing.
    void closedByUser();

    bool hasWindow() const { return window != nullptr; }
    bool isHidden() const { return hidden; }
    std::uint8_t planeCount() const { return count; }
    std::uint16_t mosaicWidth() const { return mosaicW; }    // image pixels
    std::uint16_t mosaicHeight() const { return mosaicH; }
    std::uint16_t windowWidth() const { return windowW; }    // window pixels
    std::uint16_t windowHeight() const { return windowH; }
    // windowWidth x windowHeight RGBA words, rows top first.
    const std::vector<std::uint32_t>& mosaic() const { return pixels; }

private:
    // Destroys the window (the mouse is no longer in it) and empties sizes
    // and mosaic.
    void destroyWindow();

    std::array<std::shared_ptr<DrawImage>, 4> raws;  // renderers [2]..[5]
    std::shared_ptr<RawWindowSystem> system;
    std::array<ImageFormat, 4> present{};            // RAW planes delivered, slot order
    std::array<std::uint8_t, 4> presentSlot{};       // their RAW index 0..3
    std::uint8_t count = 0;
    std::uint16_t mosaicW = 0, mosaicH = 0;
    std::uint16_t scale = 1;
    std::uint16_t windowW = 0, windowH = 0;
    std::vector<std::uint32_t> pixels;
    GLFWwindow* window = nullptr;
    bool hidden = false;
};

}  // namespace qor
