// The RAW window as the viewer's logic uses it. The windowed program puts
// the GLFW window of DisplayRaw behind it (and makes the main window's GL
// context current again after every call); logic tests run without one.
#pragma once

#include <sorrel/types.h>

#include <cstdint>

namespace qor::viewer {

class RawWindowPort {
public:
    virtual ~RawWindowPort() = default;
    // 1 or 2; takes effect when the window is next created.
    virtual void setScale(std::uint16_t scale) = 0;
    // The device's six formats: re-creates the window for the RAW planes.
    virtual void setFormats(const ImageFormats& formats) = 0;
    // Copies the RAW renderers' pictures into the window and shows them.
    virtual void refresh() = 0;
    // Shows an empty (black) mosaic.
    virtual void clear() = 0;
    // Destroys the window (device closed).
    virtual void close() = 0;
    // The window exists but the user closed it (its title-bar button only
    // hides it).
    virtual bool hidden() const = 0;
    // Shows a window the user closed again, with the current pictures.
    virtual void show() = 0;
};

}  // namespace qor::viewer
