/*
 * Takes the deformer's own position into mesh space once per call, then moves vertices along the
 * line to it, weighted by squared distance so that no vertex needs a square root.
 */
#include "engine/deform/MagnetDeformer.h"

#include <cmath>

#include "engine/core/TypeInfo.h"
#include "engine/world/Transform.h"

namespace engine {

void MagnetDeformer::Describe(TypeBuilder<MagnetDeformer>& type) {
    type.Base<Deformer>()
        .Field<&MagnetDeformer::factor>("factor")
        .Field<&MagnetDeformer::radius>("radius")
        .Operation<&MagnetDeformer::SetFactor>("SetFactor");
}

bool MagnetDeformer::AppendInputs(std::vector<uint32_t>& inputs) const {
    const Vector3 position = transform().Position();
    for (float value : {factor, radius, position.x, position.y, position.z})
        AppendBits(inputs, value);
    return true;
}

bool MagnetDeformer::ChangesNothing() const {
    // The negated comparison makes a NaN radius count as no reach too.
    return factor == 0.0f || !std::isfinite(factor) || !(radius > 0.0f);
}

void MagnetDeformer::Deform(MeshDeformation& mesh) const {
    if (ChangesNothing()) return;
    const Vector3 point = Vector3(mesh.worldToMesh * Vector4(transform().Position(), 1.0f));
    const float radiusSquared = radius * radius;
    const float strength = std::abs(factor);
    const float direction = factor > 0.0f ? 1.0f : -1.0f;
    for (Vector3& p : mesh.positions) {
        const Vector3 toPoint = point - p;
        const float squared = glm::dot(toPoint, toPoint);
        // Also skips a NaN distance.
        if (!(squared < radiusSquared)) continue;
        const float closeness = 1.0f - squared / radiusSquared;
        const float weight = closeness * closeness;
        // With factor 1, radius 2 and distance 1, closeness is 0.75, weight 0.5625 and the share 1
        // - exp(-0.5625), about 0.43.
        p += toPoint * (direction * -std::expm1(-strength * weight));
    }
}

}  // namespace engine
