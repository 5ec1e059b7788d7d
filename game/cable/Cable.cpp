#include "game/cable/Cable.h"

#include <algorithm>
#include <cmath>

#include "engine/core/TypeInfo.h"
#include "engine/world/SceneObject.h"
#include "engine/world/World.h"
#include "game/flow/GameStateManager.h"
#include "game/interactables/Chargeable.h"
#include "game/player/PlayerController.h"

using engine::Quaternion;
using engine::Ref;
using engine::SceneObject;
using engine::Transform;
using engine::Vector3;

void Cable::Describe(engine::TypeBuilder<Cable>& t) {
    t.Base<engine::Behaviour>()
        .RequiredField<&Cable::_playerController>("_playerController")
        .RequiredField<&Cable::fragmentTemplate>("fragmentTemplate")
        .Field<&Cable::fragmentCount, 0, MAX_FRAGMENTS>("fragmentCount")
        .CheckedField<&Cable::interval, &Cable::CheckInterval>("interval")
        .Field<&Cable::lerpSpeed>("lerpSpeed", engine::AtLeast(0))
        .Unit("per second")
        .Field<&Cable::_finished>("_finished")
        .Field<&Cable::OnNewFragmentAdded>("OnNewFragmentAdded")
        .Field<&Cable::OnAnyFragmentRemoved>("OnAnyFragmentRemoved")
        .Field<&Cable::OnFragmentsFinished>("OnFragmentsFinished")
        .Operation<&Cable::AddNewFragmentToFirstOperation>("AddNewFragmentToFirst")
        .Operation<&Cable::AddNewFragmentToLastOperation>("AddNewFragmentToLast")
        .Operation<&Cable::RemoveFragmentFromFirst>("RemoveFragmentFromFirst")
        .Operation<&Cable::RemoveFragmentFromLast>("RemoveFragmentFromLast");
}

