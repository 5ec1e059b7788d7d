#include "app/Autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/spline/TrackFollower.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiSystem.h"
#include "framework/managers/LevelSystem.h"
#include "game/cable/Cable.h"
#include "game/interactables/Chargeable.h"
#include "game/interactables/Charger.h"
#include "game/interactables/Collectible.h"
#include "game/player/PlayerController.h"
#include "game/player/ScreenSpaceJoytick.h"
#include "game/ui/GameMenu.h"

using namespace engine;

namespace {

constexpr const char* OBSTACLE_TAG = "Obstacle";

// The plan: lanes across the road, steps along it.
constexpr float ROAD_HALF_WIDTH = 1.6f;  // the plug's centre stays within this of the middle
constexpr float LANE_SPACING = 0.1f;
constexpr int LANES = int(2.0f * ROAD_HALF_WIDTH / LANE_SPACING + 0.5f) + 1;
constexpr float STEP_LENGTH = 0.5f;      // road units between two planned places
constexpr int STEPS = 32;                // so the plan sees 16 units ahead
constexpr float MAX_LANE_CHANGE = 0.8f;  // across per step
constexpr float CLEARANCE = 0.2f;        // kept between the plug and what it avoids
constexpr float SURE_TOUCH = 0.3f;       // overlap sought when a touch is wanted

// Costs of a planned place (a step in one lane). Touching a phone or an obstacle is counted
// at every step it lasts; a coil once, at the step that passes its middle.
constexpr float MOVE_COST = 0.5f;            // per unit across: no needless weaving
constexpr float OBSTACLE_COST = 60.0f;       // stops the plug: time lost, no cable
constexpr float PHONE_COST = 40.0f;          // stops the plug and takes cable...
constexpr float PHONE_CABLE_COST = 4.0f;     // ... this much more per fragment it would take
constexpr float PHONE_FATAL_COST = 2000.0f;  // ... and this when it could take all that is left
constexpr float COIL_REWARD = 80.0f;
constexpr float CENTRE_COST = 0.02f;  // per unit off the middle: a tie goes to the middle

// Steering: the share of the remaining distance asked for in one frame, and the distance
// that counts as there.
constexpr float STEER_GAIN = 0.7f;
// The plug turns toward the drag (by its rotSpeed per unit of input), and a turned plug
// sweeps wider: drags are kept small enough that it never turns far.
constexpr float STEER_INPUT_LIMIT = 0.3f;
constexpr float ON_TARGET = 0.03f;
// The finger works in the lower part of the screen and is lifted and put back in the middle
// before it would leave the screen.
constexpr float FINGER_HEIGHT = 0.25f;  // of the screen height, from the bottom
constexpr float FINGER_MARGIN = 30.0f;  // pixels

// The end panel counts as open once its button has stood still this many frames.
constexpr int STEADY_FRAMES = 3;
// A tap that did not take (the panel is still there this long after) is tried again.
constexpr long RETAP_FRAMES = 60;

// The road as samples of its spline around the plug.
struct Road {
    struct Sample {
        float s;
        Vector3 position, tangent, right;
    };
    std::vector<Sample> samples;

    Road(const Spline& spline, float from, float to, float spacing) {
        float length = spline.Length();
        for (float s = std::max(from, 0.0f); s <= std::min(to, length) + 1e-4f; s += spacing) {
            SplineSample at = spline.SampleAtDistance(s);
            Vector3 right = glm::cross(at.up, at.tangent);
            float size = glm::length(right);
            if (size < 1e-6f)
                right = axis::RIGHT;
            else
                right /= size;
            samples.push_back({s, at.position, at.tangent, right});
        }
    }

