// Texture upload of the image windows and the colour bar.
#include "render/image_texture.h"

#include "render/draw_image.h"

#include <GL/gl.h>
#include <imgui.h>

#include <cstdint>
#include <mutex>

namespace qor {

namespace {

bool fits(const std::vector<std::uint32_t>& rgba, int width, int height) {
    return width > 0 && height > 0 &&
           rgba.size() >= static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

void setTextureParameters() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Row length 0 means rows are packed at the given width. The 4-byte alignment matches the
    // 4-byte RGBA pixels, so no row padding is assumed.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// Counts every upload in this file, through uploadRgbaTexture and ImageTexture alike;
// textureUploadCount reports it.
std::uint64_t uploadsSoFar = 0;

}  // namespace

std::uint64_t textureUploadCount() { return uploadsSoFar; }

bool uploadRgbaTexture(unsigned int texture, const std::vector<std::uint32_t>& rgba, int width, int height) {
    if (!fits(rgba, width, height)) {
        return false;  // the picture is not (yet) sized for this window
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    setTextureParameters();
    // Each call reallocates the texture storage at the given size and fills it from rgba.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    ++uploadsSoFar;
    return true;
}

void showTexture(unsigned int texture, int width, int height) {
    // UVs (0, 0) to (1, 1) map the whole texture onto the given size, with a white tint that
    // leaves the colours unchanged and a transparent border.
    ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture)),
                 ImVec2(static_cast<float>(width), static_cast<float>(height)), ImVec2(0.0f, 0.0f), ImVec2(1.0f, 1.0f),
                 ImVec4(1.0f, 1.0f, 1.0f, 1.0f), ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
}

void ImageTexture::show(unsigned int texture, DrawImage& renderer, const ImageFormat& windowFormat) {
    if (update(texture, renderer, windowFormat)) {
        showTexture(texture, static_cast<int>(windowFormat.width), static_cast<int>(windowFormat.height));
    }
}

bool ImageTexture::update(unsigned int texture, DrawImage& renderer, const ImageFormat& windowFormat) {
    const int width = static_cast<int>(windowFormat.width);
    const int height = static_cast<int>(windowFormat.height);
    bool fresh = false;
    if (!take(renderer, width, height, fresh)) {
        return false;
    }
    // Uploads when a new picture arrived, when nothing was uploaded yet, or when the target
    // texture or size changed; otherwise the texture from before is shown again.
    if (fresh || !uploaded || storageTexture != texture || storageWidth != width || storageHeight != height) {
        upload(texture, width, height);
    }
    return true;
}

bool ImageTexture::take(DrawImage& renderer, int width, int height, bool& fresh) {
    if (source != &renderer) {
        source = &renderer;
        // A different renderer starts from kNoVersion, so the version held from the previous
        // renderer is not passed to the new one.
        version = kNoVersion;
    }
    fresh = renderer.takePicture(picture, version);
    // A picture that does not yet hold width x height samples makes update and show do nothing for
    // this frame.
    return fits(picture, width, height);
}

void ImageTexture::upload(unsigned int texture, int width, int height) {
    glBindTexture(GL_TEXTURE_2D, texture);
    setTextureParameters();
    // Storage is allocated with a null pointer only when the texture or size changed; each upload
    // then overwrites it in place with glTexSubImage2D.
    if (storageTexture != texture || storageWidth != width || storageHeight != height) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        storageTexture = texture;
        storageWidth = width;
        storageHeight = height;
    }
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    uploaded = true;
    ++uploadCount;
    ++uploadsSoFar;
}

}  // namespace qor
