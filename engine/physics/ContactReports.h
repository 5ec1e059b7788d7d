// The contact bookkeeping of one physics world, free of the simulation library: the physics
// world feeds it the touching points of a step, it sorts them into pairs of colliders by their
// stable ids, compares them with the previous step and delivers enter, stay and exit reports.
//
// Delivery: per step all exits first, then enters, then stays, each in pair order (lower id
// first, then the other side), so that leaving one volume and entering another in the same
// step ends with the second one's state. Each side's reports go to every behaviour on the
// collider's object and, when different, on its body's object, disabled ones included.
//
// Pairs are held weakly (references that test as absent once destroyed), because handlers may
// destroy objects: a report is delivered only while its receiver and the other collider both
// still exist. So a destroyed collider's exits reach what is left on its own side (its object,
// when only the component went) but not the other side, which could not be told what it was.
#pragma once

#include <cstdint>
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

    /// One side of a touching point, as the simulation sees it at this step.
    struct Party {
        uint64_t id;
        Collider* collider;
        RigidBody* body;  // nullptr for a static collider
    };

    /// Adds one touching point; `seenByA` has its normal pointing from b towards a.
    void Add(Kind kind, const Party& a, const Party& b, const ContactPoint& seenByA);
    /// Forms this step's pairs and compares them with the previous step's.
    void EndStep();
    /// Delivers the reports found by EndStep; handler failures are logged.
    void Dispatch(Log& log);

    size_t TouchingPairCount() const { return _current.size(); }
    size_t ReportCount() const { return _reportCount; }

private:
    struct Side {
        Ref<Collider> collider;
        Ref<SceneObject> object;
        Ref<RigidBody> body;
        Ref<SceneObject> bodyObject;
    };
    struct Pair {
        uint64_t low, high;
        Kind kind;
        Side sides[2];  // low, high
        uint32_t firstPoint, pointCount;
    };
    struct Raw {
        uint64_t low, high;
        Kind kind;
        Party sides[2];
        ContactPoint point;  // seen by the low side
    };
    enum class Event : uint8_t { Enter, Stay, Exit };

    static bool KeyLess(const Pair& a, const Pair& b);
    void Deliver(Log& log, const Pair& pair, const std::vector<ContactPoint>& points, Event event);
    void DeliverSide(Log& log, const Pair& pair, int receiver,
                     const std::vector<ContactPoint>& points, Event event);
    void CollectReceivers(SceneObject* object);

    std::vector<Raw> _raw;
    std::vector<Pair> _current, _previous;
    std::vector<ContactPoint> _points, _previousPoints;
    std::vector<const Pair*> _enters, _stays, _exits;
    std::vector<Ref<Behaviour>> _receivers;  // scratch; dispatch never nests
    Collision _collision;                    // scratch, handed to collision handlers
    size_t _reportCount = 0;
};

}  // namespace engine
