#include "engine/render/FrameCapture.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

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
    // Temporary name, then rename: a failed write never leaves half a picture under the name.
    std::filesystem::path temporary = file;
    temporary += ".partial";
    if (!stbi_write_png(temporary.string().c_str(), _width, _height, 4, topDown.data(), int(row)))
        throw std::runtime_error(file.string() + ": cannot write the PNG file");
    std::error_code error;
    std::filesystem::rename(temporary, file, error);
    if (error) {
        std::string reason = error.message();
        std::filesystem::remove(temporary, error);
        throw std::runtime_error(file.string() + ": cannot write the PNG file (" + reason + ")");
    }
}

}  // namespace engine
