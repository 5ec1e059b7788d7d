// Puts its object on the level's road when the scene loads: `distance` units along the road's
// spline from its first point, `offset` units to the road's right (negative: left) and
// `height` units up, facing along the road with the road's up. A level then lists what stands
// on it by road distance instead of by coordinates, and a bend moves everything with it.
//
// It places once, on creation; after that the object is free (a rigid body, a tween, a parent
// may move it). A distance outside the road (below 0 or past its length) is refused: the
// object is left where the file put it and one error names the scene file, the object and the
// numbers, because a thing clamped to the road's end would stand silently where nobody meant
// it. A placement with no road set leaves the object alone, with an error as well.
#pragma once

#include "engine/world/Component.h"
#include "game/common/MissingReferences.h"

namespace engine {
class Spline;
}

class RoadPlacement : public engine::Behaviour {
public:
    /// The road's centre line.
    engine::Ref<engine::Spline> road;
    /// Units along the road from its first point, 0..its length.
    float distance = 0.0f;
    /// Units sideways from the centre line, along the road's right.
    float offset = 0.0f;
    /// Units above the centre line, along the road's up.
    float height = 0.0f;

    void OnCreation() override;

    /// Puts the object at the placement now; false (object untouched, error logged) when the
    /// road is missing or the distance lies outside it.
    bool Place();

    static void Describe(engine::TypeBuilder<RoadPlacement>& t);

private:
    MissingReferences _missing;
};
