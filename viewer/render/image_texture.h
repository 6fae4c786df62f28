// GL side of the image windows: upload an RGBA picture into a texture and
// show it as a Dear ImGui image. Needs the main window's GL context; the
// logic of the viewer never calls these.
#pragma once

#include <sorrel/types.h>

#include <cstdint>
#include <vector>

namespace qor {

class DrawImage;

// For a picture that changes seldom (the colour bar): upload it once after
// a change (false, and nothing uploaded, when `rgba` holds fewer than
// width x height words, rows packed, bytes R, G, B, A), show it every frame.
bool uploadRgbaTexture(unsigned int texture, const std::vector<std::uint32_t>& rgba, int width, int height);
void showTexture(unsigned int texture, int width, int height);

// The texture of one image window of kind Depth or IR, fed from a renderer
// whose picture the drawing stage rewrites on its own thread.
//
// The texture's storage is allocated once per picture size; after that a
// new picture only replaces its texels. The renderer's mutex is held only
// while the finished picture is copied out (and only when it changed since
// the last copy); the upload runs on the copy, so the drawing stage never
// waits for the GL. Main thread only, with the window's GL context current.
class ImageTexture {
public:
    // Shows `renderer`'s picture at the size of the window's format
    // (already doubled in Double size) in `texture`, uploading it first when
    // it is new. Nothing is shown while the picture is smaller than that.
    void show(unsigned int texture, DrawImage& renderer, const ImageFormat& windowFormat);
    // The upload half of show(): false when there is no picture to show.
    bool update(unsigned int texture, DrawImage& renderer, const ImageFormat& windowFormat);

    // How many pictures were uploaded (for measurements).
    std::uint64_t uploads() const { return uploadCount; }

private:
    // Copies the picture when it is not the one held; false when the
    // renderer has none of this size.
    bool take(DrawImage& renderer, int width, int height, bool& fresh);
    void upload(unsigned int texture, int width, int height);

    std::vector<std::uint32_t> picture;   // width x height words, the last picture taken
    const DrawImage* source = nullptr;    // whose picture `picture` is
    std::uint64_t version = 0;            // its pictureVersion()
    bool held = false;                    // `picture` holds a picture of `source`
    unsigned int storageTexture = 0;      // the texture whose storage is allocated ...
    int storageWidth = 0;                 // ... at this size (pixels)
    int storageHeight = 0;
    bool uploaded = false;                // the texture shows `picture`
    std::uint64_t uploadCount = 0;
};

}  // namespace qor
