#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/data/AssetLibrary.h"
#include "engine/input/InputScript.h"
#include "game/cable/Cable.h"
#include "game/interactables/Chargeable.h"
#include "support/RenderFixture.h"
#include "support/TestAssets.h"

using engine::LogLevel;
using engine::SceneObject;
using engine::Vector3;

namespace {

// The plug rig as a level assembles it, from its scene file: a carrier on a track with the
// plug (body, controller, cable of ten box fragments) and a phone at the end of the track,
// steered by a scripted drag.
class PlugRigScene : public testing_support::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        engine::AssetLibrary& library = world().Service<engine::AssetLibrary>();
        library.SetRoot(testing_support::TestAssets("game/scene/assets"));
        SetBuildList(library.LoadBuildList());
        world().scenes().LoadSceneNow(0);
        script = engine::InputScript::Parse(library.ReadFile("input/steer.txt"), "input/steer.txt");
    }
    /// One scripted frame (frames count from 1, as the executable's do).
    void Frame() {
        ++frame;
        script.Feed(world().pointer(), frame, world().time().RealTime() + delta);
        Step(1);
    }
    SceneObject& Find(const char* name) {
        for (auto* cable : world().scenes().SceneByName("PlugRig").Get()->RootObjects())
            if (cable->Name() == name) return *cable;
        throw std::runtime_error(std::string("no ") + name);
    }

    engine::InputScript script;
    long frame = 0;
};

TEST_F(PlugRigScene, ThePlugSteersTheCableTrailsAndThePhoneIsPushedBack) {
    ASSERT_EQ(log().Count(LogLevel::Error), 0u) << log().Lines().back().message;
    Cable* cable = world().FindFirstOfType<Cable>();
    ASSERT_NE(cable, nullptr);
    ASSERT_EQ(cable->FragmentsLinked().size(), 10u);
    engine::Transform& plug = cable->transform();

    while (frame < 25)
        Frame();
    float steeredX = plug.LocalPosition().x;
    EXPECT_GT(steeredX, 0.5f);  // dragged right
    // The tail lags: behind the plug, and not yet over as far as it.
    Vector3 tail = cable->Fragments().back()->transform().Position();
    EXPECT_LT(tail.z, plug.Position().z - 2.0f);
    EXPECT_LT(tail.x, plug.Position().x - 0.2f);

    engine::FrameCapture shot = Shoot();
    ++frame;
    if (const char* keep = std::getenv("CHARGELINE_KEEP_SHOTS"))
        shot.WritePng(std::filesystem::path(keep) / "plug-rig.png");
    // Each fragment's centre shows the cable's dark colour.
    const engine::Camera& camera = *engine::Camera::Main(world());
    int dark = 0;
    for (const auto& fragment : cable->FragmentsLinked()) {
        Vector3 at = camera.WorldToScreenPoint(fragment->transform().Position(), WIDTH, HEIGHT);
        engine::Pixel p = shot.At(int(at.x), int(at.y));
        if (p.r < 60 && p.g < 60 && p.b < 60) ++dark;
    }
    EXPECT_GE(dark, 8);  // the head sits inside the plug's body

    while (frame < 150)
        Frame();
    auto* phone = world().FindFirstOfType<Chargeable>();
    ASSERT_NE(phone, nullptr);
    ASSERT_TRUE(phone->phoneGoBack.IsSet());  // the end of the track reached it
    EXPECT_NEAR(phone->phoneGameObj->LocalPosition().z, 0.4f, 1e-5f);
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);
}

}  // namespace
