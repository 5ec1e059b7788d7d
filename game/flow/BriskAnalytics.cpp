/*
 * Turns shared game-state events into calls on the Analytics service. OnEnabled adds three
 * handlers and OnDisabled removes them; in between, OnPlay stamps the game time, and OnWin and
 * OnGameOver both go through ReportFinished, which measures from that stamp. _listenedTo records
 * where the listeners went and also tells the handlers whether to report.
 */
#include "game/flow/BriskAnalytics.h"

#include "engine/core/TypeInfo.h"
#include "engine/platform/Analytics.h"
#include "engine/world/World.h"
#include "framework/managers/GameStateEvents.h"
#include "framework/managers/LevelSystem.h"

void BriskAnalytics::Describe(engine::TypeBuilder<BriskAnalytics>& t) {
    t.Base<engine::Behaviour>()
        .Field<&BriskAnalytics::levelSystem>("levelSystem")
        .Field<&BriskAnalytics::gameStateEvents>("gameStateEvents")
        .Field<&BriskAnalytics::track>("track");
}

void BriskAnalytics::OnEnabled() {
    _listenedTo = gameStateEvents;
    if (!_listenedTo) return;
    _listenedTo->OnPlay.AddListener<&BriskAnalytics::OnPlay>(this);
    _listenedTo->OnWin.AddListener<&BriskAnalytics::OnWin>(this);
    _listenedTo->OnGameOver.AddListener<&BriskAnalytics::OnGameOver>(this);
}

void BriskAnalytics::OnDisabled() {
    if (_listenedTo) {
        _listenedTo->OnPlay.RemoveListener<&BriskAnalytics::OnPlay>(this);
        _listenedTo->OnWin.RemoveListener<&BriskAnalytics::OnWin>(this);
        _listenedTo->OnGameOver.RemoveListener<&BriskAnalytics::OnGameOver>(this);
    }
    // Cleared after the removals, which need it; from here on the handlers return early.
    _listenedTo.Reset();
}

// A raise walks the listeners as they were when it began, so an earlier listener of the same
// event (a scene reaction switching the level's objects off) can disable this relay and it
// would still be called; not listening any more means not reporting.
void BriskAnalytics::OnPlay() {
    // levelSystem is tested here because CurrentLevelNumber uses it without a check.
    if (!_listenedTo || !levelSystem) return;
    _playStarted = world().time().GameTime();
    world().Service<engine::Analytics>().GameStarted(CurrentLevelNumber());
}

void BriskAnalytics::OnWin() {
    ReportFinished(true);
}

void BriskAnalytics::OnGameOver() {
    ReportFinished(false);
}

void BriskAnalytics::ReportFinished(bool completed) {
    if (!_listenedTo || !levelSystem) return;
    engine::AnalyticsProperties properties;
    // Left out while the stamp is still -1, meaning no play was reported. A play stamped at 12.5
    // that ends at 40.0 gives 27.5.
    if (_playStarted >= 0.0) properties["seconds"] = world().time().GameTime() - _playStarted;
    // Each property depends on its own reference: a carrier without a spline still reports its
    // distance, but no roadLength.
    if (const engine::TrackFollower* carrier = track.Get()) {
        properties["distance"] = double(carrier->Distance());
        if (const engine::Spline* road = carrier->spline.Get())
            properties["roadLength"] = double(road->Length());
    }
    world().Service<engine::Analytics>().GameFinished(completed, 0.0f, CurrentLevelNumber(),
                                                      std::move(properties));
}

std::string BriskAnalytics::CurrentLevelNumber() const {
    return std::to_string(levelSystem->CurrentLevelNumber());
}
