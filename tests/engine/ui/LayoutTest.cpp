// Rectangles, canvas scaling, fill limits and text layout: the UI's geometry without GL.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "engine/platform/AssetDirectory.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/UiSystem.h"
#include "support/WorldFixture.h"

namespace engine {
namespace {

// Where both anchors meet on an axis, size is the element's own extent. Where they differ, size is
// added to the span between them. For the margin case the span is 200 x 100, so a size of -20, -10
// gives 180 x 90. Half of that is taken off the anchor point at the centre, 110, 70, which puts
// the corner at 20, 25. The y axis points up: the top strip ends at 120 and starts at 90.
TEST(RectTransformTest, PlacesTheElementInItsParent) {
    struct Case {
        const char* name;
        Vector2 anchorMin, anchorMax, pivot, offset, size;
        Rect expected;
    };
    const Rect parent{{10, 20}, {200, 100}};
    const std::vector<Case> cases = {
        {"centred fixed size",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {40, 20},
         {{90, 60}, {40, 20}}},
        {"bottom-left corner with an offset",
         {0, 0},
         {0, 0},
         {0, 0},
         {5, 6},
         {40, 20},
         {{15, 26}, {40, 20}}},
        {"top-right corner, pivot top-right",
         {1, 1},
         {1, 1},
         {1, 1},
         {-5, -5},
         {40, 20},
         {{165, 95}, {40, 20}}},
        {"stretch fills", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, parent},
        {"stretch with a margin",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-20, -10},
         {{20, 25}, {180, 90}}},
        {"top strip", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 30}, {{10, 90}, {200, 30}}},
        {"left half", {0, 0}, {0.5f, 1}, {0, 0}, {0, 0}, {0, 0}, {{10, 20}, {100, 100}}},
    };
    for (const Case& c : cases) {
        RectTransform rt;
        rt.anchorMin = c.anchorMin;
        rt.anchorMax = c.anchorMax;
        rt.pivot = c.pivot;
        rt.offset = c.offset;
        rt.size = c.size;
        Rect r = rt.Compute(parent);
        EXPECT_NEAR(r.position.x, c.expected.position.x, 1e-4) << c.name;
        EXPECT_NEAR(r.position.y, c.expected.position.y, 1e-4) << c.name;
        EXPECT_NEAR(r.size.x, c.expected.size.x, 1e-4) << c.name;
        EXPECT_NEAR(r.size.y, c.expected.size.y, 1e-4) << c.name;
    }
}

// The factor is (width / 540)^(1 - match) times (height / 960)^match. At 1080 x 960 the ratios are
// 2 and 1, so match 0.5 gives the square root of 2. A match of 7 counts as 1, and a 0 x 0 screen
// counts as 1 x 1, so the factor stays above zero.
TEST(CanvasTest, ScaleFactorBlendsWidthAndHeightMatches) {
    struct Case {
        int width, height;
        float match, expected;
    };
    // Reference 540 x 960.
    for (const Case& c :
         {Case{540, 960, 0.5f, 1.0f}, Case{1080, 1920, 0.5f, 2.0f}, Case{1080, 960, 0.0f, 2.0f},
          Case{1080, 960, 1.0f, 1.0f}, Case{1080, 960, 0.5f, std::sqrt(2.0f)},
          Case{1080, 960, 7.0f, 1.0f}, Case{0, 0, 0.5f, 1.0f / std::sqrt(540.0f * 960.0f)}}) {
        Canvas canvas;
        canvas.matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas.ScaleFactor(c.width, c.height), c.expected, 1e-4)
            << c.width << "x" << c.height << " match " << c.match;
    }
}

TEST(ImageTest, FillAmountIsKeptWithinZeroAndOne) {
    struct Case {
        float set, expected;
    };
    // NaN compares false with both limits, so a plain clamp could let it through; it has to come
    // out as 0.
    for (const Case& c : {Case{0.25f, 0.25f}, Case{-0.5f, 0.0f}, Case{1.5f, 1.0f}, Case{0.0f, 0.0f},
                          Case{1.0f, 1.0f}, Case{std::numeric_limits<float>::quiet_NaN(), 0.0f},
                          Case{std::numeric_limits<float>::infinity(), 1.0f}}) {
        Image image;
        image.SetFillAmount(c.set);
        EXPECT_EQ(image.FillAmount(), c.expected) << c.set;
    }
    // Data files write the field directly; the value read back is limited all the same.
    Image image;
    // Writing through the reflected address bypasses SetFillAmount, so this passes only if
    // FillAmount itself limits what it returns.
    auto* field = TypeOf<Image>().FindField("fillAmount");
    ASSERT_NE(field, nullptr);
    *static_cast<float*>(field->address(image)) = 3.0f;
    EXPECT_EQ(image.FillAmount(), 1.0f);
}

