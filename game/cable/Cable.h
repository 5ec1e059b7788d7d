// The cable that trails behind the charger plug: a chain of fragment objects copied from one
// template, head first. The head (the plug end) is a child of the cable's own transform at
// its origin, so it moves rigidly with the plug; every other fragment lives under the
// "CableFragments" root (a top-level object placed where the cable started, never moved) and
// each frame chases the point one `interval` behind its predecessor, at a rate that grows
// with its distance from it, so the chain swings like a rope. Behind a plug at rest (its
// head has not moved since the last frame step) each fragment instead keeps the direction of
// its link to the one before, bent by no more than 20 degrees from the link before that,
// brings it to the rest spacing and faces along it, so the chain settles where it lies,
// without kinks, within a second instead of writhing. Coils add at the plug end,
// charging takes from it; removal destroys the fragment at once. When a frame finds the
// chain empty the cable is finished, once: after the end zone it tips the "LevelEndPhone"
// over and wins the level, before it it raises OnFragmentsFinished.
//
// The root and the fragments are made at run time and are not saved with the scene (the
// head lives under the plug's object, so it is marked itself): a saved scene loads back with
// the chain the cable makes on creation, not that one as well.
//
// The renderers read Fragments (a copy) or FragmentsLinked (the live list) every frame; the
// charger reads the head and Finished.
#pragma once

#include <list>
#include <vector>

#include "engine/core/EventHook.h"
#include "engine/math/Math.h"
#include "engine/world/Component.h"
#include "game/common/MissingReferences.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine
class PlayerController;

class Cable : public engine::Behaviour {
public:
    using FragmentList = std::list<engine::Ref<engine::SceneObject>>;

    static constexpr const char* ROOT_NAME = "CableFragments";
    /// The most fragments a file may ask for at once (a cable, a coil's stack): a level's
    /// cable has a few dozen.
    static constexpr int MAX_FRAGMENTS = 1000;

    /// The fragment template.
    engine::Ref<engine::SceneObject> fragmentTemplate;
    /// Fragments made on creation, 0..MAX_FRAGMENTS in files.
    int fragmentCount = 10;
    /// Rest offset of a fragment from its predecessor, in the predecessor's local axes; its
    /// length is the rest spacing. Must not be zero (the follow rate divides by its length).
    engine::Vector3 interval{0.0f, 0.0f, -1.0f};
    /// Follow rate, 0 or more (a file refuses less; set below 0 in code it acts as 0): a
    /// fragment one rest spacing from its place moves lerpSpeed x dt of the way per frame,
    /// and the fraction grows with the distance.
    float lerpSpeed = 10.0f;
    /// The "CableFragments" root, made on creation.
    engine::Ref<engine::Transform> fragmentsParent;
    /// Raised with each new fragment.
    engine::EventHook<engine::SceneObject*> OnNewFragmentAdded;
    /// Raised for each removed fragment, after it is destroyed and before it leaves the list.
    engine::EventHook<> OnAnyFragmentRemoved;
    /// Raised once when the chain runs empty before the end zone.
    engine::EventHook<> OnFragmentsFinished;

    /// A new list of the fragments, head first; later changes of the chain do not touch it.
    std::vector<engine::Ref<engine::SceneObject>> Fragments() const;
    /// The live chain, head first.
    const FragmentList& FragmentsLinked() const { return _fragments; }
    /// The chain ran empty; set once, never cleared.
    bool Finished() const { return _finished; }

    void CreateFragments();
    /// Adds a fragment at the plug end (it snaps to the plug) and returns it; nullptr when
    /// there is no template to copy.
    engine::SceneObject* AddNewFragmentToFirst();
    /// Adds a fragment at the free end and returns it; nullptr without a template.
    engine::SceneObject* AddNewFragmentToLast();
    void RemoveFragmentFromFirst();
    void RemoveFragmentFromLast();
    /// A copy of the template under the root, at the template's own local placement.
    engine::SceneObject* CreateNewFragment();
    /// Re-establishes the head invariant after a change at the head.
    void OnFirstFragmentUpdated();
    /// The frame step: finish when empty, otherwise walk head to tail with the follow rule.
    void UpdateFragments();
    /// One step of the follow rule for `current` behind `pre`, over this frame's scaled delta.
    void UpdateFragment(engine::Transform& current, const engine::Transform& pre) const;

    void OnCreation() override { CreateFragments(); }
    void Tick() override { UpdateFragments(); }

    static const char* CheckInterval(const engine::Vector3& value);

    static void Describe(engine::TypeBuilder<Cable>& t);

private:
    // Bindable forms of the adds (hooks call operations that return nothing).
    void AddNewFragmentToFirstOperation() { AddNewFragmentToFirst(); }
    void AddNewFragmentToLastOperation() { AddNewFragmentToLast(); }
    void Finish();

    /// The plug's controller: its firstTrigger decides between the win and
    /// OnFragmentsFinished.
    engine::Ref<PlayerController> _playerController;
    FragmentList _fragments;
    bool _finished = false;
    // The head's placement at the last frame step, in the walk's space: a head that has not
    // moved since means a plug at rest, behind which the chain settles.
    bool _headSeen = false;
    engine::Vector3 _headPosition{0.0f};
    engine::Quaternion _headRotation = engine::IdentityRotation();
    MissingReferences _missing;
};
