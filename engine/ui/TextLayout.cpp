/*
 * Turns UTF-8 text into positioned glyph quads, keeping nothing between calls. Build decodes the
 * text, splits it at '\n', has Wrap break each paragraph if a width applies, drops lines that do
 * not fit, then places glyphs from a first baseline chosen by the alignment. Line widths stay in
 * the font's bake pixels until placement, where fontSize / BAKE_SIZE scales them.
 */
#include "engine/ui/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Each pass consumes at least one byte and adds one code point, so the loop ends on any input and
// the reserved size is enough.
std::u32string TextLayout::Decode(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        unsigned char lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte's high bits give the sequence length; 0 marks a byte that cannot start
        // one, such as a stray continuation byte.
        int length = lead < 0x80           ? 1
                     : (lead >> 5) == 0x6  ? 2
                     : (lead >> 4) == 0xE  ? 3
                     : (lead >> 3) == 0x1E ? 4
                                           : 0;
        if (length == 0 || i + size_t(length) > utf8.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the lead's payload bits. For E2 82 AC it leaves 0x2, and the loop builds
        // 0x82, then 0x20AC.
        char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            unsigned char next = static_cast<unsigned char>(utf8[i + size_t(k)]);
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (next & 0x3F);
        }
        // Smallest code point that needs each length, used to reject overlong forms: C0 AF decodes
        // to 0x2F, below 0x80, and ends up as two U+FFFD.
        static const char32_t MIN_FOR_LENGTH[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!valid || cp < MIN_FOR_LENGTH[length] || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;  // resynchronise on the next byte
            continue;
        }
        out.push_back(cp);
        i += size_t(length);
    }
    return out;
}

namespace {

struct Line {
    std::u32string text;
    float width = 0.0f;  // bake pixels
};

float Advance(const Font& font, char32_t c) {
    return font.Find(c).advance;
}

float WidthOf(const Font& font, std::u32string_view text) {
    float w = 0.0f;
    for (char32_t c : text)
        w += Advance(font, c);
    return w;
}

// Breaks one paragraph into lines of at most `maxWidth` bake pixels: at spaces where
// possible, inside a word only when the word alone is too wide.
void Wrap(const Font& font, const std::u32string& paragraph, float maxWidth,
          std::vector<Line>& lines) {
    Line line;
    size_t i = 0;
    while (i < paragraph.size()) {
        size_t wordEnd = paragraph.find(U' ', i);
        if (wordEnd == std::u32string::npos) wordEnd = paragraph.size();
        std::u32string_view word(paragraph.data() + i, wordEnd - i);
        float space = line.text.empty() ? 0.0f : Advance(font, U' ');
        float wordWidth = WidthOf(font, word);
        // The space before the word is dropped at a break, so the next line does not start with
        // it.
        if (!line.text.empty() && line.width + space + wordWidth > maxWidth) {
            lines.push_back(std::move(line));
            line = Line{};
            space = 0.0f;
        }
        // Each piece takes at least one character, so even a tiny width makes progress. The last
        // piece stays in `line`, and following words may join it.
        if (line.text.empty() && wordWidth > maxWidth) {
            for (char32_t c : word) {
                float a = Advance(font, c);
                if (!line.text.empty() && line.width + a > maxWidth) {
                    lines.push_back(std::move(line));
                    line = Line{};
                }
                line.text.push_back(c);
                line.width += a;
            }
        } else {
            // An empty word between two spaces still adds its space, so runs inside a line are
            // kept while leading spaces vanish.
            if (space > 0.0f) line.text.push_back(U' ');
            line.text.append(word);
            line.width += space + wordWidth;
        }
        i = wordEnd + 1;
    }
    // Pushed even when empty, so a blank paragraph keeps its line.
    lines.push_back(std::move(line));
}

}  // namespace

