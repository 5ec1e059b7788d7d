// Owns the engine objects that belong to no scene: meshes and textures made at run time or
// read from files. One per world (`world.Service<ResourceStore>()`), destroyed after the
// world's objects.
//
// Ownership, decided here once: the store holds every such object; everybody else holds a
// Ref, which tests as absent once the object is gone. An object is created either for the
// whole run (destroyed by Destroy/World::Destroy or with the world) or on behalf of an owner
// (a component or scene object), in which case it is destroyed together with that owner: a
// mesh filter's own mesh instance goes with the filter. Shared ownership (shared_ptr held by
// filters) was rejected: game code must be able to destroy a mesh and see every reference
// to it test absent, and a count of holders cannot give that.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/mesh/Mesh.h"
#include "engine/mesh/Primitives.h"
#include "engine/world/FrameSystem.h"

namespace engine {

class ResourceStore final : public FrameSystem {
public:
    explicit ResourceStore(World&) {}

    /// A new T named `name`, kept until destroyed or, with an owner, until the owner is.
    template <class T>
    T& Create(std::string name, const Object* owner = nullptr) {
        auto made = std::make_unique<T>(std::move(name));
        T& object = *made;
        Adopt(std::move(made), owner);
        return object;
    }

    /// Destroys an object the store owns now; false (nothing done) for any other object.
    bool Destroy(const Object* object);
    bool Owns(const Object* object) const;
    size_t Count() const { return _objects.size(); }

    /// One mesh per shape with the default size, made on first use and shared by every
    /// caller; it lives as long as the world. Callers must not edit it: a filter that wants
    /// to change its mesh takes its own instance (MeshFilter::MutableMesh).
    Mesh& SharedPrimitive(PrimitiveShape shape);
    /// The shape `mesh` is the shared primitive of, if it is one (data files name it so).
    std::optional<PrimitiveShape> SharedPrimitiveShape(const Mesh& mesh) const;
    /// One Primitives::Polygon of the default radius per side count, shared like the shapes
    /// above (data files name it { "primitive": "Polygon", "sides": N }).
    Mesh& SharedPolygon(int sides);
    /// The side count `mesh` is the shared polygon of, if it is one.
    std::optional<int> SharedPolygonSides(const Mesh& mesh) const;

    void ObjectDestroyed(World& world, Object& object) override;
    bool DestroyOwned(World& world, Object& object) override;

private:
    void Adopt(std::unique_ptr<Object> object, const Object* owner);
    static uint64_t Key(ObjectHandle handle) {
        return (uint64_t(handle.generation) << 32) | handle.index;
    }

    std::unordered_map<const Object*, std::unique_ptr<Object>> _objects;
    std::unordered_multimap<uint64_t, const Object*> _byOwner;  // owner handle -> owned objects
    std::unordered_map<const Object*, uint64_t> _ownerOf;
    std::array<Ref<Mesh>, 7> _primitives;
    std::vector<std::pair<int, Ref<Mesh>>> _polygons;  // by side count, few
};

}  // namespace engine
