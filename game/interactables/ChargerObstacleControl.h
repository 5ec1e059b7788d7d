// On the plug: pauses the track follower that carries the plug while the plug overlaps an
// obstacle (a collider tagged "Obstacle") through a trigger volume, either side's, and lets
// it go on when an overlap ends. Obstacles are not counted: leaving any one obstacle lets the
// follower go, even while another still overlaps. The plug's sensor may be made of several
// volumes (one per drawn part); an obstacle is left when the last of them has left it.
//
// The carrier advances a whole frame's travel at a time, so the step that first finds the
// sensor in a box obstacle ahead may find it well inside. The follower is then taken back
// along the track until the plug's box volumes reach only STAND_OFF_DEPTH into it (the
// overlap that keeps the pause), and the plug back to where it rode on the carrier as the
// step began, in case the contact solver pushed it. Overlaps that the last step's travel did
// not make (steering into the side of a block) are left as they are.
#pragma once

#include <vector>

#include "engine/math/Math.h"
#include "engine/world/Component.h"
#include "game/common/MissingReferences.h"

namespace engine {
class BoxCollider;
class TrackFollower;
}  // namespace engine

class ChargerObstacleControl : public engine::Behaviour {
public:
    /// How far the sensor stays inside what stopped it: enough for the overlap to last.
    static constexpr float STAND_OFF_DEPTH = 0.005f;

    /// The follower that carries the plug's parent along the track.
    engine::Ref<engine::TrackFollower> trackFollower;

    void FixedTick() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override { StandOff(other); }
    void OnTriggerExit(engine::Collider& other) override;

    static void Describe(engine::TypeBuilder<ChargerObstacleControl>& t);

private:
    struct Overlap {
        engine::Ref<engine::Collider> obstacle;
        int volumes;  // the plug's trigger volumes inside it
    };

    void SetFollowing(bool following, const char* operation);
    void StandOff(engine::Collider& other);

    std::vector<Overlap> _overlaps;
    std::vector<engine::BoxCollider*> _volumes;  // the plug's boxes, refilled at each stand-off
    // The follower's distance as the last physics step and the one before it began, and the
    // plug's place on the carrier as the last one began.
    float _stepDistance = 0.0f;
    float _previousStepDistance = 0.0f;
    engine::Vector3 _stepPlace{0.0f};
    MissingReferences _missing;
};
