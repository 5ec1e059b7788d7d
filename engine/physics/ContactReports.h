// The contact bookkeeping of one physics world, free of the simulation library: the physics
// world feeds it the touching points of a step, it sorts them into pairs of colliders by their
// stable ids, compares them with the previous step and delivers enter, stay and exit reports.
//
// Delivery: per step all exits first, then enters, then stays, each in pair order (lower id
// first, then the other side), so that leaving one volume and entering another in the same
// step ends with the second one's state. A touching collider that comes to belong to another
// body exits for the old body and enters for the new one in the same step. Each side's reports go
// to every behaviour on the collider's object and, when different, on its body's object, disabled
// ones included.
//
// Pairs are held weakly (references that test as absent once destroyed), because handlers may
// destroy objects: a report is delivered only while its receiver and the other collider both
// still exist. Delivery runs inside a dispatch scope (SafePoint.h), so the records of
// colliders destroyed by its handlers (the receiver caches a pair points at) are freed only
// once it is over. A collider destroyed while in contact ends its contacts at once, while it still
// exists (ColliderDestroyed): both sides get their exits then, except behaviours on objects
// that are being destroyed themselves, and the pair reports nothing more. A pair whose enter
// was not delivered yet when that happens ends without reports: nobody heard it begin.
//
// Cost: the receivers of each collider are cached (Receivers, kept by the physics world per
// collider) and taken again only when a component is added to or removed from their objects; a
// report reaches only the receivers whose type overrides its handler, and a report nobody overrides
// is not built at all (the stays of resting bodies, mostly): such stays are found again only when
// the pairs or some component list changed, and passed over while no component anywhere has been
// added or removed. The points arrive in the simulation's order, which mostly holds from step to
// step; the previous step's sorting is tried first, and when every point comes from the same pair
// and bodies as the one at its place last step, the pairs are kept as they are and only their
// points are new. A collider's side of a pair (the references it is named by) is built once per
// body it has. Trigger pairs carry no contact points: their handlers never see any. The stays
// that are heard (resting bodies whose behaviours listen) are delivered from a list of calls,
// found again only when the pairs, some component list or the set of live objects changed:
// while nothing changes each call is the handler and its collision, with no lookups. Once a
// handler changes something, the rest of the step's stays are delivered with every check.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/physics/Collision.h"

namespace engine {

class Behaviour;
class Collider;
class Log;
class RigidBody;
class SceneObject;

class ContactReports {
public:
    enum class Kind : uint8_t { Collision, Trigger };

    class Receivers;

private:
    struct Side {
        Ref<Collider> collider;
        Ref<SceneObject> object;
        Ref<RigidBody> body;
        Ref<SceneObject> bodyObject;
        Receivers* receivers;
    };

public:
    /// What the reports keep of one collider: the behaviours that receive its reports, as last
    /// taken from the component lists of its object and its body's object, and its side of a
    /// pair as last built. Owned by whoever owns the collider's record; it must outlive every
    /// pair that names the collider (see ColliderDestroyed).
    class Receivers {
    private:
        friend class ContactReports;
        struct Entry {
            Ref<Behaviour> behaviour;
            uint8_t handlers;  // the contact handlers its type overrides
        };
        std::vector<Entry> _entries;
        ObjectHandle _object, _bodyObject;
        uint64_t _objectChanges = 0, _bodyChanges = 0;
        uint8_t _handlers = 0;  // of all entries
        bool _valid = false;
        uint64_t _checkedInStep = 0;  // EndStep's count when it last made sure of it
        // A side depends only on the collider and its body: built again when the body changes.
        Side _side{};
        uint64_t _sideBody = 0;  // the body's id it was built for, 0 for none
        bool _sideBuilt = false;
    };

    /// One side of a touching point, as the simulation sees it at this step.
    struct Party {
        uint64_t id;
        Collider* collider;
        RigidBody* body;  // nullptr for a static collider
        uint64_t bodyId;  // the body's stable id, never reused; 0 for a static collider
        Receivers* receivers;
    };

    /// Adds one touching point; `seenByA` has its normal pointing from b towards a. Trigger
    /// pairs need one call each and keep no points.
    void Add(Kind kind, const Party& a, const Party& b, const ContactPoint& seenByA);
    /// Forms this step's pairs and compares them with the previous step's.
    void EndStep();
    /// Delivers the reports found by EndStep; handler failures are logged.
    void Dispatch(Log& log);
    /// The collider of `id` is being destroyed (it still exists): its contacts end now, with
    /// their exit reports. May run from inside a handler of Dispatch.
    void ColliderDestroyed(uint64_t id, Log& log);

