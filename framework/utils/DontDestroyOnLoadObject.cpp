/*
 * On creation, makes the object a root first and only then has the world keep it, because a child
 * cannot be kept.
 */
#include "framework/utils/DontDestroyOnLoadObject.h"

#include "engine/core/TypeInfo.h"
#include "engine/world/World.h"

namespace BriskCore::Utils {

void DontDestroyOnLoadObject::Describe(engine::TypeBuilder<DontDestroyOnLoadObject>& t) {
    t.Base<engine::Behaviour>();
}

void DontDestroyOnLoadObject::OnCreation() {
    transform().SetParent(nullptr);
    world().KeepAcrossLoads(sceneObject());
}

}  // namespace BriskCore::Utils
