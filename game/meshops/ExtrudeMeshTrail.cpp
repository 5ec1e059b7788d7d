/*
 * Each tick refreshes the target heading after enough movement, then eases the rotation toward it.
 */
#include "game/meshops/ExtrudeMeshTrail.h"

#include <algorithm>

#include "engine/core/TypeInfo.h"
#include "engine/world/World.h"

void ExtrudeMeshTrail::Describe(engine::TypeBuilder<ExtrudeMeshTrail>& t) {
    t.Base<engine::Behaviour>()
        .Field<&ExtrudeMeshTrail::rotationSpeed>("rotationSpeed", engine::AtLeast(0))
        .Unit("shares of the turn per second")
        .Field<&ExtrudeMeshTrail::spacingThreshold>("spacingThreshold", engine::AtLeast(0));
}

void ExtrudeMeshTrail::OnCreation() {
    // Starting from the current pose means no turn happens until the first heading is taken.
    lastPosition = Position();
    targetRotation = Rotation();
}

void ExtrudeMeshTrail::Tick() {
    const engine::Vector3 delta = Position() - lastPosition;
    if (glm::dot(delta, delta) >= spacingThreshold * spacingThreshold) {
        targetRotation = engine::LookRotation(delta, engine::axis::UP);
        lastPosition = Position();
    }
    // At rate 7.5 a 0.02 s frame closes 0.15 of the turn; a 0.2 s frame gives 1.5, clamped to 1 to
    // prevent overshoot.
    float t = std::clamp(world().time().DeltaTime() * rotationSpeed, 0.0f, 1.0f);
    SetRotation(engine::Nlerp(Rotation(), targetRotation, t));
}
