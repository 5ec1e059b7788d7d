/*
 * Checks the position helper on a chain of three objects whose root is moved, turned and scaled,
 * so that below the root the local and world positions differ.
 */
#include <gtest/gtest.h>

#include "framework/extensions/SceneObjectExtensions.h"
#include "support/WorldFixture.h"

using namespace engine;
using BriskCore::Extensions::SceneObjectExtensions;

namespace {

class SceneObjectExtensionsTest : public testing_support::WorldFixture {};

TEST_F(SceneObjectExtensionsTest, GetPositionIsTheWorldPositionNotTheLocalOne) {
    SceneObject& root = Create("Root");
    root.transform().SetPosition({1.0f, 2.0f, 3.0f});
    root.transform().SetLocalEulerAngles({0.0f, 90.0f, 0.0f});
    root.transform().SetLocalScale(Vector3(2.0f));
    SceneObject& child = Create("Child");
    child.transform().SetParent(&root.transform(), false);
    // One unit along +X becomes two along -Z, so the child's z is 3 - 2 = 1.
    child.transform().SetLocalPosition({1.0f, 0.0f, 0.0f});
    SceneObject& grandchild = Create("Grandchild");
    grandchild.transform().SetParent(&child.transform(), false);
    // The root's turn and scale reach down two levels: one unit along +Z becomes two along +X,
    // taking x from the child's 1 to 3.
    grandchild.transform().SetLocalPosition({0.0f, 0.0f, 1.0f});

    struct Case {
        // Held by reference, so the helper is given the object in the scene itself.
        const SceneObject& object;
        Vector3 expected;
    };
    // Turned a quarter about +Y, +X points along -Z and +Z along +X; the scale doubles offsets.
    const Case cases[] = {
        {root, {1.0f, 2.0f, 3.0f}},
        {child, {1.0f, 2.0f, 1.0f}},
        {grandchild, {3.0f, 2.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object.Name());
        Vector3 position = SceneObjectExtensions::GetPosition(c.object);
        EXPECT_NEAR(position.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(position.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(position.z, c.expected.z, 1e-5f);
    }
}

}  // namespace
