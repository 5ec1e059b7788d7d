#include "engine/render/RenderTypes.h"

#include "engine/core/TypeInfo.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Sky.h"

namespace engine {

void RegisterRenderTypes() {
    TypeRegistry::Add<Camera, Light, Sky>(__FILE__);
}

}  // namespace engine
