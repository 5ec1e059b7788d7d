/*
 * Keeps each object in a table keyed by its address, with two more tables linking an owner's
 * handle to its objects and each object back to its owner. Destroy removes those links before
 * freeing, and ObjectDestroyed uses them to destroy what a vanished owner leaves behind. Shared
 * primitives and polygons are ordinary entries without an owner, remembered through Refs, so one
 * that was destroyed is built again on the next request.
 */
#include "engine/mesh/ResourceStore.h"

#include <algorithm>
#include <string>

namespace engine {

void ResourceStore::Adopt(std::unique_ptr<Object> object, const Object* owner) {
    const Object* key = object.get();
    if (owner) {
        uint64_t ownerKey = Key(owner->Handle());
        _byOwner.emplace(ownerKey, key);
        _ownerOf.emplace(key, ownerKey);
    }
    _objects.emplace(key, std::move(object));
}

bool ResourceStore::Owns(const Object* object) const {
    return object && _objects.count(object) > 0;
}

bool ResourceStore::Destroy(const Object* object) {
    auto it = object ? _objects.find(object) : _objects.end();
    if (it == _objects.end()) return false;
    if (auto owner = _ownerOf.find(object); owner != _ownerOf.end()) {
        auto [first, last] = _byOwner.equal_range(owner->second);
        for (auto entry = first; entry != last; ++entry)
            if (entry->second == object) {
                // An owner may have several entries under its key, so only the matching one goes;
                // the loop must stop here because erasing invalidates `entry`.
                _byOwner.erase(entry);
                break;
            }
        _ownerOf.erase(owner);
    }
    // Taken out of the table before it is freed, so nothing can find it half destroyed.
    std::unique_ptr<Object> freed = std::move(it->second);
    _objects.erase(it);
    return true;
}

Mesh& ResourceStore::SharedPrimitive(PrimitiveShape shape) {
    // The enum's value indexes both this array and the name table, so all three must keep the same
    // order and size.
    Ref<Mesh>& slot = _primitives[size_t(shape)];
    if (Mesh* existing = slot.Get()) return *existing;
    Mesh& mesh = Create<Mesh>(EnumNames<PrimitiveShape>::names[size_t(shape)].second);
    Primitives::Build(mesh, shape);
    slot = &mesh;
    return mesh;
}

std::optional<PrimitiveShape> ResourceStore::SharedPrimitiveShape(const Mesh& mesh) const {
    for (size_t i = 0; i < _primitives.size(); ++i)
        if (_primitives[i].Get() == &mesh) return PrimitiveShape(i);
    return std::nullopt;
}

Mesh& ResourceStore::SharedPolygon(int sides) {
    sides = std::max(sides, 3);
    for (auto& [count, mesh] : _polygons)
        if (count == sides && mesh) return *mesh;
    Mesh& mesh = Create<Mesh>("Polygon" + std::to_string(sides));
    Primitives::Polygon(mesh, sides);
    // Reached only when no live mesh has this count; dropping the dead entry keeps one entry per
    // count.
    std::erase_if(_polygons, [&](const auto& entry) { return entry.first == sides; });
    _polygons.emplace_back(sides, &mesh);
    return mesh;
}

std::optional<int> ResourceStore::SharedPolygonSides(const Mesh& mesh) const {
    for (const auto& [count, polygon] : _polygons)
        if (polygon.Get() == &mesh) return count;
    return std::nullopt;
}

void ResourceStore::ObjectDestroyed(World&, Object& object) {
    if (_byOwner.empty()) return;
    auto [first, last] = _byOwner.equal_range(Key(object.Handle()));
    if (first == last) return;
    // Copied first, because Destroy erases from _byOwner and would invalidate the range being
    // walked.
    std::vector<const Object*> owned;
    for (auto entry = first; entry != last; ++entry)
        owned.push_back(entry->second);
    for (const Object* item : owned)
        Destroy(item);
}

bool ResourceStore::DestroyOwned(World&, Object& object) {
    return Destroy(&object);
}

}  // namespace engine
