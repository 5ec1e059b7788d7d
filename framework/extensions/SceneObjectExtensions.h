// Small helpers on scene objects that framework and game code share.
#pragma once

#include "engine/world/SceneObject.h"

namespace BriskCore::Extensions {

class SceneObjectExtensions {
public:
    /// The world position of `go` (its transform's position, not its local one).
    static engine::Vector3 GetPosition(const engine::SceneObject& go);
};

}  // namespace BriskCore::Extensions
