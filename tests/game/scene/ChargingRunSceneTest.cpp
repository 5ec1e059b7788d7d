#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/data/AssetLibrary.h"
#include "engine/spline/TrackFollower.h"
#include "game/cable/Cable.h"
#include "game/flow/GameStateManager.h"
#include "game/interactables/Chargeable.h"
#include "game/interactables/Charger.h"
#include "support/RenderFixture.h"
#include "support/TestAssets.h"

using engine::LogLevel;
using engine::SceneObject;
using engine::Vector3;

namespace {

// A short straight level played with no input. The plug runs down the centre line: it takes
// the coil (6 + 3 fragments), stops at the phone, which the spawner set to 96, and fills it
// in four stacks at 0.25 s, consuming two fragments (every second stack finds the head
// still shrinking); the full phone's collider goes off and the plug runs on past the end
// zone and the level-end trigger to the level-end phone at 50. At the end-of-track pace the
// seven fragments left give that phone about twenty stacks, far from 100, so the cable runs
// out there: the level is won by the cable, with the phone tipped over. The obstacle
// stands beside the line and is never met.
class ChargingRunScene : public testing_support::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        delta = 1.0 / 60.0;
        engine::AssetLibrary& library = world().Service<engine::AssetLibrary>();
        library.SetRoot(testing_support::TestAssets("game/scene/assets"));
        SetBuildList(library.LoadBuildList());
        world().scenes().LoadSceneNow(1);
    }
    template <class T>
    T& Find(const char* objectName) {
        for (auto* root : world().scenes().SceneByName("ChargingRun").Get()->RootObjects())
            for (T* found : root->GetComponentsInChildren<T>(true))
                if (found->sceneObject().Name() == objectName) return *found;
        throw std::runtime_error(std::string("no ") + objectName);
    }
};

TEST_F(ChargingRunScene, TheCableRunsOutAtTheLevelEndPhoneAndWins) {
    ASSERT_EQ(log().Count(LogLevel::Error), 0u) << log().Lines().back().message;
    Cable& cable = Find<Cable>("Plug");
    Charger& charger = Find<Charger>("Plug");
    Chargeable& phone = Find<Chargeable>("Phone");
    Chargeable& endPhone = Find<Chargeable>("EndPhone");
    engine::TrackFollower& follower = Find<engine::TrackFollower>("Carrier");
    auto* manager = world().FindFirstOfType<GameStateManager>();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(phone.CurrentCharge(), 96);  // from the spawner, on creation

    size_t mostFragments = 0, fragmentsAfterPhone = 0;
    bool pausedAtPhone = false, shot = false;
    for (int frame = 0; frame < 900 && !manager->Finished(); ++frame) {
        mostFragments = std::max(mostFragments, cable.FragmentsLinked().size());
        if (charger.TargetChargeable() == &phone && !follower.IsEnabled()) pausedAtPhone = true;
        if (phone.Charged() && charger.TargetChargeable() == &phone && !charger.Charging())
            fragmentsAfterPhone = cable.FragmentsLinked().size();
        if (!shot && charger.Charging() && phone.CurrentCharge() == 98) {
            // The middle of the phone's charging: pushed back, swollen, showing 98.
            engine::FrameCapture capture = Shoot();
            shot = true;
            if (const char* keep = std::getenv("CHARGELINE_KEEP_SHOTS"))
                capture.WritePng(std::filesystem::path(keep) / "charging-run.png");
            const engine::Camera& camera = *engine::Camera::Main(world());
            Vector3 at = camera.WorldToScreenPoint(phone.phoneGameObj->Position(), WIDTH, HEIGHT);
            engine::Pixel p = capture.At(int(at.x), int(at.y));
            EXPECT_LT(int(p.r), 80);  // the phone's dark blue body
            EXPECT_GT(int(p.b), int(p.r));
            EXPECT_NEAR(phone.phoneGameObj->LocalPosition().z, 0.4f, 1e-4f);
            continue;
        }
        Step(1);
    }
    EXPECT_TRUE(shot);
    EXPECT_EQ(mostFragments, 9u);  // 6 and the coil's 3
    EXPECT_TRUE(pausedAtPhone);
    EXPECT_TRUE(phone.Charged());
    EXPECT_EQ(phone.CurrentCharge(), 100);
    EXPECT_EQ(fragmentsAfterPhone, 7u);  // four stacks, two fragments

    ASSERT_TRUE(manager->Finished());
    EXPECT_TRUE(manager->Won());
    EXPECT_TRUE(cable.Finished());
    EXPECT_EQ(cable.FragmentsLinked().size(), 0u);
    EXPECT_FALSE(endPhone.Charged());
    EXPECT_GT(endPhone.CurrentCharge(), 60);
    EXPECT_LT(endPhone.CurrentCharge(), 100);
    Step(60);  // the tip-over: 90 degrees about the holder's x in 0.9 s
    float tilt = endPhone.transform().Parent()->LocalEulerAngles().x;
    EXPECT_NEAR(tilt, 90.0f, 0.5f);
    EXPECT_EQ(log().Count(LogLevel::Error), 0u) << log().Lines().back().message;
}

}  // namespace
