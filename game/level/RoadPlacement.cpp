/*
 * Turns a distance along a spline, with sideways and upward offsets, into a position and rotation.
 * OnCreation calls Place once and ignores its result. Place checks the reference, then the
 * numbers, and writes the transform only at the end, so a refusal changes nothing.
 */
#include "game/level/RoadPlacement.h"

#include <cmath>

#include "engine/core/FloatText.h"
#include "engine/core/TypeInfo.h"
#include "engine/spline/Spline.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneObject.h"
#include "engine/world/World.h"

using namespace engine;

void RoadPlacement::Describe(engine::TypeBuilder<RoadPlacement>& t) {
    t.Base<engine::Behaviour>()
        .RequiredField<&RoadPlacement::road>("road")
        .Field<&RoadPlacement::distance>("distance")
        .Field<&RoadPlacement::offset>("offset")
        .Field<&RoadPlacement::height>("height");
}

void RoadPlacement::OnCreation() {
    Place();
}

bool RoadPlacement::Place() {
    // May be null until the check below has passed, so nothing may use it before then.
    Spline* curve = road.Get();
    if (!_missing.Require<&RoadPlacement::road>(*this, "Place")) return false;
    float length = curve->Length();
    // Both ends count as on the road: with a length of 50, distances 0 and 50 pass and 50.1 is
    // refused.
    bool inside = std::isfinite(distance) && distance >= 0.0f && distance <= length;
    if (!inside || !std::isfinite(offset) || !std::isfinite(height)) {
        std::string what = !inside ? "distance " + FloatText(distance) +
                                         " is outside the road (0 to " + FloatText(length) + ")"
                                   : "offset and height must be numbers";
        world().log().Error("scenes/" + sceneObject().scene().Name() +
                            ".json: RoadPlacement on \"" + sceneObject().Name() + "\": " + what +
                            "; it stays where it is");
        return false;
    }
    SplineSample at = curve->SampleAtDistance(distance);
    Quaternion facing = LookRotation(at.tangent, at.up);
    // Taken from the finished rotation, so the offset turns with the road. Distance 10, offset -2
    // and height 1 give the curve's point at 10, moved 2 units left and 1 up.
    Vector3 right = facing * axis::RIGHT;
    transform().SetPositionAndRotation(at.position + right * offset + at.up * height, facing);
    return true;
}
