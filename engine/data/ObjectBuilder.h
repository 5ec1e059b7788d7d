// Builds the objects of one file (a scene's list, or a template's single object) in two
// passes: Create makes every object and component and records their ids in the file's
// context; Fill then sets the components' fields, so a reference may name anything in the
// file, before or after it. Placed templates are copied in and their overrides queued with
// the fields. Used by the asset library, inside a construction scope: handlers wait.
#pragma once

#include <utility>
#include <vector>

#include "engine/data/JsonFieldReader.h"

namespace engine {

class Scene;
class SceneObject;
class Transform;
class World;

class ObjectBuilder {
public:
    ObjectBuilder(World& world, Scene& scene, FileContext& context)
        : _world(world), _scene(scene), _context(context) {}

    /// Makes the object `in` describes (and its components and children) under `parent`.
    SceneObject& Create(JsonFieldReader& in, Transform* parent, int depth = 1);
    /// Sets the fields of everything Create made, in file order.
    void Fill();
    /// The scene objects Create has made (placed templates' copies included).
    size_t ObjectsMade() const { return _made; }
    /// The objects Create made with no parent, kept as they are made: a build that fails
    /// part way destroys them, with everything under them.
    const std::vector<Ref<SceneObject>>& Roots() const { return _roots; }

private:
    SceneObject& CreatePlaced(JsonFieldReader& in, Transform* parent);
    void RecordId(JsonFieldReader& in, Object& object);
    void ApplyObjectFields(JsonFieldReader& in, SceneObject& object);
    // Counts objects about to be made against the load's cap (failing at `place` past it).
    void Count(size_t objects, JsonFieldReader& place);

    World& _world;
    Scene& _scene;
    FileContext& _context;
    std::vector<std::pair<Object*, JsonFieldReader*>> _pending;
    size_t _made = 0;
    std::vector<Ref<SceneObject>> _roots;
};

}  // namespace engine