namespace {
constexpr const char* LEVEL_END_PHONE_TAG = "LevelEndPhone";

// Below this squared length an offset has no direction to face.
constexpr float MIN_DIRECTION_SQUARED = 1e-10f;

// Spacing as the follow rule divides by it: computed in floats, so a vector too short for
// its length to be told from zero counts as zero.
float Spacing(const Vector3& interval) {
    return glm::length(interval);
}

// The follow rule's t per unit of offset: lerpSpeed x dt / spacing, with the speed taken as
// at least 0, so t is never negative (a negative one would push a fragment away from its
// place, further each frame, until the chain ran off to NaN). Made once per frame step,
// which keeps the clamp off the walk's chain of dependent steps.
float FollowRate(float lerpSpeed, float dt, float spacing) {
    return std::max(lerpSpeed, 0.0f) * dt / spacing;
}

struct Pose {
    Vector3 position;
    Quaternion rotation;
};

// A fragment's new placement as the walk carries it on to the next one: the rotation is the
// follow rule's unnormalised mix (at any scale), with 1 / |mix|^2, so the next fragment can
// rotate by it without waiting for a square root; the unit rotation is made off the walk, by
// the transform's setter.
struct Reached {
    Vector3 position;
    Quaternion mixed;
    float inverseNormSquared;
};

// `mixed` rotates v as (w^2 - |u|^2) v + 2 (u . v) u + 2 w (u x v), scaled by |mixed|^2;
// `twice` is 2v. Written out in floats and summed in pairs: the walk waits for every step.
[[gnu::always_inline]] inline Vector3 Rotate(const Reached& by, const Vector3& v,
                                             const Vector3& twice) {
    const float w = by.mixed.w, x = by.mixed.x, y = by.mixed.y, z = by.mixed.z;
    const float a = (w * w - x * x) - (y * y + z * z);
    const float b = (x * twice.x + y * twice.y) + z * twice.z;
    const float c = 2.0f * w;
    // Scaled last: the division that makes the scale can still be under way until here.
    const float s = by.inverseNormSquared;
    return {(v.x * a + x * b + (y * v.z - z * v.y) * c) * s,
            (v.y * a + y * b + (z * v.x - x * v.z) * c) * s,
            (v.z * a + z * b + (x * v.y - y * v.x) * c) * s};
}

// A mix with its squared norm, carried with the reciprocal; a mix too short to normalise is
// identity, as in Nlerp. `norm` is the scale the mix was built at (the unit mix times it),
// so the test is Nlerp's whatever the scale.
Reached Carried(const Vector3& position, const Quaternion& mixed, float squared, float norm) {
    if (squared < 1e-24f * norm * norm) return {position, engine::IdentityRotation(), 1.0f};
    return {position, mixed, 1.0f / squared};
}

Reached Carried(const Vector3& position, const Quaternion& mixed) {
    return Carried(position, mixed, glm::dot(mixed, mixed), 1.0f);
}

// Beyond this the folded mix's squared norm could leave the float range (offsets of about
// 1e9 units); there the facing is divided by its norm first.
constexpr float MAX_FOLDED_NORM = 1e18f;

// The follow rule: move by the fraction t of the offset to the rest point behind `pre`,
// where t grows with the offset, and turn the same fraction toward facing along it (Nlerp,
// left unnormalised: Transform::SetLocalRotation normalises once). With world up the look
// rotation takes its cheaper form. `rate` is FollowRate's: t is rate x the offset's length,
// within 0..1 (the rate is never negative, so only the top needs clamping).
[[gnu::always_inline]] inline Reached Follow(const Pose& current, const Reached& pre,
                                             const Vector3& interval, const Vector3& twice,
                                             const Vector3& up, bool worldUp, float rate) {
    const Vector3 target = pre.position + Rotate(pre, interval, twice);
    const Vector3 offset = target - current.position;
    // Summed as the look rotation sums it, so the square root is shared.
    const float squared = (offset.x * offset.x + offset.z * offset.z) + offset.y * offset.y;
    const float length = std::sqrt(squared);
    const engine::ScaledRotation facing =
        squared < MIN_DIRECTION_SQUARED ? engine::ScaledRotation{engine::IdentityRotation(), 1.0f}
        : worldUp                       ? engine::LookRotationWorldUpScaled(offset)
                  : engine::ScaledRotation{engine::LookRotation(offset, up), 1.0f};
    const float t = std::min(rate * length, 1.0f);  // neither factor is negative
    const Vector3 position = current.position + offset * t;
    const Quaternion& to = facing.unscaled;
    const Quaternion kept = current.rotation * (1.0f - t);
    // The norm is positive, so the unscaled facing gives the side.
    const float keptDotTo = glm::dot(kept, to);
    const float take = keptDotTo < 0.0f ? -t : t;
    const float norm = facing.norm;
    if (norm > MAX_FOLDED_NORM) [[unlikely]] {
        const Quaternion mixed = kept + to * (take / norm);
        return Carried(position, mixed);
    }
    // The mix times the facing's norm: only its last multiply and add wait for the norm's
    // square root, and no division does. Its squared norm is summed from parts made before
    // the root (|to| is the norm), so the reciprocal's division starts early too.
    const Quaternion mixed(kept.w * norm + to.w * take, kept.x * norm + to.x * take,
                           kept.y * norm + to.y * take, kept.z * norm + to.z * take);
    const float squaredNorm =
        norm * norm * (glm::dot(kept, kept) + take * take) + norm * (2.0f * take * keptDotTo);
    return Carried(position, mixed, squaredNorm, norm);
}

// A head that moved less than this since the last frame step (squared, in units), and turned
// by less than REST_TURN_DOT allows, belongs to a plug at rest: the contact solver may still
// nudge a plug held against a block by less than this.
constexpr float REST_SHIFT_SQUARED = 1e-8f;
constexpr float REST_TURN_DOT = 1.0f - 1e-7f;  // |q . q'| above this: under 0.05 degrees
// At rest a fragment closes at least this share of its gap per second (half of it per frame
// at 60 frames per second): the walk carries each fragment's move on to the next, so the
// chain's slack is taken up by a wave one fragment per frame long, and a cable of thirty
// fragments lies still within a second.
constexpr float SETTLE_RATE = 30.0f;

bool AtRest(const Pose& now, const Pose& before) {
    const Vector3 shift = now.position - before.position;
    return glm::dot(shift, shift) < REST_SHIFT_SQUARED &&
           std::abs(glm::dot(now.rotation, before.rotation)) > REST_TURN_DOT;
}

// Behind a plug at rest no link bends from the one before it by more than this; a cable
// swung about as the plug moved keeps its course and loses only its kinks.
constexpr float MAX_BEND_DEGREES = 20.0f;
const float COS_MAX_BEND = std::cos(glm::radians(MAX_BEND_DEGREES));
const float SIN_MAX_BEND = std::sin(glm::radians(MAX_BEND_DEGREES));

// `to` (a unit vector) turned toward `from` (another) until it is within MAX_BEND_DEGREES of
// it; pointing back the other way, it turns about `up`.
Vector3 Bent(const Vector3& from, const Vector3& to, const Vector3& up) {
    const float c = glm::dot(from, to);
    if (c >= COS_MAX_BEND) return to;
    Vector3 across = to - from * c;  // the part of `to` square to `from`
    float s = glm::length(across);
    if (s < 1e-6f) {
        across = glm::cross(up, from);
        s = glm::length(across);
        if (s < 1e-6f) return to;
    }
    return from * COS_MAX_BEND + across * (SIN_MAX_BEND / s);
}

// The rule behind a plug at rest. The follow rule faces a fragment the way it last moved,
// and the next one's place turns with that facing; as the offsets shrink their direction is
// noise, so the chain never comes to rest: it writhes and knots. At rest a fragment's place
// is instead one `spacing` from its predecessor in the direction of its link, bent by no
// more than MAX_BEND_DEGREES from the way the chain runs there (`runs`, a unit vector away
// from the plug), and it faces along that link, closing at least `least` of the gap per
// frame: the chain settles where it lies, smoothed. `reached` (which may be `pre`: it is
// written last) becomes the new placement and `runs` the way the chain runs there. False,
// with nothing set, for a fragment on top of its predecessor: it has no link to keep, and
// follows.
bool Settle(const Pose& current, const Reached& pre, Vector3& runs, float spacing,
            const Vector3& up, float rate, float least, Reached& reached) {
    const Vector3 link = current.position - pre.position;
    const float squared = glm::dot(link, link);
    if (squared < MIN_DIRECTION_SQUARED) return false;
    const Vector3 along = Bent(runs, link / std::sqrt(squared), up);
    const Vector3 offset = pre.position + along * spacing - current.position;
    // As in the follow rule, a fragment on its place neither moves nor turns.
    const float gap = glm::length(offset);
    const float t = gap > 0.0f ? std::min(std::max(rate * gap, least), 1.0f) : 0.0f;
    const Quaternion facing = engine::LookRotation(-along, up);
    const Vector3 position = current.position + offset * t;
    const Vector3 settled = position - pre.position;
    const float settledSquared = glm::dot(settled, settled);
    if (settledSquared >= MIN_DIRECTION_SQUARED) runs = settled / std::sqrt(settledSquared);
    reached = Carried(position, engine::Nlerp(current.rotation, facing, t));
    return true;
}
}  // namespace

