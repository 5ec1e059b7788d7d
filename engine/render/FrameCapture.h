// The pixels of a rendered frame, read back from the GPU: 8-bit RGBA, indexed from the
// bottom-left like the pointer and the UI. WritePng writes it top row first, as images are
// stored.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace engine {

struct Pixel {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Pixel&) const = default;
    /// Every channel within `tolerance` of the other's.
    bool Near(const Pixel& other, int tolerance) const;
};

class FrameCapture {
public:
    FrameCapture() = default;
    FrameCapture(int width, int height, std::vector<uint8_t> rgbaBottomUp);

    int Width() const { return _width; }
    int Height() const { return _height; }
    /// x from the left, y from the bottom; outside the picture gives a zero pixel.
    Pixel At(int x, int y) const;
    const std::vector<uint8_t>& Data() const { return _rgba; }

    /// Throws std::runtime_error naming the file when it cannot be written.
    void WritePng(const std::filesystem::path& file) const;

private:
    int _width = 0, _height = 0;
    std::vector<uint8_t> _rgba;
};

}  // namespace engine
