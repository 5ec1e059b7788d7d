// The base of every engine object (scene objects, components, data assets, meshes) and the
// references game code holds to them. A reference names its target by a slot and a
// generation; destroying the target bumps the generation, so the reference reads as absent
// from then on and can never dangle. Two references compare by identity.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

namespace engine {

class Object;

/// The identity of an engine object: a slot in the process-wide object table and the
/// generation the slot had when the object took it. Slot 0 is never used, so {} is "none".
struct ObjectHandle {
    uint32_t index = 0;
    uint32_t generation = 0;

    bool operator==(const ObjectHandle&) const = default;
    explicit operator bool() const { return index != 0; }
};

namespace detail {
/// One slot of the process-wide object table: its object while one holds it, and the
/// generation handles to that object carry.
struct ObjectSlot {
    Object* object = nullptr;
    uint32_t generation = 1;
    uint32_t nextFree = 0;
};
/// Where the table's slots are now (they move as it grows); kept by Object.cpp. Read here so
/// that resolving a reference, which game code does all the time, is a few inline loads.
struct ObjectSlots {
    const ObjectSlot* data = nullptr;
    uint32_t count = 0;
};
inline ObjectSlots objectSlots;
/// Objects that have stopped being live so far (see Object::GoneCount).
inline uint64_t objectsGone = 0;

/// The live object of `handle`, or nullptr once it has been destroyed. Slot 0 is never
/// taken, so the empty handle resolves to nothing.
inline Object* ResolveHandle(ObjectHandle handle) {
    if (handle.index >= objectSlots.count) return nullptr;
    const ObjectSlot& slot = objectSlots.data[handle.index];
    return slot.generation == handle.generation ? slot.object : nullptr;
}

/// Ends `object`'s identity before its memory goes: references to it test as absent from now
/// on, and it no longer counts as live. Its destructor then leaves the table alone. For objects
/// whose memory is freed at a safe point (SafePoint.h) after their destruction.
void RetireObject(Object& object);
}  // namespace detail

class Object {
public:
    explicit Object(std::string name = {});
    virtual ~Object();

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }

    ObjectHandle Handle() const { return _handle; }
    /// Number of live engine objects in the process; tests use it to find leaks of objects.
    static size_t LiveCount();
    /// Grows each time an object stops being live (destroyed, or retired to be freed later):
    /// a walk that holds plain pointers to objects can tell at once that none of them went.
    static uint64_t GoneCount() { return detail::objectsGone; }

private:
    std::string _name;
    ObjectHandle _handle;
};

/// A non-owning reference to an engine object of type T (or derived). Tests as absent once
/// the target is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target)
        : _handle(target ? static_cast<const Object*>(target)->Handle() : ObjectHandle{}) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.Get()) {}

    /// The target, or nullptr once it has been destroyed.
    T* Get() const { return static_cast<T*>(detail::ResolveHandle(_handle)); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }

    ObjectHandle Handle() const { return _handle; }
    void Reset() { _handle = {}; }

    /// Identity: two references to the same object are equal; two absent references are
    /// equal too, whatever they once pointed at.
    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }

private:
    ObjectHandle _handle;
};

}  // namespace engine
