// A capsule around `center`: a cylinder with round caps along one local axis. `height` is the
// whole length, caps included (a height below twice the radius gives a sphere).
#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class CapsuleCollider final : public Collider {
public:
    float radius = 0.5f;  // local units
    float height = 2.0f;  // end to end along the axis, local units
    int direction = 1;    // the axis: 0 = X, 1 = Y, 2 = Z

    static void Describe(TypeBuilder<CapsuleCollider>& type);

protected:
    ColliderGeometry Geometry() const override;
};

}  // namespace engine
