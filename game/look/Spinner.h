// Turns its object steadily about an axis of its parent's space (a coil on the road).
#pragma once

#include "engine/math/Math.h"
#include "engine/world/Component.h"

class Spinner : public engine::Behaviour {
public:
    engine::Vector3 axis{0.0f, 1.0f, 0.0f};
    float degreesPerSecond = 45.0f;

    void Tick() override;

    static void Describe(engine::TypeBuilder<Spinner>& t);
};
