/*
 * Fills a texture from memory or from an image file; both ways end in SetPixels, which replaces
 * the pixels and raises the version.
 */
#include "engine/mesh/Texture.h"

#include <stb_image.h>

#include <cstring>
#include <stdexcept>

namespace engine {

bool Texture::SetPixels(int width, int height, std::vector<uint8_t> rgba) {
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4)
        return false;
    _width = width;
    _height = height;
    _pixels = std::move(rgba);
    ++_version;
    return true;
}

void Texture::Load(const std::filesystem::path& file) {
    int width = 0, height = 0, channels = 0;
    // stb_image gives the top row first, so flipping yields the bottom-up rows kept here. The flag
    // is global to the library and is therefore set before each load.
    stbi_set_flip_vertically_on_load(1);
    stbi_uc* data = stbi_load(file.string().c_str(), &width, &height, &channels, 4);
    if (!data) {
        const char* reason = stbi_failure_reason();
        throw std::runtime_error(file.string() + ": cannot read the image (" +
                                 (reason ? reason : "unknown") + ")");
    }
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    std::memcpy(pixels.data(), data, pixels.size());
    stbi_image_free(data);
    SetPixels(width, height, std::move(pixels));
}

}  // namespace engine