TEST(TextLayoutTest, DecodesUtf8AndReplacesMalformedBytes) {
    struct Case {
        std::string utf8;
        std::u32string expected;
    };
    // Each byte that cannot be decoded becomes one U+FFFD, and decoding goes on with the next
    // byte. The last three cases are a sequence cut short, an overlong form of "/" and an encoded
    // surrogate, giving 2, 2 and 3 replacements. The "b" is a separate literal because a hex
    // escape would otherwise take it in as another digit.
    for (const Case& c : {Case{"Level 3", U"Level 3"}, Case{"Größe €", U"Größe €"}, Case{"✓", U"✓"},
                          Case{"a\xff"
                               "b",
                               U"a\uFFFDb"},
                          Case{"\xe2\x82", U"\uFFFD\uFFFD"}, Case{"\xc0\xaf", U"\uFFFD\uFFFD"},
                          Case{"\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"}}) {
        EXPECT_EQ(TextLayout::Decode(c.utf8), c.expected) << c.utf8;
    }
}

class TextLayoutFontTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Loaded once for the whole suite, and release() leaves this class as the owner, so
        // TearDownTestSuite must delete it. The tests share it and should only read it.
        font = Font::Load(AssetDirectory::Resolve("fonts/DejaVuSans.ttf")).release();
    }
    static void TearDownTestSuite() {
        delete font;
        font = nullptr;
    }

    // The smallest rectangle around the quads. The limits start inverted so that the first quad
    // replaces both; an empty list would leave a size of -2e9, so pass at least one quad when the
    // result matters.
    static Rect Bounds(const std::vector<GlyphQuad>& quads) {
        Vector2 lo(1e9f), hi(-1e9f);
        for (const GlyphQuad& q : quads) {
            lo = glm::min(lo, q.min);
            hi = glm::max(hi, q.max);
        }
        return {lo, hi - lo};
    }
    // Counts lines by the jumps between sorted quad bottoms. Letters such as "g" hang below their
    // neighbours, so only a gap above 0.6 of the font size starts a new line: more than 12 units
    // at size 20. Sorting makes the order of the quads irrelevant.
    static int Lines(const std::vector<GlyphQuad>& quads, float fontSize) {
        std::vector<float> bottoms;
        for (const GlyphQuad& q : quads)
            bottoms.push_back(q.min.y);
        std::sort(bottoms.begin(), bottoms.end());
        int lines = bottoms.empty() ? 0 : 1;
        for (size_t i = 1; i < bottoms.size(); ++i)
            if (bottoms[i] - bottoms[i - 1] > fontSize * 0.6f) ++lines;
        return lines;
    }

    static Font* font;
};
Font* TextLayoutFontTest::font = nullptr;

TEST_F(TextLayoutFontTest, WrapsAtSpacesToTheWidthAndDropsLinesThatDoNotFit) {
    // The height of 1000 leaves room for many lines, so only the width of 120 limits the layout
    // here.
    const Rect rect{{0, 0}, {120, 1000}};
    TextLayoutSettings settings{20, TextAlignment::UpperLeft, true, 1.0f, true};
    auto quads = TextLayout::Build(*font, "one two three four five six seven", rect, settings);
    Rect bounds = Bounds(quads);
    EXPECT_LE(bounds.Max().x, 120.0f);
    EXPECT_GE(Lines(quads, 20), 2);

    settings.wrap = false;
    auto single = TextLayout::Build(*font, "one two three four five six seven", rect, settings);
    EXPECT_EQ(Lines(single, 20), 1);
    EXPECT_LE(Bounds(single).Max().x, 120.0f);  // clipped, not wrapped

    settings.wrap = true;
    auto clipped =
        TextLayout::Build(*font, "one\ntwo\nthree\nfour", Rect{{0, 0}, {120, 50}}, settings);
    EXPECT_EQ(Lines(clipped, 20), 2);  // two lines of 20 fit 50 units
    // A rectangle too low for even one line yields no quads, rather than a line cut through.
    EXPECT_TRUE(TextLayout::Build(*font, "one", Rect{{0, 0}, {120, 10}}, settings).empty());
}

TEST_F(TextLayoutFontTest, BreaksAWordWiderThanTheRectangle) {
    TextLayoutSettings settings{20, TextAlignment::UpperLeft, true, 1.0f, true};
    auto quads =
        TextLayout::Build(*font, "Chargelinechargeline", Rect{{0, 0}, {60, 500}}, settings);
    // There is no space to break at, so the word must be split between letters. The 20 letters
    // give 20 quads, which also shows that none is dropped or repeated at a break.
    EXPECT_GE(Lines(quads, 20), 3);
    EXPECT_EQ(quads.size(), 20u);  // nothing lost
}

