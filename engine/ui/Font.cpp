/*
 * Bakes a font file into an atlas and a glyph table, then answers lookups from that table. Load
 * checks the file, chooses the code points, packs their bitmaps, and converts the packer's boxes
 * and the font's metrics to bake pixels with y up. Failures throw before a Font is handed out, so
 * a caller never sees a half-filled one.
 */
#include "engine/ui/Font.h"

#include <stb_truetype.h>

#include <stdexcept>
#include <string>

#include "engine/core/Files.h"

namespace engine {

namespace {
constexpr int ATLAS_WIDTH = 2048;
constexpr int ATLAS_HEIGHT = 1024;
// Glyphs are rendered at twice the resolution each way and filtered, which keeps them
// smooth when they are scaled and placed between pixels.
constexpr unsigned int OVERSAMPLING = 2;
// Room between glyphs, so the smaller mipmap levels do not mix neighbours.
constexpr int PADDING = 4;
const int EXTRA_CODE_POINTS[] = {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026,
                                 0x20AC, 0x2190, 0x2191, 0x2192, 0x2193, 0x2713, 0xFFFD};
}  // namespace

std::unique_ptr<Font> Font::Load(const std::filesystem::path& file) {
    std::string bytes;
    if (std::string problem = ReadWholeFile(file, bytes); !problem.empty())
        throw std::runtime_error(file.string() + ": " + problem);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    stbtt_fontinfo info;
    // The length is tested first, because stb reads the header without being told how long the
    // buffer is.
    if (bytes.size() < 12 || stbtt_GetNumberOfFonts(data) < 1 ||
        !stbtt_InitFont(&info, data, stbtt_GetFontOffsetForIndex(data, 0)))
        throw std::runtime_error(file.string() + ": not a TrueType font");

    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<Font> font(new Font());
    font->_atlasWidth = ATLAS_WIDTH;
    font->_atlasHeight = ATLAS_HEIGHT;
    font->_atlas.assign(size_t(ATLAS_WIDTH) * ATLAS_HEIGHT, 0);

    std::vector<int> codePoints;
    for (int c = 32; c < 127; ++c)
        codePoints.push_back(c);
    for (int c = 160; c < 256; ++c)
        codePoints.push_back(c);
    // Extras that the font lacks are left out of the table, so Find answers '?' for them.
    for (int c : EXTRA_CODE_POINTS)
        if (stbtt_FindGlyphIndex(&info, c) != 0) codePoints.push_back(c);
    std::vector<stbtt_packedchar> packed(codePoints.size());
    // The range keeps raw pointers into codePoints and packed, so neither vector may grow until
    // packing is done.
    stbtt_pack_range range{};
    range.font_size = BAKE_SIZE;
    range.array_of_unicode_codepoints = codePoints.data();
    range.num_chars = int(codePoints.size());
    range.chardata_for_range = packed.data();

    stbtt_pack_context pack;
    if (!stbtt_PackBegin(&pack, font->_atlas.data(), ATLAS_WIDTH, ATLAS_HEIGHT, 0, PADDING,
                         nullptr))
        throw std::runtime_error(file.string() + ": cannot start packing the font atlas");
    stbtt_PackSetOversampling(&pack, OVERSAMPLING, OVERSAMPLING);
    int ok = stbtt_PackFontRanges(&pack, data, 0, &range, 1);
    // Ends the packing before the result is tested, so its working memory is freed on failure too.
    stbtt_PackEnd(&pack);
    if (!ok) throw std::runtime_error(file.string() + ": the glyphs do not fit the font atlas");

    for (size_t i = 0; i < codePoints.size(); ++i) {
        const stbtt_packedchar& p = packed[i];
        Glyph g;
        // stb's offsets grow downward from the baseline; ours grow upward.
        g.min = {p.xoff, -p.yoff2};
        g.max = {p.xoff2, -p.yoff};
        // Atlas rows count downward, so the quad's bottom takes the larger row: a box over rows 10
        // to 40 gets uvMin.y = 40/1024.
        g.uvMin = {float(p.x0) / ATLAS_WIDTH, float(p.y1) / ATLAS_HEIGHT};
        g.uvMax = {float(p.x1) / ATLAS_WIDTH, float(p.y0) / ATLAS_HEIGHT};
        g.advance = p.xadvance;
        font->_glyphs[char32_t(codePoints[i])] = g;
    }
    // '?' is 63, inside the first range, so at() finds it.
    font->_fallback = font->_glyphs.at(U'?');

    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    // This scale makes ascent minus descent equal BAKE_SIZE, and the metrics below share it.
    float scale = stbtt_ScaleForPixelHeight(&info, BAKE_SIZE);
    font->_ascent = float(ascent) * scale;
    font->_descent = float(descent) * scale;
    font->_lineGap = float(lineGap) * scale;
    return font;
}

const Font::Glyph& Font::Find(char32_t codePoint) const {
    auto it = _glyphs.find(codePoint);
    return it == _glyphs.end() ? _fallback : it->second;
}

}  // namespace engine
