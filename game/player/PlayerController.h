// Steers the charger plug. The plug is a child of an object a track follower carries along
// the road; every frame this sets the plug's body velocity along the parent's right axis
// (the whole velocity is replaced) and starts a short yaw tween toward the drag. Touching an
// "Obstacle" locks turning (the newest yaw tween jumps to its end); the end zone, a trigger
// tagged "FirstTrigger", stops the plug for the rest of the level, glides it back to the
// centre line and to its first place along the carrier, and straightens it. Cable reads
// `firstTrigger` when it runs out.
#pragma once

#include "engine/tween/TweenHandle.h"
#include "engine/world/Component.h"
#include "game/common/MissingReferences.h"

namespace engine {
class Collider;
class Collision;
class RigidBody;
class Transform;
}  // namespace engine
class PlayerInputData;

class PlayerController : public engine::Behaviour {
public:
    /// The plug has entered the end zone; never cleared.
    bool firstTrigger = false;
    /// The most recently started yaw tween.
    engine::TweenHandle rotateTween;
    /// The horizontal input read this frame, -1..1.
    float horizontalInput = 0.0f;
    /// Turning toward the drag is allowed.
    bool canRotate = true;
    /// The plug's physics body.
    engine::Ref<engine::RigidBody> rb;
    /// Sideways speed per unit of input, units per second.
    float horizontalMoveAmount = 1.0f;
    /// Configurable; no operation reads it.
    float horizontalLerpSpeed = 1.0f;
    /// Configurable; no operation reads it (the sideways position is not clamped).
    float localXLimit = 1.5f;
    /// Yaw limit either way, degrees, 0..180.
    int maxRotationAngle = 45;
    /// Yaw per unit of input, degrees.
    float rotSpeed = 10.0f;
    /// Where the input comes from.
    engine::Ref<PlayerInputData> playerInputData;
    /// Sideways motion is allowed; cleared at the end zone.
    bool canMove = true;

    /// Turns the plug to yaw rotSpeed x input, clamped to +-maxRotationAngle, over 0.1 s.
    void Rotate(float input);
    /// Sets the body's velocity to the parent's right axis x input x horizontalMoveAmount. It
    /// runs after the joystick and the relay (game/player/InputOrder.h), in the frame's ticks,
    /// so the velocity reaches physics at the next fixed step: a step later than the drag.
    void Move(float input);

    void OnFirstFrame() override;
    void Tick() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnCollisionStay(const engine::Collision& collision) override;
    void OnCollisionExit(const engine::Collision& collision) override;

    static void Describe(engine::TypeBuilder<PlayerController>& t);

private:
    engine::Ref<engine::Transform> _myTransform;  // cached on the first frame
    float _rideZ = 0.0f;  // the plug's place along the carrier on the first frame
    MissingReferences _missing;
};
