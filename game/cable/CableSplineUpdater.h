// Lets the spline library draw a Cable: every frame it copies the fragments into the control
// points of `spline` (one smooth point per fragment, head first, in world space, sized by the
// length of the fragment's local scale) and sets channel 0 of `splineMesh` to repeat its mesh
// `splineMeshCountFactor` times per fragment, truncated toward zero. How the points are
// joined and the mesh laid is the spline mesh's business. A missing reference is logged once
// and leaves the step undone; a spline mesh without channels gets the points only.
#pragma once

#include "engine/world/Component.h"
#include "game/common/MissingReferences.h"

namespace engine {
class Spline;
class SplineMesh;
}  // namespace engine
class Cable;

class CableSplineUpdater : public engine::Behaviour {
public:
    /// The cable to follow.
    engine::Ref<Cable> cable;
    /// Receives one control point per fragment.
    engine::Ref<engine::Spline> spline;
    /// Draws a mesh repeated along `spline`; its channel 0 gets the repeat count.
    engine::Ref<engine::SplineMesh> splineMesh;
    /// Repeats of the mesh per fragment, 0..100.
    float splineMeshCountFactor = 0.5f;

    void Tick() override { UpdateCableSpline(); }
    void UpdateCableSpline();

    static void Describe(engine::TypeBuilder<CableSplineUpdater>& t);

private:
    MissingReferences _missing;
};
