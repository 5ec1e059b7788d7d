// A scene: a named set of scene objects that is loaded and unloaded as a whole. The world's
// scene manager owns scenes; a scene owns its objects. Game code holds SceneHandles.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class SceneObject;
class World;

enum class LoadSceneMode { Single = 0, Additive = 1 };

class Scene {
public:
    Scene(uint64_t id, std::string name, int buildIndex)
        : _id(id), _name(std::move(name)), _buildIndex(buildIndex) {}

    uint64_t Id() const { return _id; }
    const std::string& Name() const { return _name; }
    /// Position in the build list; -1 for a scene created at run time.
    int BuildIndex() const { return _buildIndex; }
    bool IsLoaded() const { return _loaded; }
    /// A holder of template objects: they are never activated and never found by lookups.
    bool IsDormant() const { return _dormant; }
    void MakeDormant() { _dormant = true; }

    /// Every object of the scene, in creation order.
    std::vector<SceneObject*> Objects() const;
    std::vector<SceneObject*> RootObjects() const;
    size_t ObjectCount() const { return _objects.size() - _holes; }

private:
    friend class SceneManager;
    friend class World;

    void Adopt(std::unique_ptr<SceneObject> object);
    /// Takes an object out, leaving an empty slot so that removing one costs O(1); slots are
    /// compacted once they make up half the list. Callers walking the list never remove.
    std::unique_ptr<SceneObject> Release(SceneObject& object);

    uint64_t _id;
    std::string _name;
    int _buildIndex;
    bool _loaded = false;
    bool _unloading = false;
    bool _dormant = false;
    std::vector<std::unique_ptr<SceneObject>> _objects;  // may hold empty slots
    size_t _holes = 0;
};

/// Names a scene; valid while the scene is listed among the open scenes (from its load
/// request until its unload has finished). Name and build index stay readable afterwards.
class SceneHandle {
public:
    SceneHandle() = default;
    SceneHandle(World* world, const Scene& scene)
        : _world(world), _id(scene.Id()), _name(scene.Name()), _buildIndex(scene.BuildIndex()) {}

    bool IsValid() const { return Get() != nullptr; }
    /// The scene while it is open (or the persistent scene), else nullptr.
    Scene* Get() const;
    bool IsLoaded() const;
    const std::string& Name() const { return _name; }
    int BuildIndex() const { return _buildIndex; }
    uint64_t Id() const { return _id; }

    friend bool operator==(const SceneHandle& a, const SceneHandle& b) { return a._id == b._id; }

private:
    World* _world = nullptr;
    uint64_t _id = 0;
    std::string _name;
    int _buildIndex = -1;
};

}  // namespace engine
