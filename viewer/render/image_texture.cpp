// Texture upload of the image windows and the colour bar.
#include "render/image_texture.h"

#include "render/draw_image.h"

#include <GL/gl.h>
#include <imgui.h>

#include <cstdint>
#include <mutex>

namespace qor {

void showRgbaTexture(unsigned int texture, const std::vector<std::uint32_t>& rgba, int width, int height) {
    if (uploadRgbaTexture(texture, rgba, width, height)) {
        showTexture(texture, width, height);
    }
}

bool uploadRgbaTexture(unsigned int texture, const std::vector<std::uint32_t>& rgba, int width, int height) {
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        return false;  // the picture is not (yet) sized for this window
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

void showTexture(unsigned int texture, int width, int height) {
    ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture)),
                 ImVec2(static_cast<float>(width), static_cast<float>(height)), ImVec2(0.0f, 0.0f), ImVec2(1.0f, 1.0f),
                 ImVec4(1.0f, 1.0f, 1.0f, 1.0f), ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
}

void drawImageTexture(DrawImage& renderer, unsigned int texture, const ImageFormat& windowFormat) {
    std::lock_guard lock(renderer.mutex());
    showRgbaTexture(texture, renderer.rgba(), windowFormat.width, windowFormat.height);
}

}  // namespace qor
