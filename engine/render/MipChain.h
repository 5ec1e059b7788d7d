// Mipmap levels made on the CPU for one-byte-per-texel images (the font atlas): the software
// GL driver's glGenerateMipmap compiles and runs a blit pipeline for every level, about a
// tenth of a second at start-up for the atlas, while a box filter here takes a few
// milliseconds.
#pragma once

#include <cstdint>
#include <vector>

namespace engine::detail {

/// The level below a `width` x `height` image: half its size each way, rounded down as GL
/// sizes levels (so an odd last row or column is left out) but at least 1, each texel the
/// rounded mean of the 2 x 2 texels above it (a side of 1 uses its one texel twice). `out`
/// is resized; `width`/`height` become the new level's size.
void HalveLevel(const std::vector<uint8_t>& in, int& width, int& height, std::vector<uint8_t>& out);

}  // namespace engine::detail
