// What the app's loop tells the game about the app as a whole: that its window was out of
// sight (minimised; in the browser, the page hidden: another app in front, a background
// tab). The loop runs no frames while it is, and reports it once, at the first frame after,
// before that frame runs: the game pauses there (the level's pause panel). Reached with
// world.Service<AppLifecycle>().
#pragma once

#include "engine/core/Delegate.h"
#include "engine/world/FrameSystem.h"

namespace engine {

class World;

class AppLifecycle final : public FrameSystem {
public:
    explicit AppLifecycle(World&) {}

    /// Raised once per time the window was out of sight, when it is back.
    CallbackList<> wasHidden;
    void ReportWasHidden() { wasHidden.Invoke(); }
};

}  // namespace engine
