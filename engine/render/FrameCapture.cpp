#include "engine/render/FrameCapture.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "engine/core/Files.h"

namespace engine {

bool Pixel::Near(const Pixel& o, int tolerance) const {
    return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance &&
           std::abs(b - o.b) <= tolerance && std::abs(a - o.a) <= tolerance;
}

FrameCapture::FrameCapture(int width, int height, std::vector<uint8_t> rgbaBottomUp)
    : _width(width), _height(height), _rgba(std::move(rgbaBottomUp)) {}

Pixel FrameCapture::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return {};
    const uint8_t* p = &_rgba[(size_t(y) * size_t(_width) + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void FrameCapture::WritePng(const std::filesystem::path& file) const {
    if (_width <= 0 || _height <= 0)
        throw std::runtime_error(file.string() + ": no frame to write");
    std::vector<uint8_t> topDown(_rgba.size());
    size_t row = size_t(_width) * 4;
    for (int y = 0; y < _height; ++y)
        std::copy_n(&_rgba[size_t(_height - 1 - y) * row], row, &topDown[size_t(y) * row]);
    // Encoded in memory, then written whole: only a regular file is replaced, every write
    // error is seen, and a failed write never leaves half a picture under the name.
    std::string png;
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
    };
    // One filter for every row: trying all five per row doubles the encoding time (80 ms for a
    // 540 x 960 frame) for files about 1 % smaller.
    stbi_write_force_png_filter = 4;
    if (!stbi_write_png_to_func(append, &png, _width, _height, 4, topDown.data(), int(row)))
        throw std::runtime_error(file.string() + ": cannot write the PNG file (cannot encode it)");
    if (std::string problem = ReplaceFile(file, png); !problem.empty())
        throw std::runtime_error(file.string() + ": cannot write the PNG file (" + problem + ")");
}

}  // namespace engine
