/*
 * Describes a box to the collider base; geometry fields other than shape and size keep their
 * defaults, so equality depends on size alone.
 */
#include "engine/physics/BoxCollider.h"

#include "engine/core/TypeInfo.h"

namespace engine {

void BoxCollider::Describe(TypeBuilder<BoxCollider>& type) {
    type.Base<Collider>().Field<&BoxCollider::size>("size");
}

ColliderGeometry BoxCollider::Geometry() const {
    ColliderGeometry geometry;
    geometry.shape = ColliderShape::Box;
    geometry.size = size;
    return geometry;
}

}  // namespace engine
