#include "engine/physics/CapsuleCollider.h"

#include <limits>

namespace engine {

REGISTER_TYPE(CapsuleCollider);

void CapsuleCollider::Describe(TypeBuilder<CapsuleCollider>& type) {
    type.Base<Collider>()
        .Field<&CapsuleCollider::radius, 0.0f, std::numeric_limits<float>::max()>("radius")
        .Field<&CapsuleCollider::height, 0.0f, std::numeric_limits<float>::max()>("height")
        .Field<&CapsuleCollider::direction, 0, 2>("direction");
}

ColliderGeometry CapsuleCollider::Geometry() const {
    ColliderGeometry geometry;
    geometry.shape = ColliderShape::Capsule;
    geometry.radius = radius;
    geometry.height = height;
    geometry.direction = direction;
    return geometry;
}

}  // namespace engine