TEST_F(TextLayoutFontTest, AlignsInsideTheRectangle) {
    struct Case {
        TextAlignment alignment;
        int column, row;  // 0 left / upper, 1 centre, 2 right / lower
    };
    const Rect rect{{100, 200}, {300, 100}};
    for (const Case& c :
         {Case{TextAlignment::UpperLeft, 0, 0}, Case{TextAlignment::MiddleCenter, 1, 1},
          Case{TextAlignment::LowerRight, 2, 2}, Case{TextAlignment::UpperRight, 2, 0},
          Case{TextAlignment::LowerLeft, 0, 2}}) {
        TextLayoutSettings settings{24, c.alignment, true, 1.0f, true};
        Rect b = Bounds(TextLayout::Build(*font, "Level 12", rect, settings));
        float left = b.position.x - rect.position.x, right = rect.Max().x - b.Max().x;
        float bottom = b.position.y - rect.position.y, top = rect.Max().y - b.Max().y;
        // The text is much narrower than the 300 units, so it can be close to one side at most,
        // and close to neither means centred. The margins of 4 and 8 allow for glyph bounds that
        // do not touch the edges exactly.
        int column = left < 4 ? 0 : right < 4 ? 2 : 1;
        int row = top < 8 ? 0 : bottom < 8 ? 2 : 1;
        EXPECT_EQ(column, c.column) << int(c.alignment) << " left " << left << " right " << right;
        EXPECT_EQ(row, c.row) << int(c.alignment) << " top " << top << " bottom " << bottom;
        // Column 1 above only means "near neither side"; equal gaps show that the text is really
        // in the middle.
        if (c.column == 1) {
            EXPECT_NEAR(left, right, 3.0f);
        }
        if (c.row == 1) {
            EXPECT_NEAR(top, bottom, 8.0f);
        }
    }
}

TEST_F(TextLayoutFontTest, UnknownCharactersShowAsQuestionMarks) {
    // Two settings are off here, and the empty rectangle must not remove the glyph.
    TextLayoutSettings settings{20, TextAlignment::UpperLeft, false, 1.0f, false};
    auto unknown = TextLayout::Build(*font, "\xF0\x9F\x98\x80", Rect{}, settings);  // an emoji
    auto question = TextLayout::Build(*font, "?", Rect{}, settings);
    // The emoji is four bytes but one code point, so one quad is expected, not four. Equal atlas
    // coordinates then show that it is the question mark's glyph.
    ASSERT_EQ(unknown.size(), 1u);
    ASSERT_EQ(question.size(), 1u);
    EXPECT_EQ(unknown[0].uvMin, question[0].uvMin);
}

TEST(FontTest, MissingBrokenOrEndlessFontFileIsAnErrorNamingIt) {
    auto dir = std::filesystem::temp_directory_path();
    // The stream that fills this file lives in its own block, so it is closed and flushed before
    // Load reads the file.
    auto broken = dir / "chargeline-broken-font.ttf";
    { std::ofstream(broken) << "not a font at all"; }
    // /dev/zero opens and reads without ever ending, so Load must limit how much it reads;
    // otherwise this test would not finish.
    for (const auto& file :
         {dir / "chargeline-no-such-font.ttf", broken, std::filesystem::path("/dev/zero")}) {
        try {
            Font::Load(file);
            // Reached only when Load returns instead of throwing. An exception not derived from
            // std::runtime_error passes the catch and fails the test as well.
            ADD_FAILURE() << "loaded " << file;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
        }
    }
    std::filesystem::remove(broken);
}

class UiPlacementTest : public testing_support::WorldFixture {};

TEST_F(UiPlacementTest, ScaleTurnsAnElementAboutItsPivotAndReachesItsChildren) {
    // The screen has the canvas's reference size, so the scale factor is 1 and the expected
    // numbers below are plain canvas units.
    world().pointer().SetScreenSize(540, 960);
    SceneObject& canvas = Create("Canvas");
    canvas.AddComponent<Canvas>();
    SceneObject& panel = Create("Panel");
    panel.transform().SetParent(&canvas.transform());
    auto& rt = *panel.AddComponent<RectTransform>();
    // Centred on 270, 480, the panel spans 170 to 370 across and 430 to 530 up. The stretched
    // child has the same rectangle.
    rt.Place({0.5f, 0.5f}, {200, 100});
    SceneObject& child = Create("Child");
    child.transform().SetParent(&panel.transform());
    child.AddComponent<RectTransform>()->Stretch();

    UiSystem& ui = world().Service<UiSystem>();
    panel.transform().SetLocalScale({1, 0.5f, 1});
    UiPlacement placement;
    ASSERT_TRUE(ui.PlacementOf(child, placement));
    // The rectangle is given before scaling, so its top-right corner is 370, 530 until toCanvas is
    // applied. The third component of 1 lets the matrix's translation take effect. Halving the 50
    // units above the pivot gives 480 + 25 = 505.
    Vector3 top =
        placement.toCanvas * glm::vec3(placement.rect.position + placement.rect.size, 1.0f);
    EXPECT_NEAR(top.x, 370.0f, 1e-3);  // width unchanged
    EXPECT_NEAR(top.y, 505.0f, 1e-3);  // half height about the centre 480
    // An object with no canvas above it has no placement, which is reported by the return value.
    EXPECT_FALSE(ui.PlacementOf(Create("Elsewhere"), placement));
}

}  // namespace
}  // namespace engine
