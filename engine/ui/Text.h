// A UI text label: UTF-8 text in the DejaVu Sans font at a size in canvas units, a colour
// and an alignment inside its rectangle. Lines wrap at spaces to the rectangle's width
// (a word wider than the rectangle is broken), lines that do not fit its height are left
// out, and what is drawn never leaves the rectangle. '\n' starts a new line. Characters
// the font has no glyph for show as '?'.
#pragma once

#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/TextAlignment.h"

namespace engine {

class Text final : public Graphic {
public:
    Text() { raycastTarget = false; }

    /// UTF-8.
    std::string text;
    /// Line height in canvas units (ascent to descent).
    float fontSize = 32.0f;
    /// Where the lines sit in the rectangle.
    TextAlignment alignment = TextAlignment::UpperLeft;
    /// Wrap long lines at the rectangle's width.
    bool wrap = true;
    /// Multiplies the font's line distance.
    float lineSpacing = 1.0f;

    static void Describe(TypeBuilder<Text>& type);
};

}  // namespace engine
