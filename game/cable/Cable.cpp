#include "game/cable/Cable.h"

#include <algorithm>
#include <cmath>

#include "engine/world/World.h"
#include "game/flow/GameStateManager.h"
#include "game/interactables/Chargeable.h"

using engine::Quaternion;
using engine::Ref;
using engine::SceneObject;
using engine::Transform;
using engine::Vector3;

namespace {
constexpr const char* LEVEL_END_PHONE_TAG = "LevelEndPhone";

// Below this squared length an offset has no direction to face.
constexpr float MIN_DIRECTION_SQUARED = 1e-10f;

// Spacing as the follow rule divides by it: computed in floats, so a vector too short for
// its length to be told from zero counts as zero.
float Spacing(const Vector3& interval) {
    return glm::length(interval);
}

struct Pose {
    Vector3 position;
    Quaternion rotation;
};

// The follow rule: move by the fraction t of the offset to the rest point behind `pre`,
// where t grows with the offset, and turn the same fraction toward facing along it. With world
// up the look rotation takes its cheaper form.
Pose Follow(const Pose& current, const Pose& pre, const Vector3& interval, const Vector3& up,
            float spacing, float lerpSpeed, float dt) {
    Vector3 target = pre.position + pre.rotation * interval;
    Vector3 offset = target - current.position;
    float squared = glm::dot(offset, offset);
    float length = std::sqrt(squared);
    Quaternion facing = squared < MIN_DIRECTION_SQUARED ? engine::IdentityRotation()
                        : up == engine::axis::UP        ? engine::LookRotationWorldUp(offset)
                                                        : engine::LookRotation(offset, up);
    float t = std::clamp(lerpSpeed * (length * dt / spacing), 0.0f, 1.0f);
    return {current.position + offset * t, engine::Nlerp(current.rotation, facing, t)};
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
    if (!_missing.Require(*this, bool(fragmentTemplate), "fragmentTemplate", "CreateNewFragment") ||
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
    // is carried along the walk instead of being read back.
    bool atHead = true;
    Pose pre{};
    for (const Ref<SceneObject>& entry : _fragments) {
        SceneObject* fragment = entry.Get();
        if (!fragment) continue;  // destroyed by someone else: the next one follows the last live
        Transform& current = fragment->transform();
        bool underRoot = rootSpace && current.Parent() == root;
        Pose now = underRoot ? Pose{current.LocalPosition(), current.LocalRotation()}
                             : Pose{toRoot * (current.Position() - rootPosition),
                                    toRoot * current.Rotation()};
        if (atHead) {
            pre = now;
            atHead = false;
            continue;
        }
        pre = Follow(now, pre, interval, up, spacing, lerpSpeed, dt);
        if (underRoot) {
            current.SetLocalPosition(pre.position);
            current.SetLocalRotation(pre.rotation);
        } else {
            current.SetPositionAndRotation(rootRotation * pre.position + rootPosition,
                                           rootRotation * pre.rotation);
        }
    }
}

void Cable::UpdateFragment(Transform& current, const Transform& pre) const {
    Pose next =
        Follow({current.Position(), current.Rotation()}, {pre.Position(), pre.Rotation()}, interval,
               engine::axis::UP, Spacing(interval), lerpSpeed, world().time().DeltaTime());
    current.SetPositionAndRotation(next.position, next.rotation);
}

void Cable::Finish() {
    if (!_missing.Require(*this, bool(_playerController), "_playerController", "UpdateFragments"))
        return;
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
    if (GameStateManager* manager = GameStateManager::Instance()) manager->Win();
}
