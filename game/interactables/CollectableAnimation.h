// A marker a level may place on a coil's parts; it has no fields and does nothing.
#pragma once

#include "engine/world/Component.h"

class CollectableAnimation : public engine::Behaviour {
public:
    static void Describe(engine::TypeBuilder<CollectableAnimation>& t);
};
