// A TrueType font baked once into a one-byte coverage atlas (stb_truetype's packer), for
// UI texts and 3D labels at any size: glyphs are baked at BAKE_SIZE pixels and scaled, the
// renderer smoothing them with mipmaps; they are packed oversampled for quality. Covers printable
// ASCII, Latin-1 and a few common symbols (dashes, quotes, bullet, ellipsis, euro, arrows, check
// mark).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

class Font {
public:
    static constexpr float BAKE_SIZE = 48.0f;

    /// One baked glyph, in bake pixels relative to the pen on the baseline, y up.
    struct Glyph {
        Vector2 min;    // bottom-left of the glyph's quad
        Vector2 max;    // top-right
        Vector2 uvMin;  // atlas coordinates of `min` (v counts atlas rows from the top)
        Vector2 uvMax;
        float advance;
    };

    /// Reads and bakes a font file. Throws std::runtime_error naming the file and the reason.
    static std::unique_ptr<Font> Load(const std::filesystem::path& file);

    /// The glyph of a code point, or the '?' glyph when the font has none for it.
    const Glyph& Find(char32_t codePoint) const;
    bool Has(char32_t codePoint) const { return _glyphs.count(codePoint) > 0; }

    /// Above the baseline, bake pixels (positive).
    float Ascent() const { return _ascent; }
    /// Below the baseline, bake pixels (negative).
    float Descent() const { return _descent; }
    float LineGap() const { return _lineGap; }

    int AtlasWidth() const { return _atlasWidth; }
    int AtlasHeight() const { return _atlasHeight; }
    /// One byte of coverage per texel, top row first.
    const std::vector<uint8_t>& Atlas() const { return _atlas; }

private:
    Font() = default;

    std::unordered_map<char32_t, Glyph> _glyphs;
    Glyph _fallback{};
    float _ascent = 0.0f, _descent = 0.0f, _lineGap = 0.0f;
    int _atlasWidth = 0, _atlasHeight = 0;
    std::vector<uint8_t> _atlas;
};

}  // namespace engine
