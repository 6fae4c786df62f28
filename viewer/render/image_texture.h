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

// Every upload through this file so far (main thread): a frame that shows
// the same textures as the last one looks different when this grew.
std::uint64_t textureUploadCount();

// The texture of one image window of kind Depth or IR, fed from a renderer
// whose picture the drawing stage rewrites on its own thread.
//
// The texture's storage is allocated once per picture size; after that a
// new picture only replaces its texels. The picture comes through the
// renderer's latest-picture hand-off (DrawImage::takePicture), which holds
// the renderer's mutex only to exchange two buffers, and only when there is
// a new picture; the upload runs on the picture taken, so the drawing stage
// never waits for the GL. Main thread only, with the window's GL context
// current.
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
    static constexpr std::uint64_t kNoVersion = ~std::uint64_t{0};

    // Takes the renderer's picture when it is newer than the one held
    // (`fresh`); false when the picture held is smaller than width x height.
    bool take(DrawImage& renderer, int width, int height, bool& fresh);
    void upload(unsigned int texture, int width, int height);

    std::vector<std::uint32_t> picture;   // the last picture taken, rows of width words
    const DrawImage* source = nullptr;    // whose picture `picture` is
    std::uint64_t version = kNoVersion;   // its pictureVersion()
    unsigned int storageTexture = 0;      // the texture whose storage is allocated ...
    int storageWidth = 0;                 // ... at this size (pixels)
    int storageHeight = 0;
    bool uploaded = false;                // the texture shows `picture`
    std::uint64_t uploadCount = 0;
};

}  // namespace qor
