// A phone the charger plug charges by resting against it. Each accepted Charge adds to an
// integer charge and advances the fill image by amount / 100 (100 units fill an image,
// whatever maxCharge is), until the phone is full; a full phone refuses further charge.
// A regular phone switches its collider off when full (so the plug stops touching it) and
// raises OnCharged, then OnCharging. The level-end phone (levelEndPhone set, tagged
// "LevelEndPhone") wins the level through the game-state manager when full, then tips over
// (capacity below 100) or celebrates (100 and more); the cable also tips it over when it runs
// out after the end zone. While the plug is in, a regular phone's body is pushed back along
// its local z, and comes forward again when the plug leaves.
#pragma once

#include "engine/core/EventHook.h"
#include "engine/tween/TweenHandle.h"
#include "engine/world/Component.h"
#include "game/common/MissingReferences.h"

namespace engine {
class Collider;
class Image;
class Routine;
class SceneObject;
class Transform;
}  // namespace engine
class HapticSystem;

class Chargeable : public engine::Behaviour {
public:
    /// The most charge a file may give a phone, a stack or a spawner's start: ten thousand
    /// full images, far past any level, and small enough that sums of them stay in an int.
    static constexpr int MAX_CHARGE = 1000000;

    /// Level-end phone: shown until the celebration starts, then deactivated.
    engine::Ref<engine::SceneObject> levelEndCanvas;
    /// Level-end phone: activated when the celebration starts.
    engine::Ref<engine::SceneObject> levelEndFullCharge;
    /// Bolt effect template, spawned above the phone while bolts are on.
    engine::Ref<engine::SceneObject> boltEffect;
    /// The phone body the push-back tweens move.
    engine::Ref<engine::Transform> phoneGameObj;
    /// This is the level-end phone.
    bool levelEndPhone = false;
    /// The fill indicator each accepted charge advances.
    engine::Ref<engine::Image> chargeImg;
    /// Capacity, charge units, 1..MAX_CHARGE in files.
    int maxCharge = 100;
    /// Current charge, charge units, 0..MAX_CHARGE in files.
    int currentCharge = 5;
    /// The last push-back and come-front tweens; never cleared once set.
    engine::TweenHandle phoneGoBack;
    engine::TweenHandle phoneComeFront;
    /// Raised when a regular phone becomes full, and at the end of the celebration.
    engine::EventHook<> OnCharged;
    /// No operation raises it; for level bindings.
    engine::EventHook<> ChargedHaptic;
    /// Raised after each accepted charge of a regular phone, and twice in the celebration.
    engine::EventHook<> OnCharging;
    /// Raised when the plug stops charging a regular phone (its bolts are stopped here).
    engine::EventHook<> OnUnplugged;

    bool Charged() const { return _charged; }
    int MaxCharge() const { return maxCharge; }
    int CurrentCharge() const { return currentCharge; }

    /// Adds charge (the charger calls it once per stack).
    void Charge(int amount);
    /// Set currentCharge to the value, nothing else; for level bindings.
    void SetChargeAmount(int amount) { currentCharge = amount; }
    void UpdateCurrentCharge(int charge) { currentCharge = charge; }
    /// The plug has started charging this phone: push the body back to local z 0.4.
    void CollideWithCharger();
    /// The plug has stopped charging this phone: OnUnplugged, the body forward to local z 0.
    void CollideExitCharger();
    /// Completion of a regular phone: collider off, charged, OnCharged.
    void PerformCharged();
    /// The tip-over: the parent turns 90 degrees more about its own x over 0.9 s.
    void LevelEndPhoneAnimation();
    /// Switches the bolt spawner on (not once full) / off.
    void BoltEffects();
    void BoltEffectStop() { _chargeStart = false; }
    /// One heavy haptic 0.6 s from now.
    void StayForHaptic();

    /// The celebration: OnCharging with shakes and haptics at 0 and 0.7 s, OnCharged at 1.4 s.
    engine::Routine LevelEndAnimations();
    /// While the spawner is on: one bolt every 0.2 s, 0.7 above the phone.
    engine::Routine EffectSpawner();
    engine::Routine HapticNumerator();

    static void Describe(engine::TypeBuilder<Chargeable>& t);

private:
    void ShakeMainCamera();
    void RequestWarningHaptic();

    engine::Ref<HapticSystem> _hapticSystem;
    engine::Ref<engine::Collider> _collider;
    bool _chargeStart = false;  // the bolt spawner is on
    bool _charged = false;      // full; set once, never cleared
    MissingReferences _missing;
};
