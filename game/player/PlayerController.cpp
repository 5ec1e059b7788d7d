/*
 * Turns shared input into sideways velocity and yaw for a physics body, and lets contacts switch
 * that steering off. Each tick copies the horizontal axis, then passes it to Rotate and Move,
 * which obey canRotate and canMove separately. Collision and trigger callbacks change those flags,
 * so a contact takes effect on the next Rotate or Move call. Entering the end zone hands the plug
 * over from velocity steering to tweens.
 */
#include "game/player/PlayerController.h"

#include <algorithm>

#include "engine/core/TypeInfo.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/RigidBody.h"
#include "engine/tween/Tweens.h"
#include "engine/world/World.h"
#include "game/player/InputOrder.h"
#include "game/player/PlayerInputData.h"

void PlayerController::Describe(engine::TypeBuilder<PlayerController>& t) {
    t.Base<engine::Behaviour>()
        .ExecutionOrder(input_order::CONTROLLER)
        .Field<&PlayerController::firstTrigger>("firstTrigger")
        .Field<&PlayerController::horizontalInput>("horizontalInput", engine::Between(-1, 1))
        .Field<&PlayerController::canRotate>("canRotate")
        .RequiredField<&PlayerController::rb>("rb")
        .Field<&PlayerController::horizontalMoveAmount>("horizontalMoveAmount", engine::AtLeast(0))
        .Unit("units per second")
        .Field<&PlayerController::horizontalLerpSpeed>("horizontalLerpSpeed", engine::AtLeast(0))
        .Field<&PlayerController::localXLimit>("localXLimit", engine::AtLeast(0))
        .Field<&PlayerController::maxRotationAngle, 0, 180>("maxRotationAngle")
        .Unit("degrees")
        .Field<&PlayerController::rotSpeed>("rotSpeed", engine::AtLeast(0))
        .Unit("degrees")
        .RequiredField<&PlayerController::playerInputData>("playerInputData")
        .Field<&PlayerController::canMove>("canMove")
        .Operation<&PlayerController::Rotate>("Rotate")
        .Operation<&PlayerController::Move>("Move");
}

namespace {
constexpr const char* OBSTACLE_TAG = "Obstacle";
constexpr const char* END_ZONE_TAG = "FirstTrigger";
constexpr float YAW_SECONDS = 0.1f;
constexpr float GLIDE_SECONDS = 0.15f;
}  // namespace

void PlayerController::OnFirstFrame() {
    _myTransform = &transform();
    // This local z is the target of the end-zone glide, so it must be captured before physics can
    // shift the plug along its carrier.
    _rideZ = transform().LocalPosition().z;
}

void PlayerController::Tick() {
    if (!_missing.Require<&PlayerController::playerInputData>(*this, "Tick")) return;
    horizontalInput = playerInputData->Horizontal;
    Rotate(horizontalInput);
    Move(horizontalInput);
}

void PlayerController::Rotate(float input) {
    if (!canRotate) return;
    // The limit must not be negative, because std::clamp needs its lower bound to be no greater
    // than its upper; the field's 0 to 180 range ensures that. With the defaults, input 1 gives 10
    // degrees, well inside 45; a rotSpeed of 60 would be cut to 45.
    float limit = float(maxRotationAngle);
    float yaw = std::clamp(rotSpeed * input, -limit, limit);
    rotateTween = world().Service<engine::Tweens>().LocalRotate(
        transform(), {0.0f, yaw, 0.0f}, YAW_SECONDS, engine::RotateMode::Fast);
}

void PlayerController::Move(float input) {
    if (!canMove) return;
    if (!_missing.Require<&PlayerController::rb>(*this, "Move")) return;
    engine::Transform* parent = transform().Parent();
    if (!parent) {
        // Without a parent there is no axis to steer along, so the body keeps whatever velocity it
        // had.
        _missing.ErrorOnce(*this, "Move.parent",
                           "the plug has no parent to steer across; Move does nothing");
        return;
    }
    // Using the parent's axis keeps steering straight across the carrier however far the plug
    // itself has yawed. Zero input writes zero velocity, which stops the sideways motion.
    rb->SetVelocity(parent->Right() * input * horizontalMoveAmount);
}

void PlayerController::OnTriggerEnter(engine::Collider& other) {
    if (!other.sceneObject().CompareTag(END_ZONE_TAG)) return;
    firstTrigger = true;
    if (_missing.Require<&PlayerController::rb>(*this, "OnTriggerEnter")) rb->isKinematic = true;
    // Clearing both flags keeps later ticks from starting new yaw tweens or writing velocity
    // against the glide below. A missing body skips only the kinematic switch.
    canRotate = false;
    canMove = false;
    engine::Tweens& tweens = world().Service<engine::Tweens>();
    tweens.LocalMoveX(transform(), 0.0f, GLIDE_SECONDS).SetEase(engine::Ease::Linear);
    // Back to its place on the carrier too: a phone met on a long frame pushes the plug's
    // body back by a little, and the carrier's run ends with the plug reaching only a few
    // millimetres into the level-end phone, so a plug left short would never charge it.
    tweens.LocalMoveZ(transform(), _rideZ, GLIDE_SECONDS).SetEase(engine::Ease::Linear);
    // Started directly because Rotate would now return early. It takes 0.1 s against the glide's
    // 0.15 s, so the plug is straight before it is centred.
    tweens.LocalRotate(transform(), {0.0f, 0.0f, 0.0f}, YAW_SECONDS, engine::RotateMode::Fast);
}

void PlayerController::OnCollisionStay(const engine::Collision& collision) {
    if (!collision.collider().sceneObject().CompareTag(OBSTACLE_TAG)) return;
    // The handle is empty until Rotate has started a first tween, hence the test.
    if (rotateTween) rotateTween.Kill(true);
    canRotate = false;
}

void PlayerController::OnCollisionExit(const engine::Collision& collision) {
    if (collision.collider().sceneObject().CompareTag(OBSTACLE_TAG)) canRotate = true;
}
