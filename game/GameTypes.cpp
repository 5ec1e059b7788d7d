/*
 * Enters the game's own component types in the engine's type registry, in one function with one
 * call for each source folder. Including a header registers nothing by itself: a type is entered
 * when RegisterGameTypes runs and names it. A new component therefore needs both its include above
 * and its name in the call for its folder. The framework's components, such as TimeManager and
 * SceneManagement, are not entered here.
 */
#include "game/GameTypes.h"

#include "engine/core/TypeInfo.h"
#include "game/cable/Cable.h"
#include "game/cable/CableCrossSection.h"
#include "game/cable/CableExtrusionRenderer.h"
#include "game/cable/CableSplineUpdater.h"
#include "game/feedback/BoltSprite.h"
#include "game/feedback/EffectBurst.h"
#include "game/feedback/HapticSystem.h"
#include "game/feedback/PhoneChargeDeformer.h"
#include "game/feedback/PickUpPop.h"
#include "game/feedback/SoundSystem.h"
#include "game/flow/BriskAnalytics.h"
#include "game/flow/FrameRateTester.h"
#include "game/flow/GameSettingsHandler.h"
#include "game/flow/GameStateCallbacks.h"
#include "game/flow/GameStateManager.h"
#include "game/flow/LevelSystemLoader.h"
#include "game/flow/TimeMotionHandler.h"
#include "game/interactables/Arrow.h"
#include "game/interactables/BasicInteractable.h"
#include "game/interactables/ChargeImg.h"
#include "game/interactables/ChargeText.h"
#include "game/interactables/Chargeable.h"
#include "game/interactables/ChargeableColorizer.h"
#include "game/interactables/Charger.h"
#include "game/interactables/ChargerObstacleControl.h"
#include "game/interactables/CollectableAnimation.h"
#include "game/interactables/Collectible.h"
#include "game/interactables/LevelEndFirstTrigger.h"
#include "game/interactables/PhoneSpawner.h"
#include "game/level/RoadPlacement.h"
#include "game/look/Look.h"
#include "game/look/MeshOf.h"
#include "game/look/Spinner.h"
#include "game/meshops/ExtrudeMeshTrail.h"
#include "game/meshops/ExtrudedMesh.h"
#include "game/meshops/Extruder.h"
#include "game/player/CameraHandler.h"
#include "game/player/InputProvider.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerInputData.h"
#include "game/player/ScreenSpaceJoytick.h"
#include "game/ui/GameMenu.h"
#include "game/ui/LevelHud.h"
#include "game/ui/LevelLoadErrorPanel.h"
#include "game/ui/LevelNumberText.h"
#include "game/ui/PausePanel.h"
#include "game/ui/SoundToggle.h"
#include "game/ui/StartOverlay.h"

using engine::TypeRegistry;

void RegisterGameTypes() {
    // The macro expands to the path of this source file, not of the header that declares a type,
    // so every call in this function passes the same string.
    TypeRegistry::Add<Cable, CableSplineUpdater, CableExtrusionRenderer, CableCrossSection>(
        __FILE__);
    TypeRegistry::Add<HapticSystem, SoundSystem, BoltSprite, PhoneChargeDeformer, PickUpPop,
                      EffectBurst>(__FILE__);
    TypeRegistry::Add<GameStateCallbacks, GameStateManager, TimeMotionHandler, BriskAnalytics,
                      FrameRateTester, GameSettingsHandler, LevelSystemLoader>(__FILE__);
    TypeRegistry::Add<Collectible, Arrow, ChargeImg, PhoneSpawner, ChargeText, CollectableAnimation,
                      LevelEndFirstTrigger, ChargeableColorizer, Chargeable, Charger,
                      BasicInteractable, ChargerObstacleControl>(__FILE__);
    // Two of these types live in the MeshOperations namespace and need the qualifier;
    // ExtrudeMeshTrail, from the same folder, is named without one.
    TypeRegistry::Add<MeshOperations::ExtrudedMesh, MeshOperations::Extruder, ExtrudeMeshTrail>(
        __FILE__);
    // ScreenSpaceJoytick is spelled as its class and header are, so a change of spelling has to be
    // made in all of them together.
    TypeRegistry::Add<CameraHandler, PlayerController, InputProvider, ScreenSpaceJoytick,
                      PlayerInputData>(__FILE__);
    TypeRegistry::Add<GameMenu, LevelNumberText, SoundToggle, LevelLoadErrorPanel, PausePanel,
                      LevelHud, StartOverlay>(__FILE__);
    TypeRegistry::Add<RoadPlacement>(__FILE__);
    TypeRegistry::Add<Look, Spinner, MeshOf>(__FILE__);
}
