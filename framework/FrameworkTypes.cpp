/*
 * Hands the framework's concrete types to the by-name registry in two calls, managers first and
 * then utilities; a new type that data files must name has to join one of the lists.
 */
#include "framework/FrameworkTypes.h"

#include "engine/core/TypeInfo.h"
#include "framework/managers/GameStateEvents.h"
#include "framework/managers/Level.h"
#include "framework/managers/LevelSystem.h"
#include "framework/managers/SimpleLoadingUIManager.h"
#include "framework/utils/DontDestroyOnLoadObject.h"
#include "framework/utils/OrderedUpdate.h"
#include "framework/utils/SceneManagement.h"
#include "framework/utils/TimeManager.h"

namespace BriskCore {

using engine::TypeRegistry;

void RegisterFrameworkTypes() {
    // The generic manager bases are not listed: a class template is no type until a game supplies
    // its arguments.
    TypeRegistry::Add<Managers::SimpleLoadingUIManager, Core::LevelSystem, Managers::Level,
                      Core::GameStateEvents>(__FILE__);
    // __FILE__ expands to the path of this source file, not of the headers declaring the types, so
    // both calls pass the same value.
    TypeRegistry::Add<Utils::DontDestroyOnLoadObject, Utils::TimeManager, OrderedUpdatePreCallback,
                      OrderedUpdatePostCallback, Utils::SceneManagement>(__FILE__);
}

}  // namespace BriskCore
