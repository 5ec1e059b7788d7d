/*
 * Offsets positions along one of the two normal sets in the MeshDeformation and leaves the normals
 * themselves unchanged.
 */
#include "engine/deform/InflateDeformer.h"

#include <cmath>

#include "engine/core/TypeInfo.h"

namespace engine {

void InflateDeformer::Describe(TypeBuilder<InflateDeformer>& type) {
    type.Base<Deformer>().Field<&InflateDeformer::amount>("amount").Field<&InflateDeformer::smooth>(
        "smooth");
}

bool InflateDeformer::AppendInputs(std::vector<uint32_t>& inputs) const {
    AppendBits(inputs, amount);
    inputs.push_back(smooth ? 1u : 0u);
    return true;
}

bool InflateDeformer::ChangesNothing() const {
    // Without the finite test, a NaN or infinite amount would spread into the positions.
    return amount == 0.0f || !std::isfinite(amount);
}

void InflateDeformer::Deform(MeshDeformation& mesh) const {
    if (ChangesNothing()) return;
    // Indexed by vertex below, so the chosen span must cover every position.
    const Vector3* along = smooth ? mesh.smoothNormals.data() : mesh.normals.data();
    for (size_t i = 0; i < mesh.positions.size(); ++i)
        mesh.positions[i] += along[i] * amount;
}

}  // namespace engine