const char* Cable::CheckInterval(const Vector3& value) {
    float spacing = Spacing(value);
    return std::isfinite(spacing) && spacing > 0.0f
               ? nullptr
               : "a vector of finite numbers that is not zero (the rest spacing of fragments)";
}

std::vector<Ref<SceneObject>> Cable::Fragments() const {
    return {_fragments.begin(), _fragments.end()};
}

void Cable::CreateFragments() {
    SceneObject& root = world().CreateObject(ROOT_NAME, sceneObject().scene());
    root.SetSavedWithScene(false);  // made again on every creation, like the fragments
    root.transform().SetPositionAndRotation(transform().Position(), transform().Rotation());
    fragmentsParent = &root.transform();
    Vector3 local{0.0f};
    for (int i = 0; i < fragmentCount; ++i) {
        SceneObject* fragment = AddNewFragmentToLast();
        if (!fragment) break;  // no template: reported once by CreateNewFragment
        fragment->transform().SetLocalPosition(local);
        local += interval;
    }
    OnFirstFragmentUpdated();
}

SceneObject* Cable::CreateNewFragment() {
    if (!_missing.Require<&Cable::fragmentTemplate>(*this, "CreateNewFragment") ||
        !_missing.Require(*this, bool(fragmentsParent), "fragmentsParent", "CreateNewFragment"))
        return nullptr;
    Ref<SceneObject> fragment = world().Instantiate(*fragmentTemplate, fragmentsParent.Get());
    // Not saved even while it is the head, under the plug: a loaded cable makes its own chain.
    if (fragment) fragment->SetSavedWithScene(false);
    return fragment.Get();
}

