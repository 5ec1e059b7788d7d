#include "framework/managers/SimpleLoadingUIManager.h"

namespace BriskCore::Managers {

void SimpleLoadingUIManager::OnFirstFrame() {
    SetCanvasActive(true);
}

void SimpleLoadingUIManager::OnLoadingStarted() {
    StopAllRoutines();
    // Showing needs no waiting, so it is done here rather than in a routine: a routine cannot
    // start while this object is inactive (the canvas may be this very object).
    SetCanvasActive(true);
}

void SimpleLoadingUIManager::OnLoadingEnded() {
    StopAllRoutines();
    StartRoutine(HideAfterDelay());
}

engine::Routine SimpleLoadingUIManager::HideAfterDelay() {
    bool froze = freezeTimeOnDelay;
    if (froze) world().time().SetTimeScale(0.0f);
    co_await engine::WaitRealSeconds(loadingDelay);
    if (froze) world().time().SetTimeScale(1.0f);
    SetCanvasActive(false);
}

void SimpleLoadingUIManager::SetCanvasActive(bool active) {
    if (canvas) canvas->SetActive(active);
}

REGISTER_TYPE(SimpleLoadingUIManager);

}  // namespace BriskCore::Managers
