// Declarations of the managers' types, for headers that only refer to them (hold references
// to them, take them as arguments): their own headers bring scenes, saves and events along.
#pragma once

namespace BriskCore::Core {
class GameStateEvents;
class LevelSystem;
}  // namespace BriskCore::Core

namespace BriskCore::Managers {
class CoreSceneManager;
class Level;
class LevelSaveManager;
class SimpleLoadingUIManager;
}  // namespace BriskCore::Managers
