/*
 * Exposes the radius, with a lower bound of 0, and reports the sphere as a ColliderGeometry with
 * the radius still unscaled.
 */
#include "engine/physics/SphereCollider.h"

#include "engine/core/TypeInfo.h"

namespace engine {

void SphereCollider::Describe(TypeBuilder<SphereCollider>& type) {
    type.Base<Collider>().Field<&SphereCollider::radius>("radius", AtLeast(0));
}

ColliderGeometry SphereCollider::Geometry() const {
    ColliderGeometry geometry;
    geometry.shape = ColliderShape::Sphere;
    geometry.radius = radius;
    return geometry;
}

}  // namespace engine