SceneObject* Cable::AddNewFragmentToLast() {
    Ref<SceneObject> fragment = CreateNewFragment();
    if (!fragment) return nullptr;
    _fragments.push_back(fragment);
    if (_fragments.size() == 1) OnFirstFragmentUpdated();
    OnNewFragmentAdded.Invoke(fragment.Get());
    return fragment.Get();  // nullptr if a listener destroyed it
}

SceneObject* Cable::AddNewFragmentToFirst() {
    Ref<SceneObject> fragment = CreateNewFragment();
    if (!fragment) return nullptr;
    _fragments.push_front(fragment);
    OnFirstFragmentUpdated();
    OnNewFragmentAdded.Invoke(fragment.Get());
    return fragment.Get();
}

void Cable::OnFirstFragmentUpdated() {
    if (_fragments.empty()) return;
    auto entry = _fragments.begin();
    if (SceneObject* head = entry->Get()) {
        Transform& headTransform = head->transform();
        headTransform.SetParent(&transform(), true);
        headTransform.SetLocalPosition(Vector3{0.0f});
        headTransform.SetLocalRotation(engine::IdentityRotation());
    }
    if (++entry == _fragments.end()) return;
    if (SceneObject* second = entry->Get(); second && fragmentsParent)
        second->transform().SetParent(fragmentsParent.Get(), true);
}

void Cable::RemoveFragmentFromFirst() {
    if (_fragments.empty()) return;
    auto head = _fragments.begin();
    if (SceneObject* fragment = head->Get()) world().DestroyImmediate(fragment);
    OnAnyFragmentRemoved.Invoke();  // listeners still see the removed entry in the list
    _fragments.erase(head);
    OnFirstFragmentUpdated();
}

void Cable::RemoveFragmentFromLast() {
    if (_fragments.empty()) return;
    auto tail = std::prev(_fragments.end());
    if (SceneObject* fragment = tail->Get()) world().DestroyImmediate(fragment);
    OnAnyFragmentRemoved.Invoke();
    _fragments.erase(tail);
}

