#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/world/RunningList.h"
#include "support/WorldFixture.h"

namespace engine {
namespace {

class RunningListTest : public testing_support::WorldFixture {
protected:
    // The lights' object names (with the light's place on its object when it has several),
    // in the order the list gives them.
    std::vector<std::string> Lights() {
        std::vector<std::string> names;
        for (Light* light : RunningList<Light>::InLookupOrder(world())) {
            std::string name = light->sceneObject().Name();
            if (light->sceneObject().GetComponents<Light>().front() != light) name += "'";
            names.push_back(name);
        }
        return names;
    }
};

// Registration order is the order of starting to run; what the renderer and the camera
// lookup see must still be the order of a walk of the scenes.
TEST_F(RunningListTest, GivesRunningComponentsInSceneWalkOrderWhateverOrderTheyStartedIn) {
    SceneObject& a = Create("A");
    SceneObject& b = Create("B");
    SceneObject& c = Create("C");
    c.AddComponent<Light>();
    Light& onA = *a.AddComponent<Light>();
    b.AddComponent<Light>();
    c.AddComponent<Light>();  // a second light on C, after C's first
    EXPECT_EQ(Lights(), (std::vector<std::string>{"A", "B", "C", "C'"}));

    onA.SetEnabled(false);
    EXPECT_EQ(Lights(), (std::vector<std::string>{"B", "C", "C'"}));
    onA.SetEnabled(true);  // joins the list last, still listed first
    EXPECT_EQ(Lights(), (std::vector<std::string>{"A", "B", "C", "C'"}));

    b.SetActive(false);
    EXPECT_EQ(Lights(), (std::vector<std::string>{"A", "C", "C'"}));
    b.SetActive(true);
    world().KeepAcrossLoads(a);  // the persistent scene comes after the open ones
    EXPECT_EQ(Lights(), (std::vector<std::string>{"B", "C", "C'", "A"}));

    world().DestroyImmediate(&c);
    EXPECT_EQ(Lights(), (std::vector<std::string>{"B", "A"}));
}

TEST_F(RunningListTest, MainCameraIsTheFirstTaggedInSceneOrderNotTheFirstToRun) {
    SceneObject& first = Create("First");
    SceneObject& second = Create("Second");
    for (SceneObject* object : {&first, &second})
        object->SetTag(Camera::MAIN_CAMERA_TAG);
    Camera& early = *first.AddComponent<Camera>();
    early.SetEnabled(false);
    second.AddComponent<Camera>();
    early.SetEnabled(true);  // started running after the second one
    EXPECT_EQ(Camera::Main(world()), &early);
}

}  // namespace
}  // namespace engine
