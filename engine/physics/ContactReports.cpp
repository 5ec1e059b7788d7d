#include "engine/physics/ContactReports.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"

namespace engine {

namespace {

const char* HandlerName(ContactReports::Kind kind, int event) {
    static const char* const NAMES[2][3] = {
        {"OnCollisionEnter", "OnCollisionStay", "OnCollisionExit"},
        {"OnTriggerEnter", "OnTriggerStay", "OnTriggerExit"}};
    return NAMES[kind == ContactReports::Kind::Trigger ? 1 : 0][event];
}

template <class F>
void Guarded(Log& log, Behaviour& behaviour, const char* handler, F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        log.Error(std::string(handler) + " of " + behaviour.Type().name + " on \"" +
                  behaviour.sceneObject().Name() + "\" failed: " + e.what());
    }
}

}  // namespace

void ContactReports::Add(Kind kind, const Party& a, const Party& b, const ContactPoint& seenByA) {
    Raw raw{a.id, b.id, kind, {a, b}, seenByA};
    if (b.id < a.id) {
        raw.low = b.id;
        raw.high = a.id;
        raw.sides[0] = b;
        raw.sides[1] = a;
        raw.point.normal = -seenByA.normal;
    }
    _raw.push_back(raw);
}

bool ContactReports::KeyLess(const Pair& a, const Pair& b) {
    if (a.low != b.low) return a.low < b.low;
    if (a.high != b.high) return a.high < b.high;
    return a.kind < b.kind;
}

void ContactReports::EndStep() {
    _previous.swap(_current);
    _previousPoints.swap(_points);
    _current.clear();
    _points.clear();

    std::sort(_raw.begin(), _raw.end(), [](const Raw& a, const Raw& b) {
        if (a.low != b.low) return a.low < b.low;
        if (a.high != b.high) return a.high < b.high;
        return a.kind < b.kind;
    });
    auto side = [](const Party& party) {
        Side s;
        s.collider = party.collider;
        s.object = &party.collider->sceneObject();
        s.body = party.body;
        if (party.body) s.bodyObject = &party.body->sceneObject();
        return s;
    };
    for (size_t i = 0; i < _raw.size();) {
        const Raw& first = _raw[i];
        Pair pair{first.low,
                  first.high,
                  first.kind,
                  {side(first.sides[0]), side(first.sides[1])},
                  uint32_t(_points.size()),
                  0};
        for (; i < _raw.size() && _raw[i].low == first.low && _raw[i].high == first.high &&
               _raw[i].kind == first.kind;
             ++i) {
            _points.push_back(_raw[i].point);
            ++pair.pointCount;
        }
        _current.push_back(std::move(pair));
    }
    _raw.clear();

    // Both lists are sorted by key: one merge finds what began, lasted and ended.
    _enters.clear();
    _stays.clear();
    _exits.clear();
    size_t p = 0, c = 0;
    while (p < _previous.size() || c < _current.size()) {
        if (c == _current.size() || (p < _previous.size() && KeyLess(_previous[p], _current[c]))) {
            _exits.push_back(&_previous[p++]);
        } else if (p == _previous.size() || KeyLess(_current[c], _previous[p])) {
            _enters.push_back(&_current[c++]);
        } else {
            _stays.push_back(&_current[c++]);
            ++p;
        }
    }
}

void ContactReports::Dispatch(Log& log) {
    _reportCount = 0;
    for (const Pair* pair : _exits)
        Deliver(log, *pair, _previousPoints, Event::Exit);
    for (const Pair* pair : _enters)
        Deliver(log, *pair, _points, Event::Enter);
    for (const Pair* pair : _stays)
        Deliver(log, *pair, _points, Event::Stay);
}

void ContactReports::Deliver(Log& log, const Pair& pair, const std::vector<ContactPoint>& points,
                             Event event) {
    DeliverSide(log, pair, 0, points, event);
    DeliverSide(log, pair, 1, points, event);
}

void ContactReports::CollectReceivers(SceneObject* object) {
    if (!object) return;
    for (const auto& component : object->Components())
        if (auto* behaviour = dynamic_cast<Behaviour*>(component.get()))
            _receivers.emplace_back(behaviour);
}

void ContactReports::DeliverSide(Log& log, const Pair& pair, int receiver,
                                 const std::vector<ContactPoint>& points, Event event) {
    const Side& self = pair.sides[receiver];
    const Side& other = pair.sides[1 - receiver];
    if (!other.collider) return;

    // The receivers are taken before any handler runs: handlers may add or remove components.
    _receivers.clear();
    SceneObject* object = self.object.Get();
    SceneObject* bodyObject = self.bodyObject.Get();
    CollectReceivers(object);
    if (bodyObject != object) CollectReceivers(bodyObject);
    if (_receivers.empty()) return;

    const int e = int(event);
    const char* handler = HandlerName(pair.kind, e);
    if (pair.kind == Kind::Trigger) {
        for (const Ref<Behaviour>& ref : _receivers) {
            Behaviour* behaviour = ref.Get();
            Collider* otherCollider = other.collider.Get();
            if (!otherCollider) return;
            if (!behaviour) continue;
            Guarded(log, *behaviour, handler, [&] {
                if (event == Event::Enter)
                    behaviour->OnTriggerEnter(*otherCollider);
                else if (event == Event::Stay)
                    behaviour->OnTriggerStay(*otherCollider);
                else
                    behaviour->OnTriggerExit(*otherCollider);
            });
            ++_reportCount;
        }
        return;
    }

    _collision._contacts.clear();
    if (event != Event::Exit) {
        for (uint32_t i = 0; i < pair.pointCount; ++i) {
            ContactPoint point = points[pair.firstPoint + i];
            if (receiver == 1) point.normal = -point.normal;
            _collision._contacts.push_back(point);
        }
    }
    for (const Ref<Behaviour>& ref : _receivers) {
        Behaviour* behaviour = ref.Get();
        Collider* otherCollider = other.collider.Get();
        if (!otherCollider) return;
        if (!behaviour) continue;
        // The other party is named by its body's object while the body exists.
        RigidBody* otherBody = other.body.Get();
        SceneObject* otherObject =
            otherBody ? &otherBody->sceneObject() : &otherCollider->sceneObject();
        _collision._collider = otherCollider;
        _collision._sceneObject = otherObject;
        _collision._rigidBody = otherBody;
        Guarded(log, *behaviour, handler, [&] {
            if (event == Event::Enter)
                behaviour->OnCollisionEnter(_collision);
            else if (event == Event::Stay)
                behaviour->OnCollisionStay(_collision);
            else
                behaviour->OnCollisionExit(_collision);
        });
        ++_reportCount;
    }
}

}  // namespace engine
