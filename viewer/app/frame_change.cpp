/*
 * Decides whether a Dear ImGui frame needs drawing by hashing its draw data into one 64-bit value
 * and comparing that, with the texture upload count, against the last frame reported as changed.
 * hashDrawData feeds each field through mix in a fixed order, so counts, order and contents all
 * change the result.
 */
#include "app/frame_change.h"

#include <imgui.h>

#include <functional>
#include <string_view>

namespace qor::viewer {

namespace {

template <typename T>
std::uint64_t hashBytes(const T* data, int count) {
    // Hashes the raw bytes of count objects; count is an ImVector size, and 0 gives an empty view.
    const std::string_view bytes(reinterpret_cast<const char*>(data), sizeof(T) * static_cast<std::size_t>(count));
    return std::hash<std::string_view>{}(bytes);
}

void mix(std::uint64_t& seed, std::uint64_t value) {
    // The golden-ratio constant and shifts spread each value over seed, as the common hash_combine
    // does.
    seed ^= value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2);
}

std::uint64_t hashDrawData(const ImDrawData& data) {
    std::uint64_t h = static_cast<std::uint64_t>(data.CmdListsCount);
    mix(h, hashBytes(&data.DisplayPos, 1));
    mix(h, hashBytes(&data.DisplaySize, 1));
    mix(h, hashBytes(&data.FramebufferScale, 1));
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        mix(h, hashBytes(list.VtxBuffer.Data, list.VtxBuffer.Size));
        mix(h, hashBytes(list.IdxBuffer.Data, list.IdxBuffer.Size));
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            mix(h, hashBytes(&cmd.ClipRect, 1));
            // Texture and callback pointers are hashed by address, so swapping in another texture
            // counts as a change.
            mix(h, reinterpret_cast<std::uintptr_t>(cmd.TextureId));
            mix(h, cmd.VtxOffset);
            mix(h, cmd.IdxOffset);
            mix(h, cmd.ElemCount);
            mix(h, reinterpret_cast<std::uintptr_t>(cmd.UserCallback));
        }
    }
    return h;
}

}  // namespace

bool FrameChange::differs(const ImDrawData& data, std::uint64_t textureUploads) {
    const std::uint64_t h = hashDrawData(data);
    // The stored state changes only when true is returned, so frames are always compared with the
    // one last drawn.
    if (valid && h == shownHash && textureUploads == shownUploads) {
        return false;
    }
    valid = true;
    shownHash = h;
    shownUploads = textureUploads;
    return true;
}

}  // namespace qor::viewer
