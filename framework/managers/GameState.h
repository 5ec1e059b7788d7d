// The states a level passes through, as the framework's generic game manager
// (BaseGameManager) holds them. The values are fixed: data and saved state use the numbers.
#pragma once

#include <cstdint>

namespace BriskCore::Managers {

enum class GameState : int32_t {
    Beginning = 0,
    Play = 1,
    Pause = 2,
    Win = 3,
    GameOver = 4,
};

}  // namespace BriskCore::Managers
