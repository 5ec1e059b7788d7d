/*
 * Checks that a transform's local values, its parents and its world values agree with one another.
 * Each test builds a small hierarchy by hand and compares it, within a tolerance, with placements
 * worked out in advance.
 */
#include <gtest/gtest.h>

#include "support/MathExpect.h"
#include "support/WorldFixture.h"

using namespace engine;

namespace {

using testing_support::ExpectNear;

class Transforms : public testing_support::WorldFixture {
protected:
    Transform& Make(const char* name) { return Create(name).transform(); }
};

TEST_F(Transforms, WorldPlacementThroughParents) {
    Transform& parent = Make("Parent");
    parent.SetPosition({10, 0, 0});
    parent.SetEulerAngles({0, 90, 0});
    parent.SetLocalScale({2, 2, 2});
    Transform& child = Make("Child");
    child.SetParent(&parent, false);
    child.SetLocalPosition({0, 0, 1});
    ExpectNear(child.Position(), {12, 0, 0});  // forward of a yawed parent is +X, scaled by 2
    ExpectNear(child.Forward(), axis::RIGHT);
    ExpectNear(child.LossyScale(), {2, 2, 2});
    ExpectNear(child.InverseTransformPoint(child.Position()), {0, 0, 0});
    child.SetPosition({10, 0, 4});
    // The world offset from the parent is (0, 0, 4). Undoing the quarter turn about Y makes it
    // (-4, 0, 0), and dividing by the scale of 2 gives -2.
    ExpectNear(child.LocalPosition(), {-2, 0, 0});
    ExpectNear(Vector3(child.LocalToWorldMatrix() * Vector4(0, 0, 0, 1)), child.Position());
    ExpectNear(Vector3(child.WorldToLocalMatrix() * Vector4(child.Position(), 1)), {0, 0, 0});
}

TEST_F(Transforms, SetParentKeepsWorldOrLocalPlacement) {
    Transform& parent = Make("Parent");
    parent.SetPosition({0, 5, 0});
    parent.SetEulerAngles({0, 0, 90});
    Transform& kept = Make("Kept");
    kept.SetPosition({1, 1, 1});
    kept.SetEulerAngles({0, 30, 0});
    Quaternion rotation = kept.Rotation();
    kept.SetParent(&parent);
    ExpectNear(kept.Position(), {1, 1, 1});
    EXPECT_TRUE(SameRotation(kept.Rotation(), rotation));

    Transform& local = Make("Local");
    local.SetLocalPosition({1, 0, 0});
    local.SetParent(&parent, false);
    ExpectNear(local.LocalPosition(), {1, 0, 0});
    // The parent's quarter turn about Z points the child's local +X along world +Y, so 5 + 1 gives
    // 6.
    ExpectNear(local.Position(), {0, 6, 0});

    kept.SetParent(nullptr);
    EXPECT_EQ(kept.Parent(), nullptr);
    ExpectNear(kept.Position(), {1, 1, 1});
    // Detaching "Kept" leaves "Local" as the only child.
    EXPECT_EQ(parent.ChildCount(), 1u);
}

TEST_F(Transforms, ChangeCountGrowsOnEveryChange) {
    Transform& t = Make("T");
    uint64_t before = t.ChangeCount();
    t.SetLocalPosition({1, 0, 0});
    // A new transform already has the identity rotation, yet setting it again still counts: the
    // count tracks calls, not differences in value.
    t.SetRotation(IdentityRotation());
    EXPECT_EQ(t.ChangeCount(), before + 2);
}

}  // namespace
