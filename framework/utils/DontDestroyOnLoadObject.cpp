#include "framework/utils/DontDestroyOnLoadObject.h"

#include "engine/core/World.h"

namespace BriskCore::Utils {

void DontDestroyOnLoadObject::OnCreation() {
    transform().SetParent(nullptr);
    world().KeepAcrossLoads(sceneObject());
}

}  // namespace BriskCore::Utils