    // Along and across the road at the sample nearest `point`; false when the nearest is an
    // end sample and the point lies beyond it.
    bool Locate(const Vector3& point, float& s, float& x, const Sample** near = nullptr) const {
        if (samples.empty()) return false;
        size_t best = 0;
        float bestDistance = std::numeric_limits<float>::max();
        for (size_t i = 0; i < samples.size(); ++i) {
            Vector3 d = point - samples[i].position;
            float distance = glm::dot(d, d);
            if (distance < bestDistance) bestDistance = distance, best = i;
        }
        const Sample& at = samples[best];
        Vector3 d = point - at.position;
        float along = glm::dot(d, at.tangent);
        if ((best == 0 && along < -1.0f) || (best + 1 == samples.size() && along > 1.0f))
            return false;
        s = at.s + along;
        x = glm::dot(d, at.right);
        if (near) *near = &at;
        return true;
    }
};

// Half extents of a box collider along two world directions.
void HalfExtents(const Collider& collider, const Vector3& along, const Vector3& across,
                 float& halfLength, float& halfWidth) {
    halfLength = halfWidth = 0.5f;
    const auto* box = dynamic_cast<const BoxCollider*>(&collider);
    if (!box) return;
    const Transform& t = collider.sceneObject().transform();
    Vector3 scale = t.LossyScale();
    Vector3 axes[3] = {t.Right(), t.Up(), t.Forward()};
    halfLength = halfWidth = 0.0f;
    for (int i = 0; i < 3; ++i) {
        float half = 0.5f * std::abs(box->size[i] * scale[i]);
        halfLength += std::abs(glm::dot(axes[i], along)) * half;
        halfWidth += std::abs(glm::dot(axes[i], across)) * half;
    }
}

Vector3 ColliderCentre(const Collider& collider) {
    return collider.sceneObject().transform().TransformPoint(collider.center);
}

// Wide: a level's hooks may have set any charge.
long long MissingCharge(const Chargeable& phone) {
    return std::max(0LL, (long long)phone.maxCharge - (long long)phone.currentCharge);
}

}  // namespace

void Autoplay::StartLevel(World& world, GameMenu& menu) {
    _menu = &menu;
    _plug = world.FindFirstOfType<PlayerController>();
    _cable = _plug ? _plug->sceneObject().GetComponent<Cable>() : nullptr;
    _things.clear();
    _framesThisLevel = 0;
    _lastCable = -1;
    _cableAtEnd = -1;
    _reported = false;
    _steadyFrames = 0;
    _clickStage = 0;
    _sinceTap = 0;

    SceneObject* plugObject = _plug ? &_plug->sceneObject() : nullptr;
    for (int i = 0; i < world.scenes().SceneCount(); ++i) {
        Scene* scene = world.scenes().SceneAt(i).Get();
        if (!scene) continue;
        for (SceneObject* object : scene->Objects()) {
            if (plugObject && object->transform().IsChildOf(plugObject->transform())) continue;
            if (auto* coil = object->GetComponent<Collectible>()) {
                Thing thing{Thing::Kind::Coil, object, nullptr, coil, nullptr};
                thing.collider = object->GetComponent<Collider>();
                _things.push_back(thing);
                continue;
            }
            if (!object->CompareTag(OBSTACLE_TAG)) continue;
            auto* collider = object->GetComponent<Collider>();
            if (!collider || collider->isTrigger) continue;
            auto* phone = object->GetComponentInParent<Chargeable>();
            if (phone && phone->levelEndPhone) continue;  // the goal, not something in the way
            _things.push_back({phone ? Thing::Kind::Phone : Thing::Kind::Obstacle, object, collider,
                               nullptr, phone});
        }
    }

    // The plug's footprint: every box on it and below it (not the cable), in its own axes.
    if (plugObject) {
        float halfWidth = 0.0f, behind = 0.0f, ahead = 0.0f;
        const Transform& plugTransform = plugObject->transform();
        for (BoxCollider* box : plugObject->GetComponentsInChildren<BoxCollider>()) {
            const Transform& t = box->sceneObject().transform();
            Vector3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
            for (int corner = 0; corner < 8; ++corner) {
                Vector3 local = box->center + 0.5f * box->size *
                                                  Vector3(corner & 1 ? 1 : -1, corner & 2 ? 1 : -1,
                                                          corner & 4 ? 1 : -1);
                Vector3 p = plugTransform.InverseTransformPoint(t.TransformPoint(local));
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
            }
            halfWidth = std::max({halfWidth, -lo.x, hi.x});
            behind = std::max(behind, -lo.z);
            ahead = std::max(ahead, hi.z);
        }
        if (halfWidth > 0.0f) {
            _plugHalfWidth = halfWidth;
            _plugBehind = behind;
            _plugAhead = ahead;
        }
    }
}

