// One playable level: whether it has a level scene of its own (loaded additively on top of
// the main scene) and which one, plus two hooks that run when it becomes the current level
// and when it is left. A data asset (data/NAME.json, type "Level"); games derive their own
// level types from it and override Load and Unload.
#pragma once

#include "engine/data/DataAsset.h"
#include "framework/utils/SceneField.h"

namespace BriskCore::Managers {

class Level : public engine::DataAsset {
public:
    bool HasAdditiveScene() const { return hasAdditiveScene; }
    const Utils::SceneField& LevelScene() const { return levelScene; }

    /// Runs on the level about to become current, after the previous level's Unload and
    /// before its level scene is requested. Does nothing here.
    virtual void Load() {}
    /// Runs on the level being left, before its level scene is unloaded. Does nothing here.
    virtual void Unload() {}

    /// Refuses a level that says it has a level scene but names none.
    void OnLoaded() override;

    /// The level has a level scene, loaded additively on top of the main scene; when false,
    /// loading the level loads no scene.
    bool hasAdditiveScene = false;
    /// The level scene's name; read only when hasAdditiveScene is set.
    Utils::SceneField levelScene;

    static void Describe(engine::TypeBuilder<Level>& t);
};

}  // namespace BriskCore::Managers
