/*
 * Checks that a component moves its object into the world's persistent scene, so that the object
 * outlives a Single load that replaces the scene it came from. Scenes are declared as builder
 * callbacks, loaded, and then inspected through the persistent scene's object list or through Refs
 * captured while building.
 */
#include <gtest/gtest.h>

#include "framework/utils/DontDestroyOnLoadObject.h"
#include "support/WorldFixture.h"

using namespace engine;
using BriskCore::Utils::DontDestroyOnLoadObject;

namespace {

class DontDestroyOnLoadObjectTest : public testing_support::WorldFixture {
protected:
    std::vector<SceneObject*> PersistentNamed(const std::string& name) {
        std::vector<SceneObject*> found;
        for (SceneObject* object : world().scenes().PersistentScene().Objects())
            if (object->Name() == name) found.push_back(object);
        return found;
    }
};

TEST_F(DontDestroyOnLoadObjectTest, ASceneLoadedTwiceLeavesTwoKeptCopies) {
    SetBuildList({{"Level", [](World& w, Scene& s) {
                       w.CreateObject("Keeper", s).AddComponent<DontDestroyOnLoadObject>();
                       w.CreateObject("Prop", s);
                   }}});
    world().scenes().LoadSceneNow(0);
    EXPECT_EQ(PersistentNamed("Keeper").size(), 1u);

    world().scenes().LoadSceneAsync(0, LoadSceneMode::Single);
    Step(2);

    // The first Keeper survived the Single load and the builder ran again and made another, so 1 +
    // 1 = 2: copies are not merged by name.
    EXPECT_EQ(PersistentNamed("Keeper").size(), 2u);
    EXPECT_TRUE(PersistentNamed("Prop").empty());
    EXPECT_EQ(world().scenes().SceneAt(0).Get()->Objects().size(), 1u);  // this load's Prop
}

TEST_F(DontDestroyOnLoadObjectTest, AChildIsDetachedKeepingItsPlaceAndOutlivesItsParent) {
    Ref<SceneObject> parent, child;
    SetBuildList({{"Level",
                   [&](World& w, Scene& s) {
                       parent = &w.CreateObject("Parent", s);
                       parent->transform().SetPosition({0.0f, 5.0f, 0.0f});
                       child = &w.CreateObject("Child", s);
                       child->transform().SetParent(&parent->transform());
                       child->transform().SetLocalPosition({1.0f, 0.0f, 0.0f});
                       child->AddComponent<DontDestroyOnLoadObject>();
                   }},
                  {"Next", {}}});
    world().scenes().LoadSceneNow(0);
    ASSERT_TRUE(child);
    EXPECT_EQ(child->transform().Parent(), nullptr);
    // Parent at (0, 5, 0) plus local (1, 0, 0) gives (1, 5, 0): detaching keeps the world
    // position, not the local one.
    EXPECT_EQ(child->transform().Position(), Vector3(1.0f, 5.0f, 0.0f));

    world().scenes().LoadSceneAsync(1, LoadSceneMode::Single);
    Step();
    // A Ref tests false once its object is destroyed, so the parent went with its scene.
    EXPECT_FALSE(parent);
    ASSERT_TRUE(child);
    EXPECT_EQ(&child->scene(), &world().scenes().PersistentScene());
    EXPECT_EQ(log().Count(LogLevel::Warning), 0u);
}

}  // namespace
