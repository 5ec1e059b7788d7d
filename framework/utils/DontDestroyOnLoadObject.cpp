/*
 * Keeps its object across scene loads, detaching it first because only roots qualify.
 */
#include "framework/utils/DontDestroyOnLoadObject.h"

#include "engine/world/World.h"

namespace BriskCore::Utils {

void DontDestroyOnLoadObject::OnCreation() {
    transform().SetParent(nullptr);
    world().KeepAcrossLoads(sceneObject());
}

}  // namespace BriskCore::Utils
