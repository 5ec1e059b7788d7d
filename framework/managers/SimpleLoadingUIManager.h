// The framework's loading screen: shows a canvas while scenes load and hides it a fixed
// real-time delay after the last completed load, optionally freezing game time during that
// delay. The canvas is up from the first frame, so the screen covers start-up until the first
// level is in place. Every notification restarts the hide delay; a new request during the
// delay keeps the screen up (and, when time was frozen, leaves it frozen until a later delay
// completes and sets the time scale to exactly 1).
//
// The canvas is a UI canvas; its scene object is what is shown and hidden. It should be this
// component's object or a child of it, so that it is kept across scene loads with it.
#pragma once

#include "engine/core/Routine.h"
#include "engine/ui/Canvas.h"
#include "engine/world/SceneObject.h"
#include "framework/managers/BaseLoadingManager.h"

namespace BriskCore::Managers {

class SimpleLoadingUIManager : public BaseLoadingManager<SimpleLoadingUIManager> {
public:
    /// The loading screen: its scene object is activated and deactivated.
    engine::Ref<engine::Canvas> canvas;
    /// Real-time seconds the screen stays up after a load completes.
    float loadingDelay = 1.0f;
    /// Freeze game time (time scale 0) during that delay.
    bool freezeTimeOnDelay = false;

    void OnFirstFrame() override;

    static void Describe(engine::TypeBuilder<SimpleLoadingUIManager>& t);

protected:
    void OnLoadingStarted() override;
    void OnLoadingEnded() override;

private:
    /// activate: shows the canvas and ends at once. Otherwise freezes time when asked, waits
    /// loadingDelay real seconds, restores scale 1 and hides the canvas.
    engine::Routine UpdateLoading(bool activate);
    void SetCanvasActive(bool active);
};

}  // namespace BriskCore::Managers
