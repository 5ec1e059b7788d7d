// The default font read ahead on another thread: the same font as one read when first
// needed, and a font that cannot be read fails as it would then, with one error.
#include <gtest/gtest.h>

#include "engine/platform/AssetDirectory.h"
#include "engine/ui/UiSystem.h"
#include "support/WorldFixture.h"

namespace engine {
namespace {

using testing_support::WorldFixture;

class FontPreloadTest : public WorldFixture {
protected:
    void TearDown() override {
        AssetDirectory::SetOverride({});
        WorldFixture::TearDown();
    }
    int Errors() {
        int errors = 0;
        for (const LogLine& line : log().Lines())
            errors += line.level == LogLevel::Error;
        return errors;
    }
};

TEST_F(FontPreloadTest, PreloadedFontIsTheFontReadOnFirstUse) {
    UiSystem& ui = world().Service<UiSystem>();
    ui.PreloadDefaultFont();
    ui.PreloadDefaultFont();  // a second call while it loads changes nothing
    const Font* preloaded = ui.DefaultFont();
    ASSERT_NE(preloaded, nullptr);
    EXPECT_EQ(ui.DefaultFont(), preloaded);
    const std::vector<uint8_t> atlas = preloaded->Atlas();
    const Font::Glyph glyph = preloaded->Find(U'g');
    EXPECT_EQ(Errors(), 0);

    RestartWorld();  // the preloaded font goes with its world
    const Font* onFirstUse = world().Service<UiSystem>().DefaultFont();
    ASSERT_NE(onFirstUse, nullptr);
    EXPECT_TRUE(atlas == onFirstUse->Atlas());
    EXPECT_EQ(glyph.advance, onFirstUse->Find(U'g').advance);
    EXPECT_EQ(glyph.uvMin, onFirstUse->Find(U'g').uvMin);
    EXPECT_EQ(Errors(), 0);
}

TEST_F(FontPreloadTest, PreloadOfAMissingFontLogsOneErrorAndDrawsNoText) {
    AssetDirectory::SetOverride(tempDir());  // has no fonts/ folder
    UiSystem& ui = world().Service<UiSystem>();
    ui.PreloadDefaultFont();
    EXPECT_EQ(ui.DefaultFont(), nullptr);
    EXPECT_EQ(ui.DefaultFont(), nullptr);
    ASSERT_EQ(Errors(), 1);
    bool named = false;
    for (const LogLine& line : log().Lines())
        named |= line.message.find("DejaVuSans.ttf") != std::string::npos;
    EXPECT_TRUE(named);
}

}  // namespace
}  // namespace engine
