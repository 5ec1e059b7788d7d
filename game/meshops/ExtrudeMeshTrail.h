// Turns its object smoothly toward the direction it has been moving, so that the sections an
// Extruder on the same object records face along the path. A new heading is taken only after
// the object has moved `spacingThreshold` since the last one; each frame the object turns a
// share (frame delta x `rotationSpeed`) of the way toward it.
#pragma once

#include "engine/world/Component.h"
#include "engine/world/Transform.h"

class ExtrudeMeshTrail : public engine::Behaviour {
public:
    /// Turn rate: the share of the remaining turn closed per second (per frame: delta x rate).
    float rotationSpeed = 7.5f;
    /// Units the object must move before a new heading is taken.
    float spacingThreshold = 0.1f;

    void OnCreation() override;
    void Tick() override;

    engine::Vector3 Position() const { return transform().Position(); }
    void SetPosition(const engine::Vector3& position) { transform().SetPosition(position); }
    engine::Quaternion Rotation() const { return transform().Rotation(); }
    void SetRotation(const engine::Quaternion& rotation) { transform().SetRotation(rotation); }

    static void Describe(engine::TypeBuilder<ExtrudeMeshTrail>& t);

private:
    engine::Vector3 lastPosition{0.0f};
    engine::Quaternion targetRotation = engine::IdentityRotation();
};
