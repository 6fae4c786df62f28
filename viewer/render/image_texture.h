// GL side of the image windows: upload an RGBA picture into a texture and
// show it as a Dear ImGui image. Needs the main window's GL context; the
// logic of the viewer never calls these.
#pragma once

#include <sorrel/types.h>

#include <cstdint>
#include <vector>

namespace qor {

class DrawImage;

// Uploads `rgba` (width x height words, bytes R, G, B, A, rows packed) into
// `texture` with linear filtering and shows it as an ImGui image of
// width x height pixels. Nothing is shown when `rgba` holds fewer words.
void showRgbaTexture(unsigned int texture, const std::vector<std::uint32_t>& rgba, int width, int height);

// The two halves of showRgbaTexture, for a picture that changes seldom (the
// colour bar): upload it once after a change (false, and nothing uploaded,
// when `rgba` holds fewer than width x height words), show it every frame.
bool uploadRgbaTexture(unsigned int texture, const std::vector<std::uint32_t>& rgba, int width, int height);
void showTexture(unsigned int texture, int width, int height);

// An image window of kind Depth or IR: the renderer's picture at the size of
// the window's format (already doubled in Double size), uploaded and shown
// under the renderer's mutex.
void drawImageTexture(DrawImage& renderer, unsigned int texture, const ImageFormat& windowFormat);

}  // namespace qor
