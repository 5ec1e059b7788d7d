// Lays out UTF-8 text with a Font into glyph quads: lines broken at '\n' and, when wrapping,
// at spaces to fit a width; aligned in a rectangle; optionally clipped to it (quads cut at
// its edges, their texture coordinates with them). No window or GL is involved, so UI code
// and tests can ask where text goes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/Font.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextAlignment.h"

namespace engine {

struct GlyphQuad {
    Vector2 min, max;      // in the rectangle's coordinates, y up
    Vector2 uvMin, uvMax;  // atlas coordinates of min and max
};

struct TextLayoutSettings {
    float fontSize = 32.0f;  // line height (ascent to descent), in the rectangle's units
    TextAlignment alignment = TextAlignment::UpperLeft;
    bool wrap = true;
    float lineSpacing = 1.0f;
    /// Keep everything inside the rectangle: lines that do not fit its height are dropped and
    /// glyphs are cut at its edges. Off for labels that are aligned around a point.
    bool clip = true;
};

class TextLayout {
public:
    static std::vector<GlyphQuad> Build(const Font& font, std::string_view utf8, const Rect& rect,
                                        const TextLayoutSettings& settings);
    /// Code points of UTF-8 text; a malformed sequence gives U+FFFD and decoding goes on.
    static std::u32string Decode(std::string_view utf8);
};

}  // namespace engine
