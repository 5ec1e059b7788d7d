// On the plug: pauses the track follower that carries the plug while the plug overlaps an
// obstacle (a collider tagged "Obstacle") through a trigger volume, either side's, and lets
// it go on when an overlap ends. Overlaps are not counted: leaving any one obstacle lets the
// follower go, even while another still overlaps.
#pragma once

#include "engine/world/Component.h"
#include "game/common/MissingReferences.h"

namespace engine {
class TrackFollower;
}

class ChargerObstacleControl : public engine::Behaviour {
public:
    /// The follower that carries the plug's parent along the track.
    engine::Ref<engine::TrackFollower> trackFollower;

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    static void Describe(engine::TypeBuilder<ChargerObstacleControl>& t);

private:
    void SetFollowing(engine::Collider& other, bool following, const char* operation);

    MissingReferences _missing;
};
