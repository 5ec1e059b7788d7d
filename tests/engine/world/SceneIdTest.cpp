#include <gtest/gtest.h>

#include <cstdint>
#include <new>

#include "support/WorldFixture.h"

using namespace engine;

namespace {

class SceneIds : public testing_support::WorldFixture {};

// The persistent scene's id was read from the id counter before the counter was set, so it
// took whatever the memory held; when that matched a later scene's id, scene work carried out
// a load on the persistent scene. Here the memory holds 1 in every word, the first id handed
// out afterwards.
TEST_F(SceneIds, ThePersistentSceneSharesNoIdWithAnOpenScene) {
    alignas(SceneManager) unsigned char storage[sizeof(SceneManager)];
    auto* words = reinterpret_cast<uint64_t*>(storage);
    for (size_t i = 0; i < sizeof(storage) / sizeof(uint64_t); ++i)
        words[i] = 1;
    auto* scenes = new (storage) SceneManager(world());

    // Handles resolve through the world's own manager: ask this one by id.
    uint64_t created = scenes->CreateScene("Level").Id();
    EXPECT_NE(created, scenes->PersistentScene().Id());
    Scene* found = scenes->FindScene(created);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Name(), "Level");
    scenes->~SceneManager();
}

}  // namespace
