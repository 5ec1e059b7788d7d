// A box of `size` (full edge lengths, local units) around `center`.
#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider final : public Collider {
public:
    Vector3 size{1.0f};  // edge lengths along the local axes, local units

    static void Describe(TypeBuilder<BoxCollider>& type);

protected:
    ColliderGeometry Geometry() const override;
};

}  // namespace engine