void Autoplay::Feed(World& world, double delta) {
    GameMenu* menu = world.FindFirstOfType<GameMenu>();
    if (!menu) {
        Release(world);  // between levels
        return;
    }
    if (_menu.Get() != menu) StartLevel(world, *menu);
    ++_framesThisLevel;
    CountCable();
    if (SceneObject* panel = menu->ActivePanel()) {
        AtEndPanel(world, *menu, *panel);
        return;
    }
    Steer(world, delta);
}

void Autoplay::AtEndPanel(World& world, GameMenu& menu, SceneObject& panel) {
    Release(world);
    Button* button = nullptr;
    for (Button* found : panel.GetComponentsInChildren<Button>())
        if (found->IsRunning()) {
            button = found;
            break;
        }
    Rect rect;
    if (!button || !world.Service<UiSystem>().ScreenRectOf(button->sceneObject(), rect)) return;
    // The panel springs open: it counts as open once its button stands still.
    _steadyFrames = rect == _lastButtonRect ? _steadyFrames + 1 : 0;
    _lastButtonRect = rect;
    if (_steadyFrames < STEADY_FRAMES) return;

    if (!_reported) {
        _reported = true;
        bool won = &panel == menu.winPanel.Get();
        int level = menu.levelSystem ? menu.levelSystem->CurrentLevelNumber() : 0;
        _lastOutcome = std::string(won ? "won" : "lost") + " level " + std::to_string(level) +
                       " in " + std::to_string(_framesThisLevel) + " frames (" + Closeness() + ")";
        std::printf("%s\n", _lastOutcome.c_str());
        std::fflush(stdout);
        ++_levelsEnded;
        return;  // the run may end here, on the open panel
    }

    Vector2 middle = rect.position + rect.size * 0.5f;
    Pointer& pointer = world.pointer();
    if (_clickStage == 0 || (_clickStage == 2 && ++_sinceTap > RETAP_FRAMES)) {
        pointer.Down(middle);
        _clickStage = 1;
    } else if (_clickStage == 1) {
        pointer.Up(middle);
        _clickStage = 2;
        _sinceTap = 0;
    }
}

void Autoplay::CountCable() {
    PlayerController* plug = _plug.Get();
    Cable* cable = _cable.Get();
    if (!plug || !cable || _cableAtEnd >= 0) return;
    int now = int(cable->FragmentsLinked().size());
    if (plug->firstTrigger) {
        _cableAtEnd = now;  // from here on the rest flows into the level-end phone
        return;
    }
    // Only the charger shortens the cable before the end: the drop is the phone's it charges.
    const Charger* charger = plug->sceneObject().GetComponent<Charger>();
    Chargeable* target = charger ? charger->TargetChargeable() : nullptr;
    if (_lastCable > now && target)
        for (Thing& thing : _things)
            if (thing.chargeable.Get() == target) thing.taken += _lastCable - now;
    _lastCable = now;
}

std::string Autoplay::Closeness() const {
    PlayerController* plug = _plug.Get();
    const Charger* charger = plug ? plug->sceneObject().GetComponent<Charger>() : nullptr;
    int phones = 0, charged = 0, fatal = 0;
    for (const Thing& thing : _things) {
        const Chargeable* phone = thing.chargeable.Get();
        if (thing.kind != Thing::Kind::Phone || !phone) continue;
        ++phones;
        if (thing.taken > 0)
            ++charged;
        else if (charger && _cableAtEnd >= 0 &&
                 charger->FragmentsToFill(MissingCharge(*phone)) >= _cableAtEnd)
            ++fatal;
    }
    std::string of = " of " + std::to_string(phones);
    std::string text = std::to_string(charged) + of + " phones charged";
    if (_cableAtEnd < 0) return text;
    return std::to_string(_cableAtEnd) + " fragments at the end; " + text + "; " +
           std::to_string(fatal) + of + " would have lost it";
}

