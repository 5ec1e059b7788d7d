/*
 * Passes the six ui types to the type registry in one call.
 */
#include "engine/ui/UiTypes.h"

#include "engine/core/TypeInfo.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextLabel3D.h"

namespace engine {

void RegisterUiTypes() {
    // __FILE__ expands here, so the registry receives this source file's path.
    TypeRegistry::Add<RectTransform, Canvas, Text, Button, Image, TextLabel3D>(__FILE__);
}

}  // namespace engine
