#include <gtest/gtest.h>

#include "engine/world/SceneObject.h"
#include "game/feedback/PickUpPop.h"
#include "support/WorldFixture.h"

using engine::SceneObject;
using engine::Vector3;

namespace {

// A coil's pop: a hidden label 0.5 above the coil and a hidden puff.
class PickUpPopTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        delta = 1.0 / 60.0;
        SceneObject& coil = Create("Coil");
        label = &Create("Label");
        label->transform().SetParent(&coil.transform());
        label->transform().SetLocalPosition({0.0f, 0.5f, 0.0f});
        label->SetActive(false);
        puff = &Create("Puff");
        puff->transform().SetParent(&coil.transform());
        puff->SetActive(false);
        pop = coil.AddComponent<PickUpPop>().Get();
        pop->label = label;
        pop->puff = puff;
    }
    SceneObject* label = nullptr;
    SceneObject* puff = nullptr;
    PickUpPop* pop = nullptr;
};

// Played, both show; the label rises by `rise` and both are hidden again within the label's
// time; played again before the end, the label starts again from its own place, not from
// where the first pop had taken it.
TEST_F(PickUpPopTest, ShowsRisesAndHidesAndAReplayStartsOver) {
    pop->Play();
    Step(1);
    EXPECT_TRUE(label->ActiveSelf());
    EXPECT_TRUE(puff->ActiveSelf());
    Step(15);  // a quarter of a second: the label well on its way up
    float halfway = label->transform().LocalPosition().y;
    EXPECT_GT(halfway, 0.8f);
    pop->Play();
    Step(1);
    EXPECT_LT(label->transform().LocalPosition().y, halfway);
    Step(40);
    EXPECT_FALSE(label->ActiveSelf());
    EXPECT_FALSE(puff->ActiveSelf());
    EXPECT_NEAR(label->transform().LocalPosition().y, 0.5f + pop->rise, 1e-4f);
}

}  // namespace
