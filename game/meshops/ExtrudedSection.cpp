/*
 * Sends every way of setting a placement through the matrix overload of Update, which splits the
 * matrix into translation, unit rotation and scale.
 */
#include "game/meshops/ExtrudedSection.h"

#include <cmath>

namespace MeshOperations {

using engine::Matrix4;
using engine::Quaternion;
using engine::Vector3;

ExtrudedSection::ExtrudedSection(const Vector3& position, const Quaternion& rotation,
                                 const Vector3& scale) {
    Update(position, rotation, scale);
}

ExtrudedSection::ExtrudedSection(const Matrix4& matrix) {
    Update(matrix);
}

void ExtrudedSection::Update(const Vector3& position, const Quaternion& rotation,
                             const Vector3& scale) {
    Update(engine::TRS(position, rotation, scale));
}

void ExtrudedSection::Update(const Matrix4& matrix) {
    matrix4X4 = matrix;
    position = Vector3(matrix[3]);
    glm::mat3 axes(matrix);
    float lengths[3] = {glm::length(axes[0]), glm::length(axes[1]), glm::length(axes[2])};
    rotation = engine::IdentityRotation();
    // Near-zero columns would make the divisions below meaningless. Lengths are never negative, so
    // one infinite length makes the sum infinite.
    if (lengths[0] > 1e-12f && lengths[1] > 1e-12f && lengths[2] > 1e-12f &&
        std::isfinite(lengths[0] + lengths[1] + lengths[2])) {
        // Columns (-2,0,0), (0,3,0), (0,0,1) give determinant -1; flipping x leaves the identity
        // rotation.
        glm::mat3 unit(axes[0] / lengths[0], axes[1] / lengths[1], axes[2] / lengths[2]);
        // A mirrored matrix is a rotation with one axis flipped: read it as a negative x scale.
        if (glm::determinant(unit) < 0.0f) unit[0] = -unit[0];
        rotation = glm::normalize(glm::quat_cast(unit));
    }
    // Measured against the rotation just found, so it must come last.
    scale = engine::LossyScale(matrix, rotation);
}

}  // namespace MeshOperations