void Cable::UpdateFragments() {
    if (_finished) return;
    if (_fragments.empty()) {
        Finish();
        return;
    }
    float spacing = Spacing(interval);
    if (!(spacing > 0.0f) || !std::isfinite(spacing)) {
        _missing.ErrorOnce(*this, "interval",
                           "interval is zero; the fragments stay where they are");
        return;
    }
    float dt = world().time().DeltaTime();
    // The walk works in the root's space, where the loose fragments' own local values are
    // their placement: no trip through the parents per fragment. The rule is the same in any
    // frame turned and moved from the world's (world up is turned with it); a root that
    // was scaled or parented falls back to world space.
    const Transform* root = fragmentsParent.Get();
    bool rootSpace = root && !root->Parent() && root->LocalScale() == Vector3{1.0f};
    Vector3 rootPosition = rootSpace ? root->LocalPosition() : Vector3{0.0f};
    Quaternion rootRotation = rootSpace ? root->LocalRotation() : engine::IdentityRotation();
    Quaternion toRoot = glm::conjugate(rootRotation);
    // Exactly world up for a root turned only about it, which takes the cheaper look rotation.
    Vector3 up = toRoot * engine::axis::UP;
    // Each fragment chases the placement its predecessor reached this frame; that placement
    // is carried along the walk instead of being read back. The walk is one chain of
    // dependent steps: what it carries is made without waiting for a square root (Reached),
    // and the normalised rotation, off the chain, is the setter's.
    const float rate = FollowRate(lerpSpeed, dt, spacing);
    const bool worldUp = up == engine::axis::UP;
    const Vector3 twice = 2.0f * interval;
    const float least = std::min(SETTLE_RATE * dt, 1.0f);
    bool atHead = true, atRest = false;
    Reached pre{};
    Vector3 runs{0.0f};  // at rest: the way the chain runs at the last fragment placed
    for (const Ref<SceneObject>& entry : _fragments) {
        SceneObject* fragment = entry.Get();
        if (!fragment) continue;  // destroyed by someone else: the next one follows the last live
        Transform& current = fragment->transform();
        bool underRoot = rootSpace && current.Parent() == root;
        Pose now = underRoot ? Pose{current.LocalPosition(), current.LocalRotation()}
                             : Pose{toRoot * (current.Position() - rootPosition),
                                    toRoot * current.Rotation()};
        if (atHead) {
            pre = Carried(now.position, now.rotation);
            atHead = false;
            atRest = _headSeen && AtRest(now, {_headPosition, _headRotation});
            _headSeen = true;
            _headPosition = now.position;
            _headRotation = now.rotation;
            if (atRest) runs = Rotate(pre, interval, twice) / spacing;  // straight back
            continue;
        }
        if (!atRest || !Settle(now, pre, runs, spacing, up, rate, least, pre))
            pre = Follow(now, pre, interval, twice, up, worldUp, rate);
        if (underRoot) {
            current.SetLocalPosition(pre.position);
            current.SetLocalRotation(pre.mixed);
        } else {
            current.SetPositionAndRotation(rootRotation * pre.position + rootPosition,
                                           rootRotation * glm::normalize(pre.mixed));
        }
    }
}

void Cable::UpdateFragment(Transform& current, const Transform& pre) const {
    float rate = FollowRate(lerpSpeed, world().time().DeltaTime(), Spacing(interval));
    Reached next =
        Follow({current.Position(), current.Rotation()}, Carried(pre.Position(), pre.Rotation()),
               interval, 2.0f * interval, engine::axis::UP, true, rate);
    current.SetPositionAndRotation(next.position, glm::normalize(next.mixed));
}

void Cable::Finish() {
    if (!_missing.Require<&Cable::_playerController>(*this, "UpdateFragments")) return;
    _finished = true;
    if (!_playerController->firstTrigger) {
        OnFragmentsFinished.Invoke();
        return;
    }
    SceneObject* phone = world().FindWithTag(LEVEL_END_PHONE_TAG);
    Chargeable* chargeable = phone ? phone->GetComponent<Chargeable>() : nullptr;
    if (chargeable)
        chargeable->LevelEndPhoneAnimation();
    else
        world().log().Error(std::string("Cable on \"") + sceneObject().Name() +
                            "\": no object tagged \"LevelEndPhone\" with a Chargeable to tip "
                            "over; the level is won without it");
    if (GameStateManager* manager = GameStateManager::Find(world())) manager->Win();
}
