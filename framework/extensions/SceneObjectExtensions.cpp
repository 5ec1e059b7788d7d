/*
 * Forwards to the object's transform and returns a copy, so editing the result moves nothing.
 */
#include "framework/extensions/SceneObjectExtensions.h"

namespace BriskCore::Extensions {

engine::Vector3 SceneObjectExtensions::GetPosition(const engine::SceneObject& go) {
    return go.transform().Position();
}

}  // namespace BriskCore::Extensions
