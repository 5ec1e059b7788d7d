// Makes its scene object survive scene loads: on creation the object is detached from its
// parent (only root objects can be kept) and moved to the persistent scene. There is no check
// for copies: a scene holding one that is loaded twice leaves two kept objects.
#pragma once

#include "engine/world/Component.h"

namespace BriskCore::Utils {

class DontDestroyOnLoadObject : public engine::Behaviour {
public:
    void OnCreation() override;

    static void Describe(engine::TypeBuilder<DontDestroyOnLoadObject>& t);
};

}  // namespace BriskCore::Utils
