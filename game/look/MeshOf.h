// Shows another filter's mesh, whatever it is now: a cable's shadow draws the cable's tube,
// rebuilt every frame, flattened by its own transform.
#pragma once

#include "engine/world/Component.h"

namespace engine {
class MeshFilter;
}

class MeshOf : public engine::Behaviour {
public:
    /// The filter whose mesh this object's MeshFilter shows.
    engine::Ref<engine::MeshFilter> source;

    void LateTick() override;

    static void Describe(engine::TypeBuilder<MeshOf>& t);
};