void Autoplay::Steer(World& world, double delta) {
    PlayerController* plug = _plug.Get();
    Cable* cable = _cable.Get();
    if (!plug || !cable || !plug->canMove || !plug->IsRunning()) {
        Release(world);  // at the end of the road the plug steers no more
        return;
    }
    Transform* carrier = plug->transform().Parent();
    auto* follower = carrier ? carrier->sceneObject().GetComponent<TrackFollower>() : nullptr;
    Spline* spline = follower ? follower->spline.Get() : nullptr;
    if (!spline) return;

    float along = follower->Distance();
    Road road(*spline, along - 3.0f, along + STEPS * STEP_LENGTH + 3.0f, 0.25f);
    float plugS = along, plugX = 0.0f;
    const Road::Sample* plugAt = nullptr;
    if (!road.Locate(plug->transform().Position(), plugS, plugX, &plugAt)) return;

    int cableLeft = int(cable->FragmentsLinked().size());
    const Charger* charger = plug->sceneObject().GetComponent<Charger>();

    std::vector<Placed> ahead;
    for (const Thing& thing : _things) {
        if (!thing.object || !thing.object->ActiveInHierarchy()) continue;
        const Collider* collider = thing.collider.Get();
        if (thing.kind == Thing::Kind::Coil) {
            if (!thing.collectible || thing.collectible->Collided()) continue;
        } else if (!collider || !collider->IsRunning()) {
            continue;  // a full phone lets the plug through
        }
        Vector3 centre =
            collider ? ColliderCentre(*collider) : thing.object->transform().Position();
        Placed placed{&thing, 0, 0, 0.5f, 0.5f, 0.0f};
        const Road::Sample* at = nullptr;
        if (!road.Locate(centre, placed.s, placed.x, &at)) continue;
        if (collider)
            HalfExtents(*collider, at->tangent, at->right, placed.halfLength, placed.halfWidth);
        if (placed.s + placed.halfLength + CLEARANCE < plugS - _plugBehind) continue;  // passed
        if (const Chargeable* phone = thing.chargeable.Get(); phone && charger)
            placed.cost = float(charger->FragmentsToFill(MissingCharge(*phone)));
        ahead.push_back(placed);
    }

    float target = PlanTarget(ahead, plugS, plugX, cableLeft);

    // The body moves by the velocity set in the last frame before it sees this drag, so that
    // part of the way is already under way.
    float dt = float(delta) * world.time().TimeScale();
    float predicted = plugX;
    if (auto* body = plug->rb.Get()) predicted += glm::dot(body->Velocity(), plugAt->right) * dt;
    float error = target - predicted;
    if (std::abs(error) < ON_TARGET || dt <= 0.0f || plug->horizontalMoveAmount <= 0.0f) {
        MoveFinger(world, 0.0f);
        return;
    }
    // A drag of p pixels is p / (width x ratio) of input for one reference frame of the
    // joystick's (spread over the frames that make one up), which moves the plug input x
    // horizontalMoveAmount x that frame's scaled length across, whatever the frame rate.
    float ratio = 0.5f;
    if (auto* joystick = world.FindFirstOfType<ScreenSpaceJoytick>())
        ratio = joystick->screenThresholdRatio;
    float width = float(world.pointer().ScreenWidth());
    float inputSeconds = ScreenSpaceJoytick::REFERENCE_FRAME_SECONDS * world.time().TimeScale();
    float pixelsPerUnit = width * ratio / (plug->horizontalMoveAmount * inputSeconds);
    float most = width * ratio * STEER_INPUT_LIMIT;
    float pixels = std::clamp(error * STEER_GAIN * pixelsPerUnit, -most, most);
    MoveFinger(world, pixels);
}

