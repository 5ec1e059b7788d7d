// The autoplay bot: a player for tests and demos. It plays only as a finger would, through
// the pointer (press, drags, release pushed into the world's pointer before each frame, as an
// input script is), and only reads the game: the plug, its carrier on the road, the cable, the
// coils, obstacles and phones ahead, and the menu's end panels.
//
// Each frame it maps what lies ahead into road coordinates (distance along the road's spline,
// sideways offset across it, so bends change nothing), plans a sideways path over the next
// stretch of road and drags the plug toward it. Winning play takes coils and steers around
// obstacles and phones, above all phones whose charging could use up the cable; losing play
// seeks the emptiest phones and stays off coils. When an end panel has opened (its button no
// longer moves with the opening animation) the outcome is reported once; the next frames tap
// the panel's button (Next or Retry) at the middle of its rectangle on the screen.
//
// The report also tells how close the level was: the cable the plug had when it reached the
// end zone, the phones it charged, and, of those it did not, how many would have taken all of
// that cable (charged as well, they would have lost the level).
#pragma once

#include <string>

#include "engine/math/Math.h"
#include "engine/ui/RectTransform.h"
#include "engine/world/World.h"

class Cable;
class Collectible;
class Chargeable;
class GameMenu;
class PlayerController;

namespace engine {
class Button;
class Collider;
class Spline;
}  // namespace engine

enum class AutoplayMode { Win, Lose };

class Autoplay {
public:
    explicit Autoplay(AutoplayMode mode) : _mode(mode) {}

    /// Looks at the world as the last frame left it and pushes the coming frame's pointer
    /// events; `delta` is that frame's real duration. May report an ended level.
    void Feed(engine::World& world, double delta);

    /// End panels seen open so far, one per level played to its end.
    int LevelsEnded() const { return _levelsEnded; }
    /// The last report: "won level 3 in 812 frames (7 fragments at the end; 1 of 4 phones
    /// charged; 2 of 4 would have lost it)" or "lost level 3 in 640 frames (2 of 4 phones
    /// charged)".
    const std::string& LastOutcome() const { return _lastOutcome; }

private:
    // A thing on the road, kept by reference so that a destroyed one reads as absent.
    struct Thing {
        enum class Kind { Coil, Obstacle, Phone } kind;
        engine::Ref<engine::SceneObject> object;
        engine::Ref<engine::Collider> collider;  // obstacles and phones
        engine::Ref<Collectible> collectible;    // coils
        engine::Ref<Chargeable> chargeable;      // phones
        int taken = 0;                           // phones: fragments it took this level
    };
    // A thing in road coordinates: along the road (s) and across it (x), with half extents.
    struct Placed {
        const Thing* thing;
        float s, x, halfLength, halfWidth;
        float cost;  // phones: the cable a full charge would take
    };

    void StartLevel(engine::World& world, GameMenu& menu);
    void AtEndPanel(engine::World& world, GameMenu& menu, engine::SceneObject& panel);
    void Steer(engine::World& world, double delta);
    void CountCable();
    std::string Closeness() const;
    float PlanTarget(const std::vector<Placed>& ahead, float plugS, float plugX,
                     int cableLeft) const;
    float StepCost(const std::vector<Placed>& ahead, float s, float x, float stepLength,
                   int cableLeft) const;
    void Release(engine::World& world);
    void MoveFinger(engine::World& world, float pixels);

    AutoplayMode _mode;
    engine::Ref<GameMenu> _menu;  // the level being played
    engine::Ref<PlayerController> _plug;
    engine::Ref<Cable> _cable;
    std::vector<Thing> _things;
    // The plug's footprint in its own axes (across, and behind / ahead of its origin).
    float _plugHalfWidth = 0.4f, _plugBehind = 0.4f, _plugAhead = 0.8f;

    bool _holding = false;
    engine::Vector2 _finger{0.0f};
    int _pressAfter = 0;  // frames to wait before pressing again after lifting to recentre

    long _framesThisLevel = 0;
    int _lastCable = -1;     // fragments at the last frame, -1 before the first
    int _cableAtEnd = -1;    // fragments when the plug reached the end zone, -1 before
    bool _reported = false;  // this level's outcome has been printed
    engine::Rect _lastButtonRect;
    int _steadyFrames = 0;
    int _clickStage = 0;  // 0 no tap yet, 1 pressed, 2 released (waits for the next level)
    long _sinceTap = 0;

    int _levelsEnded = 0;
    std::string _lastOutcome;
};
