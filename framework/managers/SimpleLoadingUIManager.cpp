#include "framework/managers/SimpleLoadingUIManager.h"

#include "engine/core/TypeInfo.h"

namespace BriskCore::Managers {

void SimpleLoadingUIManager::Describe(engine::TypeBuilder<SimpleLoadingUIManager>& t) {
    t.Base<BaseLoadingManager<SimpleLoadingUIManager>>()
        .Field<&SimpleLoadingUIManager::canvas>("canvas")
        .Field<&SimpleLoadingUIManager::loadingDelay>("loadingDelay", engine::AtLeast(0))
        .Unit("seconds")
        .Field<&SimpleLoadingUIManager::freezeTimeOnDelay>("freezeTimeOnDelay");
}

void SimpleLoadingUIManager::OnFirstFrame() {
    SetCanvasActive(true);
}

void SimpleLoadingUIManager::OnLoadingStarted() {
    StopAllRoutines();
    // The canvas may be this very object, hidden by the last delay: no routine can start on
    // an inactive object, and showing takes no waiting, so it is done here.
    if (!sceneObject().ActiveInHierarchy()) {
        SetCanvasActive(true);
        return;
    }
    StartRoutine(UpdateLoading(true));
}

void SimpleLoadingUIManager::OnLoadingEnded() {
    StopAllRoutines();
    StartRoutine(UpdateLoading(false));
}

engine::Routine SimpleLoadingUIManager::UpdateLoading(bool activate) {
    if (activate) {
        SetCanvasActive(true);
        co_return;
    }
    bool froze = freezeTimeOnDelay;
    if (froze) world().time().SetTimeScale(0.0f);
    co_await engine::WaitRealSeconds(loadingDelay);
    if (froze) world().time().SetTimeScale(1.0f);
    SetCanvasActive(false);
}

void SimpleLoadingUIManager::SetCanvasActive(bool active) {
    if (canvas) canvas->sceneObject().SetActive(active);
}

}  // namespace BriskCore::Managers
