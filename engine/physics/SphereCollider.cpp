#include "engine/physics/SphereCollider.h"

#include <limits>

namespace engine {

REGISTER_TYPE(SphereCollider);

void SphereCollider::Describe(TypeBuilder<SphereCollider>& type) {
    type.Base<Collider>().Field<&SphereCollider::radius, 0.0f, std::numeric_limits<float>::max()>(
        "radius");
}

ColliderGeometry SphereCollider::Geometry() const {
    ColliderGeometry geometry;
    geometry.shape = ColliderShape::Sphere;
    geometry.radius = radius;
    return geometry;
}

}  // namespace engine
