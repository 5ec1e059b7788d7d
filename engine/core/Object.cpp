#include "engine/core/Object.h"

#include <cassert>
#include <vector>

namespace engine {

namespace {

using Slot = detail::ObjectSlot;

// Process-wide: references must stay checkable whichever world made the object. Single
// threaded like the rest of the runtime.
struct ObjectTable {
    std::vector<Slot> slots = std::vector<Slot>(1);  // slot 0 stands for "none"
    uint32_t firstFree = 0;
    size_t live = 0;

    // References read after the table has gone (at exit) resolve to nothing.
    ~ObjectTable() { detail::objectSlots = {}; }

    ObjectHandle Add(Object* object) {
        uint32_t index = firstFree;
        if (index != 0) {
            firstFree = slots[index].nextFree;
        } else {
            index = uint32_t(slots.size());
            slots.emplace_back();
            detail::objectSlots = {slots.data(), uint32_t(slots.size())};
        }
        slots[index].object = object;
        ++live;
        return {index, slots[index].generation};
    }

    void Remove(ObjectHandle handle) {
        Slot& slot = slots[handle.index];
        assert(slot.generation == handle.generation);
        slot.object = nullptr;
        ++slot.generation;
        slot.nextFree = firstFree;
        firstFree = handle.index;
        --live;
        ++detail::objectsGone;
    }
};

ObjectTable& Table() {
    static ObjectTable table;
    return table;
}

}  // namespace

Object::Object(std::string name) : _name(std::move(name)), _handle(Table().Add(this)) {}

Object::~Object() {
    // A retired object has given its slot back already; the slot may hold another by now.
    if (detail::ResolveHandle(_handle) == this) Table().Remove(_handle);
}

void detail::RetireObject(Object& object) {
    if (ResolveHandle(object.Handle()) == &object) Table().Remove(object.Handle());
}

size_t Object::LiveCount() {
    return Table().live;
}

}  // namespace engine