std::vector<GlyphQuad> TextLayout::Build(const Font& font, std::string_view utf8, const Rect& rect,
                                         const TextLayoutSettings& settings) {
    std::vector<GlyphQuad> quads;
    // The negated comparison also turns away NaN.
    if (!(settings.fontSize > 0.0f) || !std::isfinite(settings.fontSize)) return quads;
    const float scale = settings.fontSize / Font::BAKE_SIZE;
    const float lineHeight = (font.Ascent() - font.Descent() + font.LineGap()) * scale *
                             (std::isfinite(settings.lineSpacing) ? settings.lineSpacing : 1.0f);
    const float glyphHeight = (font.Ascent() - font.Descent()) * scale;

    std::vector<Line> lines;
    std::u32string text = Decode(utf8);
    size_t start = 0;
    // `<=` gives an empty last line to text that is empty or ends in '\n'.
    while (start <= text.size()) {
        size_t end = text.find(U'\n', start);
        if (end == std::u32string::npos) end = text.size();
        std::u32string paragraph = text.substr(start, end - start);
        // The rectangle's width is divided by the scale because Wrap measures in bake pixels.
        if (settings.wrap && rect.size.x > 0.0f)
            Wrap(font, paragraph, rect.size.x / scale, lines);
        else
            lines.push_back({paragraph, WidthOf(font, paragraph)});
        start = end + 1;
    }

    // With glyph height 32, line step 40 and rectangle height 112, 1 + 80 / 40 = 3 lines fit. The
    // small tolerances keep rounding from dropping a line that fits exactly.
    if (settings.clip) {
        // Whole lines only: the first line needs the glyph height, each further one a line step.
        size_t fit = rect.size.y + 1e-4f < glyphHeight
                         ? 0
                         : 1 + size_t(std::max(0.0f, (rect.size.y - glyphHeight) /
                                                         std::max(lineHeight, 1e-6f)) +
                                      1e-4f);
        if (lines.size() > fit) lines.resize(fit);
    }
    if (lines.empty()) return quads;

    const int column = int(settings.alignment) % 3;  // 0 left, 1 centre, 2 right
    const int row = int(settings.alignment) / 3;     // 0 upper, 1 middle, 2 lower
    // The last line adds only its glyph height, not a full line step.
    const float blockHeight = glyphHeight + lineHeight * float(lines.size() - 1);
    const float top = rect.position.y + rect.size.y;
    float firstBaseline = 0.0f;
    switch (row) {
        case 0:
            firstBaseline = top - font.Ascent() * scale;
            break;
        // The block's top is half the spare height below the rectangle's: height 100 and block 40
        // leave 30 above and below.
        case 1:
            firstBaseline =
                rect.position.y + (rect.size.y + blockHeight) * 0.5f - font.Ascent() * scale;
            break;
        default:
            firstBaseline = rect.position.y + blockHeight - font.Ascent() * scale;
            break;
    }

    const Vector2 clipMin = rect.Min(), clipMax = rect.Max();
    for (size_t l = 0; l < lines.size(); ++l) {
        const Line& line = lines[l];
        float width = line.width * scale;
        float x = column == 0   ? rect.position.x
                  : column == 1 ? rect.position.x + (rect.size.x - width) * 0.5f
                                : rect.position.x + rect.size.x - width;
        float baseline = firstBaseline - lineHeight * float(l);
        for (char32_t c : line.text) {
            const Font::Glyph& g = font.Find(c);
            GlyphQuad q{{x + g.min.x * scale, baseline + g.min.y * scale},
                        {x + g.max.x * scale, baseline + g.max.y * scale},
                        g.uvMin,
                        g.uvMax};
            // The pen moves on before the skips below, so spaces and fully clipped glyphs still
            // take up their width.
            x += g.advance * scale;
            if (q.max.x <= q.min.x || q.max.y <= q.min.y) continue;  // a space
            if (settings.clip) {
                Vector2 lo = glm::max(q.min, clipMin), hi = glm::min(q.max, clipMax);
                if (hi.x <= lo.x || hi.y <= lo.y) continue;
                Vector2 span = q.max - q.min, uvSpan = q.uvMax - q.uvMin;
                // Texture coordinates are cut in the same proportion as the quad: a glyph from x
                // 10 to 20 clipped at 15 keeps half its u span. The division is defined because
                // quads without area were skipped above.
                Vector2 uvLo = q.uvMin + (lo - q.min) / span * uvSpan;
                Vector2 uvHi = q.uvMin + (hi - q.min) / span * uvSpan;
                q = GlyphQuad{lo, hi, uvLo, uvHi};
            }
            quads.push_back(q);
        }
    }
    return quads;
}

}  // namespace engine
