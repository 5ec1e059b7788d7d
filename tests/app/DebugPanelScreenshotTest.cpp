// The inspector as a user opens it: a windowed run in SDL's offscreen driver, opened at start
// with the plug selected, screenshot of the window after a few frames. The panel must be there,
// over the level: its blue title bar at the top and its dark body further down; a headless run
// of the same frames shows other colours there.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/WorldFixture.h"

namespace {

struct Rgb {
    int r, g, b;
};

class DebugPanelScreenshot : public testing_support::WorldFixture {
protected:
    // Runs the game (in a window of the offscreen driver unless told headless) for 40 frames.
    bool Run(const std::string& options, const std::filesystem::path& png) {
        std::filesystem::path dir = tempDir();
        std::string command =
            "cd '" + dir.string() + "' && SDL_VIDEODRIVER=offscreen LP_NATIVE_VECTOR_WIDTH=128 '" +
            CHARGELINE_EXE + "' " + options + " --frames 40 --screenshot '" + png.string() +
            "' --prefs '" + (dir / "prefs.json").string() + "' --analytics '" +
            (dir / "analytics.jsonl").string() + "' > '" + (dir / "out.txt").string() + "' 2>&1";
        return std::system(command.c_str()) == 0;
    }
    static Rgb At(const unsigned char* pixels, int width, int x, int yFromTop) {
        const unsigned char* p = pixels + (size_t(yFromTop) * width + x) * 4;
        return {p[0], p[1], p[2]};
    }
};

TEST_F(DebugPanelScreenshot, ThePanelIsDrawnOverTheLevel) {
    std::filesystem::path open = tempDir() / "open.png", plain = tempDir() / "plain.png";
    ASSERT_TRUE(Run("--inspect Plug", open));
    ASSERT_TRUE(Run("--headless", plain));
    int w = 0, h = 0, channels = 0;
    unsigned char* level = stbi_load(plain.string().c_str(), &w, &h, &channels, 4);
    ASSERT_NE(level, nullptr);
    Rgb levelTitle = At(level, w, 200, 8), levelBody = At(level, w, 6, 700);
    stbi_image_free(level);
    // The same places without the inspector: not the panel's colours.
    EXPECT_FALSE(levelTitle.b > levelTitle.r + 40 && levelBody.r < 60 && levelBody.g < 60);
    unsigned char* pixels = stbi_load(open.string().c_str(), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 540);
    EXPECT_EQ(h, 960);
    Rgb title = At(pixels, w, 200, 8);      // the title bar: ImGui's blue
    Rgb body = At(pixels, w, 6, 700);       // the panel's body: dark grey
    Rgb outside = At(pixels, w, 520, 200);  // right of the panel, below the HUD: the light sky
    stbi_image_free(pixels);
    EXPECT_GT(title.b, title.r + 40) << title.r << " " << title.g << " " << title.b;
    EXPECT_LT(body.r, 60);
    EXPECT_LT(body.g, 60);
    EXPECT_LT(body.b, 60);
    EXPECT_GT(outside.r + outside.g + outside.b, 3 * 150);
}

}  // namespace