float Autoplay::StepCost(const std::vector<Placed>& ahead, float s, float x, float stepLength,
                         int cableLeft) const {
    bool win = _mode == AutoplayMode::Win;
    float cost = CENTRE_COST * std::abs(x);
    // Whether the plug's footprint at (s, x) meets a thing's, grown by `margin` (shrunk when
    // negative: a touch that is sure to happen).
    auto touches = [&](const Placed& p, float margin) {
        return std::abs(x - p.x) < _plugHalfWidth + p.halfWidth + margin &&
               s - _plugBehind < p.s + p.halfLength + margin &&
               s + _plugAhead > p.s - p.halfLength - margin;
    };
    for (const Placed& p : ahead) {
        switch (p.thing->kind) {
            case Thing::Kind::Coil:
                if (!win)
                    cost += touches(p, CLEARANCE) ? PHONE_FATAL_COST : 0.0f;
                else if (std::abs(s - p.s) <= 0.5f * stepLength &&
                         std::abs(x - p.x) < _plugHalfWidth + p.halfWidth - SURE_TOUCH)
                    cost -= COIL_REWARD;  // the step that passes its middle: only across counts
                break;
            case Thing::Kind::Obstacle:
                if (touches(p, CLEARANCE)) cost += win ? OBSTACLE_COST : OBSTACLE_COST * 0.2f;
                break;
            case Thing::Kind::Phone:
                if (win && touches(p, CLEARANCE)) {
                    cost += PHONE_COST + PHONE_CABLE_COST * p.cost;
                    if (p.cost >= float(cableLeft) - 1.0f) cost += PHONE_FATAL_COST;
                } else if (!win && touches(p, -SURE_TOUCH)) {
                    cost -= PHONE_COST + PHONE_CABLE_COST * p.cost;
                }
                break;
        }
    }
    return cost;
}

float Autoplay::PlanTarget(const std::vector<Placed>& ahead, float plugS, float plugX,
                           int cableLeft) const {
    // Cheapest path through lanes x steps: best[j] is the cost of reaching lane j at the
    // current step, first[j] the lane that path starts from (at the plug's place now, whose
    // footprint already reaches ahead).
    auto laneX = [](int j) { return -ROAD_HALF_WIDTH + LANE_SPACING * float(j); };
    const int reach = int(MAX_LANE_CHANGE / LANE_SPACING + 0.5f);
    std::vector<float> best(LANES), next(LANES);
    std::vector<int> first(LANES), nextFirst(LANES);
    for (int j = 0; j < LANES; ++j) {
        best[j] = MOVE_COST * std::abs(laneX(j) - plugX) +
                  StepCost(ahead, plugS, laneX(j), STEP_LENGTH, cableLeft);
        first[j] = j;
    }
    for (int step = 1; step <= STEPS; ++step) {
        float s = plugS + STEP_LENGTH * float(step);
        for (int k = 0; k < LANES; ++k) {
            float cheapest = std::numeric_limits<float>::max();
            int from = k;
            for (int j = std::max(0, k - reach); j <= std::min(LANES - 1, k + reach); ++j) {
                float c = best[j] + MOVE_COST * std::abs(laneX(j) - laneX(k));
                if (c < cheapest) cheapest = c, from = j;
            }
            next[k] = cheapest + StepCost(ahead, s, laneX(k), STEP_LENGTH, cableLeft);
            nextFirst[k] = first[from];
        }
        std::swap(best, next);
        std::swap(first, nextFirst);
    }
    int end = int(std::min_element(best.begin(), best.end()) - best.begin());
    return laneX(first[end]);
}

void Autoplay::Release(World& world) {
    if (_holding) world.pointer().Up(_finger);
    _holding = false;
}

void Autoplay::MoveFinger(World& world, float pixels) {
    Pointer& pointer = world.pointer();
    float width = float(pointer.ScreenWidth());
    if (!_holding) {
        if (_pressAfter > 0) {
            --_pressAfter;
            return;
        }
        _finger = {width * 0.5f, float(pointer.ScreenHeight()) * FINGER_HEIGHT};
        pointer.Down(_finger);
        _holding = true;
        return;  // the press frame measures no movement
    }
    if (pixels == 0.0f) return;
    float x = _finger.x + pixels;
    if (x < FINGER_MARGIN || x > width - FINGER_MARGIN) {
        // No room left this way: lift now, put the finger back in the middle next frame.
        Release(world);
        _pressAfter = 0;
        return;
    }
    _finger.x = x;
    pointer.Move(_finger);
}
