// A sphere of `radius` around `center`; under a non-uniform scale it takes the largest axis.
#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class SphereCollider final : public Collider {
public:
    float radius = 0.5f;  // local units

    static void Describe(TypeBuilder<SphereCollider>& type);

protected:
    ColliderGeometry Geometry() const override;
};

}  // namespace engine
