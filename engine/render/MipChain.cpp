/*
 * Shrinks a one-byte-per-texel image by averaging 2 x 2 blocks, updating the caller's size so that
 * calls can be chained.
 */
#include "engine/render/MipChain.h"

#include <algorithm>

namespace engine::detail {

void HalveLevel(const std::vector<uint8_t>& in, int& width, int& height,
                std::vector<uint8_t>& out) {
    const int w = std::max(width / 2, 1), h = std::max(height / 2, 1);
    // Resized before `in` is read, so the two must be different vectors.
    out.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const uint8_t* row0 = &in[size_t(std::min(2 * y, height - 1)) * size_t(width)];
        const uint8_t* row1 = &in[size_t(std::min(2 * y + 1, height - 1)) * size_t(width)];
        uint8_t* target = &out[size_t(y) * size_t(w)];
        for (int x = 0; x < w; ++x) {
            const int x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
            // Adding 2 before the division rounds: 1, 2, 2, 2 give 2, not 1.
            target[x] = uint8_t((row0[x0] + row0[x1] + row1[x0] + row1[x1] + 2) / 4);
        }
    }
    width = w;
    height = h;
}

}  // namespace engine::detail
