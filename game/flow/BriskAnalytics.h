// Reports the progress of play to the publisher's analytics (world.Service<Analytics>()): a
// game-started report for every play event and a game-finished report, won or lost, for every
// end of a level, each with the level number as text ("12"). It listens to the shared
// GameStateEvents only while enabled, reads the number from the level system at the moment
// of each report and keeps nothing between reports but the time the last play began: every
// raise it hears is one report. A finished report's properties say how the level went:
// "seconds" of game time since the play began, and, with the plug's carrier given, the
// "distance" it had run along its track and the track's "roadLength" (world units).
#pragma once

#include <string>

#include "engine/spline/TrackFollower.h"
#include "engine/world/Component.h"
#include "framework/managers/Fwd.h"

class BriskAnalytics : public engine::Behaviour {
public:
    /// Source of the reported level number: the saved number, counted from 1.
    engine::Ref<BriskCore::Core::LevelSystem> levelSystem;
    /// The shared game-state events.
    engine::Ref<BriskCore::Core::GameStateEvents> gameStateEvents;
    /// The plug's carrier on the road (optional): where in the level the play ended.
    engine::Ref<engine::TrackFollower> track;

    void OnEnabled() override;
    void OnDisabled() override;

    static void Describe(engine::TypeBuilder<BriskAnalytics>& t);

private:
    void OnPlay();
    void OnWin();
    void OnGameOver();
    void ReportFinished(bool completed);
    /// The level number in decimal digits, read anew.
    std::string CurrentLevelNumber() const;

    // The asset the listeners were added to: removal goes there even if the field has been
    // changed meanwhile. Empty while not listening.
    engine::Ref<BriskCore::Core::GameStateEvents> _listenedTo;
    double _playStarted = -1.0;  // game time of the last play report; none yet: negative
};
