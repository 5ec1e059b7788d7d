// What the renderer draws follows the deformable mesh: the working mesh while deformers run
// (new vertices every frame), the base again when they stop.
#include <gtest/gtest.h>

#include "engine/deform/DeformableMesh.h"
#include "engine/deform/InflateDeformer.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/mesh/ResourceStore.h"
#include "support/RenderFixture.h"

using namespace engine;

namespace {

class DeformRender : public testing_support::RenderFixture {
protected:
    int CountOf(const FrameCapture& frame, Pixel colour) {
        int count = 0;
        for (int y = 0; y < frame.Height(); ++y)
            for (int x = 0; x < frame.Width(); ++x) {
                Pixel p = frame.At(x, y);
                if (std::abs(p.r - colour.r) <= TOLERANCE &&
                    std::abs(p.g - colour.g) <= TOLERANCE && std::abs(p.b - colour.b) <= TOLERANCE)
                    ++count;
            }
        return count;
    }
};

TEST_F(DeformRender, TheDrawnShapeFollowsTheDeformers) {
    AddCamera({0, 0, -5});
    const Color orange{1.0f, 0.5f, 0.0f, 1.0f};
    MeshRenderer& box = AddBox({0, 0, 0}, orange, {1, 1, 1});
    auto& deformable = *box.sceneObject().AddComponent<DeformableMesh>();
    auto& inflate = *box.sceneObject().AddComponent<InflateDeformer>();
    inflate.SetEnabled(false);
    const int base = CountOf(Shoot(), ToPixel(orange));
    ASSERT_GT(base, 100);

    struct Case {
        bool on;
        float amount;
        int minimum, maximum;  // pixels of the box's colour, against the base's
    };
    const Case cases[] = {
        {true, 0.25f, base * 3 / 2, base * 4},   // grown on every side
        {true, 0.5f, base * 2, base * 6},        // further, the next frame
        {false, 0.5f, base, base},               // the base again
        {true, -0.25f, base / 8, base * 2 / 3},  // shrunk
    };
    int previous = base;
    for (const Case& c : cases) {
        inflate.SetEnabled(c.on);
        inflate.amount = c.amount;
        int now = CountOf(Shoot(), ToPixel(orange));
        EXPECT_GE(now, c.minimum) << c.amount << (c.on ? " on" : " off");
        EXPECT_LE(now, c.maximum) << c.amount << (c.on ? " on" : " off");
        if (c.on && c.amount > 0.25f) {
            EXPECT_GT(now, previous);
        }
        previous = now;
    }
    EXPECT_EQ(box.GetComponent<MeshFilter>()->SharedMesh(), deformable.WorkingMesh());
}

}  // namespace