    size_t TouchingPairCount() const { return _current.size(); }
    size_t ReportCount() const { return _reportCount; }

private:
    struct Pair {
        uint64_t low, high;
        Kind kind;
        Side sides[2];  // low, high
        uint32_t firstPoint, pointCount;
        bool announced = false;  // its enter has been (or is being) delivered
        bool closed = false;     // its exit has been (or is being) delivered, or it never began
        bool quiet = false;      // a stay no receiver of either side listens to (see EndStep)
    };
    /// What one delivery works with; the destruction path has its own, since it may run while
    /// a delivery of the step is under way.
    struct Scratch {
        std::vector<Ref<Behaviour>> receivers;
        Collision collision;
    };
    struct Raw {
        uint64_t low, high;
        uint64_t bodyLow, bodyHigh;  // with the colliders, what the sides are made of
        Receivers* sides[2];         // low, high; their sides are built for these bodies
        Kind kind;
        ContactPoint point;  // seen by the low side
    };
    enum class Event : uint8_t { Enter, Stay, Exit };
    /// One heard stay as last found (FindStayCalls): the pair, which stay of _stays it is and
    /// which side of it,
    /// the receiver, and the other party as the collision names it. The pointers hold while no
    /// object has gone since.
    struct StayCall {
        const Pair* pair;
        uint32_t stay;
        uint8_t receiver;
        Behaviour* behaviour;
        Collider* other;
        SceneObject* otherObject;
        RigidBody* otherBody;
    };

    static bool KeyLess(const Pair& a, const Pair& b);
    static bool SameBodies(const Pair& a, const Pair& b);
    void TakeMatched();
    static Receivers* SideOf(const Party& party);
    static void BuildSide(const Party& party);
    bool RawInOrder() const;
    void FormPairs();
    void KeepPairs();
    void FindQuietStays(const std::vector<Pair*>& stays);
    bool Listens(const Side& side, uint8_t bit) const;
    static void Refresh(Receivers& receivers, SceneObject* object, SceneObject* bodyObject);
    void Deliver(Log& log, const Pair& pair, const std::vector<ContactPoint>& points, Event event,
                 Scratch& scratch);
    void DeliverSide(Log& log, const Pair& pair, int receiver,
                     const std::vector<ContactPoint>& points, Event event, Scratch& scratch);
    void CallReceivers(Log& log, const Pair& pair, int receiver,
                       std::span<const Ref<Behaviour>> receivers,
                       const std::vector<ContactPoint>& points, Event event, Collision& collision);
    static void TakeContacts(Collision& collision, const Pair& pair, int receiver,
                             const std::vector<ContactPoint>& points, Event event);
    static void Call(Log& log, Behaviour& behaviour, const Pair& pair, Event event, Collider& other,
                     Collision& collision);
    void DeliverStays(Log& log);
    void FindStayCalls();
    void FinishStays(Log& log, size_t call);
    static void CallTriggerHandler(Behaviour& behaviour, Event event, Collider& other);
    static void CallCollisionHandler(Behaviour& behaviour, Event event, const Collision& collision);

    // Last step's points (_lastRaw), and this step's (_raw) from the first one that differs from
    // the one at its place last step: up to then each is written over its place in _lastRaw, and
    // _matched counts them.
    std::vector<Raw> _raw, _lastRaw;
    std::vector<uint32_t> _order;  // _lastRaw by key, ties in the order they came
    bool _sameAsLast = true;       // no point of this step has differed yet
    size_t _matched = 0;
    bool _closedSinceEndStep = false;  // a pair of _current ended by a destruction
    bool _quietKnown = false;          // every pair of _current has its quiet flag found
    size_t _loudStays = 0;             // stays of _current that are not quiet
    uint64_t _quietUntil = 0;          // component changes anywhere when the quiet stays were found
    uint64_t _steps = 0;               // EndStep calls so far
    std::vector<Pair> _current, _previous;
    std::vector<ContactPoint> _points, _previousPoints;
    std::vector<Pair*> _enters, _stays, _exits;
    Scratch _scratch;
    size_t _reportCount = 0;
    // The heard stays' calls in delivery order, each call's receiver also as a reference (the
    // receivers of a side taken before its first handler, for the checked walk), and what the
    // world was when they were found.
    std::vector<StayCall> _stayCalls;
    std::vector<Ref<Behaviour>> _stayReceivers;
    bool _stayCallsKnown = false;  // for the stays of _stays
    bool _staysKept = false;       // _stays holds every pair of _current (KeepPairs made it)
    uint64_t _stayCallsChanges = 0, _stayCallsGone = 0;
};

// Inline: the physics world adds every touching point of every step.
inline ContactReports::Receivers* ContactReports::SideOf(const Party& party) {
    Receivers& cache = *party.receivers;
    if (!cache._sideBuilt || cache._sideBody != party.bodyId) [[unlikely]]
        BuildSide(party);
    return &cache;
}

inline void ContactReports::Add(Kind kind, const Party& a, const Party& b,
                                const ContactPoint& seenByA) {
    const bool swapped = b.id < a.id;
    const Party& low = swapped ? b : a;
    const Party& high = swapped ? a : b;
    ContactPoint seenByLow = seenByA;
    if (swapped) seenByLow.normal = -seenByA.normal;
    if (_sameAsLast) {
        // While the points come as they came last step, each only writes its new point over the
        // last one; their sides were built for these same bodies then.
        if (_matched < _lastRaw.size()) {
            Raw& last = _lastRaw[_matched];
            if (last.low == low.id && last.high == high.id && last.kind == kind &&
                last.bodyLow == low.bodyId && last.bodyHigh == high.bodyId) {
                last.point = seenByLow;
                ++_matched;
                return;
            }
        }
        TakeMatched();
    }
    _raw.push_back(
        {low.id, high.id, low.bodyId, high.bodyId, {SideOf(low), SideOf(high)}, kind, seenByLow});
}

}  // namespace engine
