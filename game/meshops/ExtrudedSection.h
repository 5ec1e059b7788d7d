// One placement of a swept cross-section, held both as a 4x4 matrix and as position,
// rotation and scale. The four always describe the same placement: every constructor and
// update sets them together, and a section made from position, rotation and scale keeps the
// rotation and scale read back from its matrix.
#pragma once

#include "engine/math/Math.h"

namespace MeshOperations {

class ExtrudedSection {
public:
    ExtrudedSection() = default;
    ExtrudedSection(const engine::Vector3& position, const engine::Quaternion& rotation,
                    const engine::Vector3& scale);
    explicit ExtrudedSection(const engine::Matrix4& matrix);

    /// The translation-rotation-scale matrix of the three values.
    void Update(const engine::Vector3& position, const engine::Quaternion& rotation,
                const engine::Vector3& scale);
    /// The matrix as given; position, rotation and scale read from it. A matrix that has
    /// lost an axis (scale 0) has no rotation of its own: identity is kept then.
    void Update(const engine::Matrix4& matrix);

    const engine::Matrix4& Matrix4X4() const { return matrix4X4; }
    const engine::Vector3& Position() const { return position; }
    const engine::Quaternion& Rotation() const { return rotation; }
    const engine::Vector3& Scale() const { return scale; }

    bool operator==(const ExtrudedSection&) const = default;

private:
    engine::Matrix4 matrix4X4{0.0f};
    engine::Vector3 position{0.0f};
    engine::Quaternion rotation{0.0f, 0.0f, 0.0f, 0.0f};
    engine::Vector3 scale{0.0f};
};

}  // namespace MeshOperations
