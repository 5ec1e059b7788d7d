/*
 * Each tick applies a small extra turn, scaled by frame time, to the object's local rotation.
 */
#include "game/look/Spinner.h"

#include "engine/core/TypeInfo.h"
#include "engine/world/Transform.h"
#include "engine/world/World.h"

void Spinner::Describe(engine::TypeBuilder<Spinner>& t) {
    t.Base<engine::Behaviour>().Field<&Spinner::axis>("axis").Field<&Spinner::degreesPerSecond>(
        "degreesPerSecond");
}

void Spinner::Tick() {
    const float length = glm::length(axis);
    // Skips a near-zero axis, which cannot be normalised; the negated test also rejects NaN.
    if (!(length > 1e-6f)) return;
    const float angle = glm::radians(degreesPerSecond) * world().time().DeltaTime();
    engine::Transform& t = transform();
    // Multiplying on the left keeps the axis in parent space.
    t.SetLocalRotation(glm::angleAxis(angle, axis / length) * t.LocalRotation());
}
