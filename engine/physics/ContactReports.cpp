#include "engine/physics/ContactReports.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/world/HandlerCall.h"
#include "engine/world/SceneObject.h"

namespace engine {

namespace {

const char* HandlerName(ContactReports::Kind kind, int event) {
    static const char* const NAMES[2][3] = {
        {"OnCollisionEnter", "OnCollisionStay", "OnCollisionExit"},
        {"OnTriggerEnter", "OnTriggerStay", "OnTriggerExit"}};
    return NAMES[kind == ContactReports::Kind::Trigger ? 1 : 0][event];
}

uint8_t HandlerBit(ContactReports::Kind kind, int event) {
    static const uint8_t BITS[2][3] = {
        {detail::COLLISION_ENTER, detail::COLLISION_STAY, detail::COLLISION_EXIT},
        {detail::TRIGGER_ENTER, detail::TRIGGER_STAY, detail::TRIGGER_EXIT}};
    return BITS[kind == ContactReports::Kind::Trigger ? 1 : 0][event];
}

}  // namespace

void ContactReports::BuildSide(const Party& party) {
    Receivers& cache = *party.receivers;
    Side& side = cache._side;
    side.collider = party.collider;
    side.object = &party.collider->sceneObject();
    side.body = party.body;
    side.bodyObject = party.body ? &party.body->sceneObject() : nullptr;
    side.receivers = &cache;
    cache._sideBody = party.bodyId;
    cache._sideBuilt = true;
}

bool ContactReports::SameBodies(const Pair& a, const Pair& b) {
    return a.sides[0].body.Handle() == b.sides[0].body.Handle() &&
           a.sides[1].body.Handle() == b.sides[1].body.Handle();
}

bool ContactReports::KeyLess(const Pair& a, const Pair& b) {
    if (a.low != b.low) return a.low < b.low;
    if (a.high != b.high) return a.high < b.high;
    return a.kind < b.kind;
}

bool ContactReports::RawInOrder() const {
    if (_order.size() != _raw.size()) return false;
    for (size_t k = 1; k < _order.size(); ++k) {
        const Raw& a = _raw[_order[k - 1]];
        const Raw& b = _raw[_order[k]];
        if (a.low != b.low) {
            if (a.low > b.low) return false;
        } else if (a.high != b.high) {
            if (a.high > b.high) return false;
        } else if (a.kind != b.kind) {
            if (a.kind > b.kind) return false;
        } else if (_order[k - 1] > _order[k]) {
            return false;
        }
    }
    return true;
}

bool ContactReports::Listens(const Side& side, uint8_t bit) const {
    // Once per collider and step: nothing changes component lists while the pairs are formed.
    Receivers& cache = *side.receivers;
    if (cache._checkedInStep != _steps) {
        Refresh(cache, side.object.Get(), side.bodyObject.Get());
        cache._checkedInStep = _steps;
    }
    return cache._handlers & bit;
}

void ContactReports::TakeMatched() {
    _raw.assign(_lastRaw.begin(), _lastRaw.begin() + std::ptrdiff_t(_matched));
    _sameAsLast = false;
}

void ContactReports::EndStep() {
    ++_steps;
    // The same pairs and bodies at every place as last step, and no pair ended since: the
    // pairs would come out as they are, so they are kept and only their points taken anew.
    if (_sameAsLast && _matched == _lastRaw.size() && !_closedSinceEndStep) {
        KeepPairs();
    } else {
        if (_sameAsLast) TakeMatched();
        FormPairs();
        _lastRaw.swap(_raw);
    }
    _raw.clear();
    _matched = 0;
    _sameAsLast = true;
    _closedSinceEndStep = false;
}

void ContactReports::FormPairs() {
    _previous.swap(_current);
    _previousPoints.swap(_points);
    _current.clear();
    _points.clear();

    // Points of one pair keep the order they came in.
    if (!RawInOrder()) {
        _order.resize(_raw.size());
        for (size_t k = 0; k < _order.size(); ++k)
            _order[k] = uint32_t(k);
        std::sort(_order.begin(), _order.end(), [&](uint32_t ia, uint32_t ib) {
            const Raw& a = _raw[ia];
            const Raw& b = _raw[ib];
            if (a.low != b.low) return a.low < b.low;
            if (a.high != b.high) return a.high < b.high;
            if (a.kind != b.kind) return a.kind < b.kind;
            return ia < ib;
        });
    }
    for (size_t k = 0; k < _order.size();) {
        const Raw& first = _raw[_order[k]];
        Pair pair{first.low,
                  first.high,
                  first.kind,
                  {first.sides[0]->_side, first.sides[1]->_side},
                  uint32_t(_points.size()),
                  0};
        const bool keepPoints = first.kind == Kind::Collision;
        for (; k < _order.size(); ++k) {
            const Raw& raw = _raw[_order[k]];
            if (raw.low != first.low || raw.high != first.high || raw.kind != first.kind) break;
            if (!keepPoints) continue;
            _points.push_back(raw.point);
            ++pair.pointCount;
        }
        _current.push_back(std::move(pair));
    }

    // Both lists are sorted by key: one merge finds what began, lasted and ended.
    _enters.clear();
    _stays.clear();
    _exits.clear();
    size_t p = 0, c = 0;
    while (p < _previous.size() || c < _current.size()) {
        if (c == _current.size() || (p < _previous.size() && KeyLess(_previous[p], _current[c]))) {
            // Contacts ended by a destruction have reported their exit already.
            if (!_previous[p].closed) _exits.push_back(&_previous[p]);
            ++p;
        } else if (p == _previous.size() || KeyLess(_current[c], _previous[p])) {
            _enters.push_back(&_current[c++]);
        } else if (SameBodies(_current[c], _previous[p])) {
            Pair& stay = _current[c++];
            stay.announced = _previous[p].announced;
            _stays.push_back(&stay);
            ++p;
        } else {
            // A touching collider moved to another body: the old body's side leaves, the new
            // one's arrives, as if the collider had been removed and added.
            if (!_previous[p].closed) _exits.push_back(&_previous[p]);
            _enters.push_back(&_current[c++]);
            ++p;
        }
    }
    FindQuietStays(_stays);
    _stayCallsKnown = false;
    _staysKept = false;
    // Enters are no stays yet: whether they are quiet is found when they last.
    _quietKnown = _enters.empty();
    _quietUntil = SceneObject::ComponentChangesAnywhere();
}

void ContactReports::KeepPairs() {
    // Every pair lasts, its points (written over last step's) in the places they had: the order
    // found for them then sorts them still.
    _points.clear();
    for (uint32_t k : _order)
        if (_lastRaw[k].kind == Kind::Collision) _points.push_back(_lastRaw[k].point);
    _enters.clear();
    _exits.clear();
    _stays.clear();
    for (Pair& pair : _current)
        _stays.push_back(&pair);
    // The stays are every pair now, which they were not when the pairs were formed.
    if (!_staysKept) _stayCallsKnown = false;
    _staysKept = true;
    // Whether a pair is quiet changes only with the component lists of its objects.
    const uint64_t changes = SceneObject::ComponentChangesAnywhere();
    if (!_quietKnown || changes != _quietUntil) FindQuietStays(_stays);
    _quietKnown = true;
    _quietUntil = changes;
}

void ContactReports::FindQuietStays(const std::vector<Pair*>& stays) {
    // No handler has run since the pairs were formed: every side still exists.
    _loudStays = 0;
    for (Pair* stay : stays) {
        const uint8_t bit = HandlerBit(stay->kind, int(Event::Stay));
        stay->quiet = !Listens(stay->sides[0], bit) && !Listens(stay->sides[1], bit);
        _loudStays += !stay->quiet;
    }
}

// Inline: the heard stays of resting bodies take their points here every step.
inline void ContactReports::TakeContacts(Collision& collision, const Pair& pair, int receiver,
                                         const std::vector<ContactPoint>& points, Event event) {
    // Trigger pairs carry no points; an exit reports none.
    std::vector<ContactPoint>& contacts = collision._contacts;
    if (pair.kind != Kind::Collision || event == Event::Exit) {
        contacts.clear();
        return;
    }
    // Mostly as many points as the delivery before: the size is then left alone.
    if (contacts.size() != pair.pointCount) contacts.resize(pair.pointCount);
    const ContactPoint* from = points.data() + pair.firstPoint;
    ContactPoint* to = contacts.data();
    for (uint32_t i = 0; i < pair.pointCount; ++i) {
        to[i] = from[i];
        if (receiver == 1) to[i].normal = -from[i].normal;
    }
}

void ContactReports::Dispatch(Log& log) {
    _reportCount = 0;
    // Nothing began or ended and every stay is quiet: nobody would be called.
    if (_exits.empty() && _enters.empty() && _loudStays == 0 &&
        SceneObject::ComponentChangesAnywhere() == _quietUntil)
        return;
    for (Pair* pair : _exits) {
        if (pair->closed) continue;  // ended by a destruction during this dispatch
        pair->closed = true;
        Deliver(log, *pair, _previousPoints, Event::Exit, _scratch);
    }
    for (Pair* pair : _enters) {
        if (pair->closed) continue;
        pair->announced = true;
        Deliver(log, *pair, _points, Event::Enter, _scratch);
    }
    DeliverStays(log);
}

void ContactReports::DeliverStays(Log& log) {
    const uint64_t changes = SceneObject::ComponentChangesAnywhere();
    const uint64_t gone = Object::GoneCount();
    if (!_stayCallsKnown || changes != _stayCallsChanges || gone != _stayCallsGone) FindStayCalls();
    Collision& collision = _scratch.collision;
    for (size_t k = 0; k < _stayCalls.size(); ++k) {
        if (SceneObject::ComponentChangesAnywhere() != changes || Object::GoneCount() != gone) {
            FinishStays(log, k);
            return;
        }
        const StayCall& call = _stayCalls[k];
        const Pair& pair = *call.pair;
        // Behaviours whose object is being destroyed have had their last handler.
        if (pair.closed || call.behaviour->sceneObject().IsBeingDestroyed()) continue;
        Behaviour& behaviour = *call.behaviour;
        if (pair.kind == Kind::Collision) {
            TakeContacts(collision, pair, call.receiver, _points, Event::Stay);
            collision._collider = call.other;
            collision._sceneObject = call.otherObject;
            collision._rigidBody = call.otherBody;
            CallHandler(log, behaviour, HandlerName(Kind::Collision, int(Event::Stay)),
                        [&] { behaviour.OnCollisionStay(collision); });
        } else {
            CallHandler(log, behaviour, HandlerName(Kind::Trigger, int(Event::Stay)),
                        [&] { behaviour.OnTriggerStay(*call.other); });
        }
        ++_reportCount;
    }
}

void ContactReports::FindStayCalls() {
    _stayCalls.clear();
    _stayReceivers.clear();
    const uint8_t bits[2] = {HandlerBit(Kind::Collision, int(Event::Stay)),
                             HandlerBit(Kind::Trigger, int(Event::Stay))};
    // Quiet stays call nobody while no component list has changed since they were found.
    const bool quietHolds = SceneObject::ComponentChangesAnywhere() == _quietUntil;
    for (size_t s = 0; s < _stays.size(); ++s) {
        const Pair& pair = *_stays[s];
        if (pair.closed || (pair.quiet && quietHolds)) continue;
        const uint8_t bit = bits[pair.kind == Kind::Trigger];
        for (int receiver = 0; receiver < 2; ++receiver) {
            const Side& self = pair.sides[receiver];
            const Side& other = pair.sides[1 - receiver];
            Collider* otherCollider = other.collider.Get();
            if (!otherCollider) continue;
            Receivers& cache = *self.receivers;
            Refresh(cache, self.object.Get(), self.bodyObject.Get());
            if (!(cache._handlers & bit)) continue;
            RigidBody* otherBody = other.body.Get();
            SceneObject* otherObject =
                otherBody ? &otherBody->sceneObject() : &otherCollider->sceneObject();
            for (const Receivers::Entry& entry : cache._entries)
                if (entry.handlers & bit)
                    if (Behaviour* behaviour = entry.behaviour.Get()) {
                        _stayCalls.push_back({&pair, uint32_t(s), uint8_t(receiver), behaviour,
                                              otherCollider, otherObject, otherBody});
                        _stayReceivers.push_back(entry.behaviour);
                    }
        }
    }
    _stayCallsKnown = true;
    _stayCallsChanges = SceneObject::ComponentChangesAnywhere();
    _stayCallsGone = Object::GoneCount();
}

void ContactReports::FinishStays(Log& log, size_t call) {
    // A handler changed the world before `call`. A side already under way goes on with the
    // receivers it started with (taken before its first handler); the sides after it are
    // delivered as they are now.
    size_t stay = _stayCalls[call].stay;
    int receiver = _stayCalls[call].receiver;
    const auto sameSide = [&](size_t k) {
        return _stayCalls[k].stay == stay && _stayCalls[k].receiver == receiver;
    };
    if (call > 0 && sameSide(call - 1)) {
        size_t end = call;
        while (end < _stayCalls.size() && sameSide(end))
            ++end;
        const std::span<const Ref<Behaviour>> rest(_stayReceivers.data() + call, end - call);
        CallReceivers(log, *_stays[stay], receiver, rest, _points, Event::Stay, _scratch.collision);
        ++receiver;
    }
    for (; stay < _stays.size(); ++stay, receiver = 0) {
        const Pair& pair = *_stays[stay];
        // A quiet stay calls nobody unless a handler has since added a listener somewhere.
        if (pair.quiet && SceneObject::ComponentChangesAnywhere() == _quietUntil) continue;
        for (; receiver < 2; ++receiver)
            DeliverSide(log, pair, receiver, _points, Event::Stay, _scratch);
    }
}

void ContactReports::ColliderDestroyed(uint64_t id, Log& log) {
    Scratch scratch;
    auto end = [&](Pair& pair) {
        if (pair.closed || (pair.low != id && pair.high != id)) return;
        pair.closed = true;
        _closedSinceEndStep = true;
        if (pair.announced) Deliver(log, pair, _points, Event::Exit, scratch);
    };
    // Exits of this step not delivered yet, then the contacts of this step. Handlers only set
    // flags on these lists, so walking them by index stays valid.
    for (size_t i = 0; i < _exits.size(); ++i)
        end(*_exits[i]);
    for (size_t i = 0; i < _current.size(); ++i)
        end(_current[i]);
}

void ContactReports::Deliver(Log& log, const Pair& pair, const std::vector<ContactPoint>& points,
                             Event event, Scratch& scratch) {
    DeliverSide(log, pair, 0, points, event, scratch);
    DeliverSide(log, pair, 1, points, event, scratch);
}

void ContactReports::Refresh(Receivers& cache, SceneObject* object, SceneObject* bodyObject) {
    if (bodyObject == object) bodyObject = nullptr;
    ObjectHandle objectHandle = object ? object->Handle() : ObjectHandle{};
    ObjectHandle bodyHandle = bodyObject ? bodyObject->Handle() : ObjectHandle{};
    uint64_t objectChanges = object ? object->ComponentChanges() : 0;
    uint64_t bodyChanges = bodyObject ? bodyObject->ComponentChanges() : 0;
    if (cache._valid && cache._object == objectHandle && cache._bodyObject == bodyHandle &&
        cache._objectChanges == objectChanges && cache._bodyChanges == bodyChanges)
        return;

    cache._entries.clear();
    cache._handlers = 0;
    for (SceneObject* from : {object, bodyObject}) {
        if (!from) continue;
        for (const auto& component : from->Components())
            if (auto* behaviour = dynamic_cast<Behaviour*>(component.get())) {
                uint8_t handlers = behaviour->Type().contactHandlers;
                cache._entries.push_back({Ref<Behaviour>(behaviour), handlers});
                cache._handlers |= handlers;
            }
    }
    cache._object = objectHandle;
    cache._bodyObject = bodyHandle;
    cache._objectChanges = objectChanges;
    cache._bodyChanges = bodyChanges;
    cache._valid = true;
}

void ContactReports::DeliverSide(Log& log, const Pair& pair, int receiver,
                                 const std::vector<ContactPoint>& points, Event event,
                                 Scratch& scratch) {
    // A contact ended by a destruction has said so; only that exit goes on being delivered.
    if (pair.closed && event != Event::Exit) return;
    const Side& self = pair.sides[receiver];
    const Side& other = pair.sides[1 - receiver];
    if (!other.collider) return;

    // The receivers are taken before any handler runs: handlers may add or remove components.
    // Only those whose type overrides this handler are called; the others would do nothing.
    const int e = int(event);
    const uint8_t bit = HandlerBit(pair.kind, e);
    Receivers& cache = *self.receivers;
    Refresh(cache, self.object.Get(), self.bodyObject.Get());
    if (!(cache._handlers & bit)) return;
    std::vector<Ref<Behaviour>>& receivers = scratch.receivers;
    receivers.clear();
    for (const Receivers::Entry& entry : cache._entries)
        if (entry.handlers & bit) receivers.push_back(entry.behaviour);
    CallReceivers(log, pair, receiver, receivers, points, event, scratch.collision);
}

void ContactReports::Call(Log& log, Behaviour& behaviour, const Pair& pair, Event event,
                          Collider& other, Collision& collision) {
    const char* handler = HandlerName(pair.kind, int(event));
    if (pair.kind == Kind::Trigger)
        CallHandler(log, behaviour, handler, [&] { CallTriggerHandler(behaviour, event, other); });
    else
        CallHandler(log, behaviour, handler,
                    [&] { CallCollisionHandler(behaviour, event, collision); });
}

void ContactReports::CallReceivers(Log& log, const Pair& pair, int receiver,
                                   std::span<const Ref<Behaviour>> receivers,
                                   const std::vector<ContactPoint>& points, Event event,
                                   Collision& collision) {
    const Side& other = pair.sides[1 - receiver];
    TakeContacts(collision, pair, receiver, points, event);
    for (const Ref<Behaviour>& ref : receivers) {
        // Each handler may end the contact or destroy either party: checked again each time.
        if (pair.closed && event != Event::Exit) return;
        Behaviour* behaviour = ref.Get();
        Collider* otherCollider = other.collider.Get();
        if (!otherCollider) return;
        // Behaviours whose object is being destroyed have had their last handler.
        if (!behaviour || behaviour->sceneObject().IsBeingDestroyed()) continue;
        if (pair.kind == Kind::Collision) {
            // The other party is named by its body's object while the body exists.
            RigidBody* otherBody = other.body.Get();
            collision._collider = otherCollider;
            collision._sceneObject =
                otherBody ? &otherBody->sceneObject() : &otherCollider->sceneObject();
            collision._rigidBody = otherBody;
        }
        Call(log, *behaviour, pair, event, *otherCollider, collision);
        ++_reportCount;
    }
}

void ContactReports::CallTriggerHandler(Behaviour& behaviour, Event event, Collider& other) {
    if (event == Event::Enter)
        behaviour.OnTriggerEnter(other);
    else if (event == Event::Stay)
        behaviour.OnTriggerStay(other);
    else
        behaviour.OnTriggerExit(other);
}

void ContactReports::CallCollisionHandler(Behaviour& behaviour, Event event,
                                          const Collision& collision) {
    if (event == Event::Enter)
        behaviour.OnCollisionEnter(collision);
    else if (event == Event::Stay)
        behaviour.OnCollisionStay(collision);
    else
        behaviour.OnCollisionExit(collision);
}

}  // namespace engine
