// The world's data files: the asset root, data assets (loaded once by name, shared by every
// scene), template objects (loaded once into a dormant holder scene, copied with
// Instantiate or placed in scenes), scene files and the build list.
//
// Files, relative to the asset root:
//   build.json            { "scenes": ["Main", "Level01", ...] } in build-index order
//   scenes/NAME.json      { "objects": [ object, ... ] }
//   templates/NAME.json   one object (with its children)
//   data/NAME.json        { "type": "LevelSystem", "fields": { ... } }
// An object: { "id", "name", "tag", "active", "transform": { "position", "euler", "scale" },
//   "components": [ { "type", "id", "fields": { ... } } ], "children": [ ... ] }, or a placed
//   template: { "template": NAME, "id", "name", "tag", "active", "transform",
//   "overrides": [ { "ref": localId, "fields": { ... } } ] }; inside a placed template,
//   { "ref": "placedId/localId" } names one of its objects or components. Mesh fields may
//   name a shared primitive: { "primitive": "Box" }, or a shared flat polygon with a side
//   count: { "primitive": "Polygon", "sides": 16 }.
// Loading is phased: parse, create every object and component, then resolve references and
// set fields (event-hook listeners are bound here), then the handlers run. Any error fails
// the whole file with DataError: "<file>: <json path>: <what was expected>".
// One load (a scene, template or asset file with the templates it loads for the first time)
// makes at most MAX_OBJECTS_PER_LOAD scene objects: templates placed in templates multiply,
// so a few small files could otherwise ask for millions before the first frame.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/data/DataAsset.h"
#include "engine/world/FrameSystem.h"

namespace engine {

struct BuildListEntry;
class JsonFieldReader;
class Scene;
class SceneObject;

class AssetLibrary : public FrameSystem {
public:
    /// Scene objects one load may make; the largest shipped level makes a few hundred.
    static constexpr size_t MAX_OBJECTS_PER_LOAD = 100000;

    explicit AssetLibrary(World& world);
    ~AssetLibrary() override;

    /// The folder files are read from; AssetDirectory::Root() unless set.
    void SetRoot(std::filesystem::path root) { _root = std::move(root); }
    const std::filesystem::path& Root() const { return _root; }
    World& world() const { return _world; }

    /// The data asset NAME (data/NAME.json), loaded on first use; throws DataError.
    DataAsset& Asset(const std::string& name);
    /// The root object of template NAME (templates/NAME.json), loaded on first use; throws.
    SceneObject& Template(const std::string& name);
    /// An asset made in code (tests, tools) under a name files can refer to.
    void AddAsset(const std::string& name, std::unique_ptr<DataAsset> asset);
    /// Destroy / DestroyImmediate of one of the library's data assets frees it; references
    /// to it then test as absent, and a later Asset(name) reads its file again.
    bool DestroyOwned(World& world, Object& object) override;
    /// The name an asset or template root is known by here, or empty.
    std::string NameOf(const Object& object) const;
    bool IsTemplateObject(const SceneObject& object) const;

    /// The objects and components of template NAME by their ids in its file.
    const std::map<std::string, Ref<Object>>& TemplateIds(const std::string& name) const;

    /// The build list's file under the root.
    static constexpr const char* BUILD_LIST_FILE = "build.json";
    /// Build list from build.json: scene sources that build scenes/NAME.json.
    std::vector<BuildListEntry> LoadBuildList();
    /// Fills `scene` from scene-file text (already read); `fileName` names it in errors.
    void BuildSceneFromText(Scene& scene, const std::string& text, const std::string& fileName);
    /// Fills `scene` from scenes/NAME.json under the root.
    void BuildSceneFromFile(Scene& scene, const std::string& name);
    /// The scene's objects in the scene-file form (templates placed in it are written out
    /// as plain objects).
    std::string SaveScene(const Scene& scene) const;

    /// Reads a whole file under the root; throws DataError naming it when it cannot.
    std::string ReadFile(const std::string& relativePath) const;
    /// Whether a load has read (or tried to read) the file, relative to the root
    /// ("scenes/Level01.json"): the files a live reload watches.
    bool HasRead(const std::string& relativePath) const { return _filesRead.count(relativePath); }

    // Live reload: each refuses a file that does not load with DataError, keeping what was
    // there; the running scenes go on with it.
    /// Reads template NAME's file again. Later placements get the new one; the old one stays
    /// alive, retired, for the scenes that still hold references to it, until
    /// FreeRetiredTemplates. Nothing happens for a template that was never loaded.
    void ReloadTemplate(const std::string& name);
    /// Reads data asset NAME's file again into the asset everything refers to: a fresh copy
    /// is loaded and checked first, then its fields are copied over. Nothing happens for an
    /// asset that was never loaded or was made in code.
    void ReloadAsset(const std::string& name);
    /// Builds scenes/NAME.json into a dormant scene that is dropped at once: the check that a
    /// scene would load now, with no handler run.
    void CheckSceneFile(const std::string& name);
    /// Templates retired by ReloadTemplate so far; the first `count` of them are freed.
    size_t RetiredTemplateCount() const { return _retiredTemplates.size(); }
    void FreeRetiredTemplates(size_t count);

    /// For the object builder: counts `count` more objects against the load under way,
    /// failing at `place` (before they are made) past MAX_OBJECTS_PER_LOAD.
    void CountObjects(size_t count, JsonFieldReader& place);
    /// The scene objects in template NAME (its root and everything under it); 0 when not loaded.
    size_t TemplateObjectCount(const std::string& name) const;

private:
    World& _world;
    std::filesystem::path _root;
    std::map<std::string, std::unique_ptr<DataAsset>, std::less<>> _assets;
    struct LoadedTemplate {
        Ref<SceneObject> root;
        std::map<std::string, Ref<Object>> ids;
        size_t objects = 0;
    };
    // Opened by each file load; the outermost starts the count of the objects it makes.
    class LoadScope;
    int _loadDepth = 0;
    size_t _loadObjects = 0;
    std::map<std::string, LoadedTemplate, std::less<>> _templates;
    std::set<std::string> _templatesLoading;          // for cycles of templates placed in templates
    std::unique_ptr<Scene> _templateScene;            // dormant: its objects never run handlers
    std::vector<Ref<SceneObject>> _retiredTemplates;  // replaced roots, oldest first
    mutable std::set<std::string> _filesRead;
};

/// The type description of any engine object that has one (components, scene objects, data
/// assets); nullptr otherwise.
const TypeInfo* TypeInfoOf(const Object& object);

}  // namespace engine
