/*
 * Registers the capsule's fields with their limits and copies them unchanged into the geometry.
 */
#include "engine/physics/CapsuleCollider.h"

#include "engine/core/TypeInfo.h"

namespace engine {

void CapsuleCollider::Describe(TypeBuilder<CapsuleCollider>& type) {
    type.Base<Collider>()
        .Field<&CapsuleCollider::radius>("radius", AtLeast(0))
        .Field<&CapsuleCollider::height>("height", AtLeast(0))
        .Field<&CapsuleCollider::direction, 0, 2>("direction");
}

// Height goes out with the caps included: radius 0.5 and height 2 leave a straight part of 2 - 2 *
// 0.5 = 1.
ColliderGeometry CapsuleCollider::Geometry() const {
    ColliderGeometry geometry;
    geometry.shape = ColliderShape::Capsule;
    geometry.radius = radius;
    geometry.height = height;
    geometry.direction = direction;
    return geometry;
}

}  // namespace engine
