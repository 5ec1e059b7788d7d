// An image that materials and UI images draw with: 8-bit RGBA pixels, rows from the bottom
// up (the GL convention). Textures are engine objects owned by the world's ResourceStore,
// like meshes; Version() grows on every change so the renderer re-uploads only then.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class Texture final : public Object {
public:
    explicit Texture(std::string name = "Texture") : Object(std::move(name)) {}

    int Width() const { return _width; }
    int Height() const { return _height; }
    /// Width * height * 4 bytes, bottom row first.
    const std::vector<uint8_t>& Pixels() const { return _pixels; }

    /// Refused (false, nothing changed) unless `rgba` holds width * height * 4 bytes.
    bool SetPixels(int width, int height, std::vector<uint8_t> rgba);
    /// Reads a PNG (or another format stb_image knows). Throws std::runtime_error naming the
    /// file and the reason; the texture is unchanged then.
    void Load(const std::filesystem::path& file);

    /// Sampling: smooth (linear) or blocky (nearest).
    bool smooth = true;
    /// Texture coordinates outside 0..1 repeat the image instead of clamping to its edge.
    bool repeat = false;

    uint64_t Version() const { return _version; }

private:
    int _width = 0;
    int _height = 0;
    std::vector<uint8_t> _pixels;
    uint64_t _version = 1;
};

}  // namespace engine
