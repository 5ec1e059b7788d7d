#include <gtest/gtest.h>

#include "engine/mesh/MeshRenderer.h"
#include "engine/world/SceneObject.h"
#include "game/feedback/EffectBurst.h"
#include "support/WorldFixture.h"

using engine::SceneObject;
using engine::Vector3;

namespace {

// A burst of two parts, renderers off, one right of the origin and one at it.
class EffectBurstTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        delta = 1.0 / 60.0;
        SceneObject& object = Create("Sparks");
        for (Vector3 at : {Vector3(0.1f, 0, 0), Vector3(0.0f)}) {
            SceneObject& part = Create("Spark");
            part.transform().SetParent(&object.transform());
            part.transform().SetLocalPosition(at);
            part.transform().SetLocalScale(Vector3(0.2f));
            part.AddComponent<engine::MeshRenderer>()->SetEnabled(false);
            parts.push_back(&part);
        }
        burst = object.AddComponent<EffectBurst>().Get();
        burst->seconds = 0.5f;
        burst->spread = 1.0f;
        burst->rise = 0.5f;
        burst->startScale = 2.0f;
        burst->endScale = 0.0f;
    }
    bool Shown(int i) const { return parts[i]->GetComponent<engine::MeshRenderer>()->IsEnabled(); }
    std::vector<SceneObject*> parts;
    EffectBurst* burst = nullptr;
};

// Played, the parts show at their start scale, fly outward (the one at the origin only rises)
// and are hidden at the end; played again midway, each starts over from its own place and
// size, not from where the first burst had taken it.
TEST_F(EffectBurstTest, PartsShowFlyOutAndHideAndAReplayStartsOver) {
    burst->Play();
    EXPECT_TRUE(Shown(0));
    EXPECT_TRUE(Shown(1));
    EXPECT_NEAR(parts[0]->transform().LocalScale().x, 0.4f, 1e-5f);
    Step(15);
    Vector3 midway = parts[0]->transform().LocalPosition();
    EXPECT_GT(midway.x, 0.5f);
    EXPECT_NEAR(parts[1]->transform().LocalPosition().x, 0.0f, 1e-5f);
    EXPECT_GT(parts[1]->transform().LocalPosition().y, 0.2f);

    burst->Play();
    EXPECT_NEAR(parts[0]->transform().LocalPosition().x, 0.1f, 1e-5f);
    EXPECT_NEAR(parts[0]->transform().LocalScale().x, 0.4f, 1e-5f);
    Step(40);
    EXPECT_FALSE(Shown(0));
    EXPECT_FALSE(Shown(1));
    EXPECT_NEAR(parts[0]->transform().LocalPosition().x, 1.1f, 1e-4f);
    EXPECT_NEAR(parts[0]->transform().LocalPosition().y, 0.5f, 1e-4f);
}

}  // namespace
