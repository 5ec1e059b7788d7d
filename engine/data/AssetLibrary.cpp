/*
 * Turns JSON files under the asset root into live data assets, templates and scenes, and writes a
 * scene back out as JSON text. Assets and templates are loaded on first request and kept by name;
 * templates and scenes go through an ObjectBuilder, Create for the objects and then Fill. Loads
 * nest, since reading one file may call for another, and one object counter covers the whole nest.
 * A reload builds a fresh copy under the same name and puts the old one back if that fails. Saving
 * numbers the objects before writing them, so references can be written as ids.
 */
#include "engine/data/AssetLibrary.h"

#include <functional>
#include <nlohmann/json.hpp>

#include "engine/core/EventHook.h"
#include "engine/core/FieldShape.h"
#include "engine/core/Files.h"
#include "engine/core/TypeInfo.h"
#include "engine/data/JsonFieldReader.h"
#include "engine/data/JsonFieldWriter.h"
#include "engine/data/ObjectBuilder.h"
#include "engine/mesh/ResourceStore.h"
#include "engine/platform/AssetDirectory.h"
#include "engine/world/World.h"

namespace engine {

using nlohmann::json;
using ojson = nlohmann::ordered_json;  // saved files keep the order fields are written in

// Components and data assets report their own type, while a SceneObject gets the one shared
// SceneObject type. Anything else gives nullptr, which callers must test for.
const TypeInfo* TypeInfoOf(const Object& object) {
    if (auto* component = dynamic_cast<const Component*>(&object)) return &component->Type();
    if (auto* asset = dynamic_cast<const DataAsset*>(&object)) return &asset->Type();
    if (dynamic_cast<const SceneObject*>(&object)) return &TypeOf<SceneObject>();
    return nullptr;
}

namespace {

// Names in files stand for files in one folder of the asset root; a name that is a path
// ("../x", "a/b") would read files outside it.
void CheckFileName(const std::string& name, const char* kind) {
    // The explicit length 3 keeps the NUL character in the set; without it the string would end
    // before the NUL. "." and ".." contain no separator, so they need their own tests.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        throw DataError("\"" + name + "\" is not a " + kind +
                        " name (a file name without folders)");
}

}  // namespace

// Marks one load for as long as it lives. The destructor also runs when a load throws, so the
// depth always returns to what it was.
class AssetLibrary::LoadScope {
public:
    explicit LoadScope(AssetLibrary& library) : _library(library) {
        // Only the outermost scope resets the counter. A scene build takes the depth from 0 to 1
        // and starts at zero objects; a template loaded during it goes from 1 to 2 and adds to the
        // same total.
        if (_library._loadDepth++ == 0) _library._loadObjects = 0;
    }
    ~LoadScope() { --_library._loadDepth; }
    LoadScope(const LoadScope&) = delete;
    LoadScope& operator=(const LoadScope&) = delete;

private:
    AssetLibrary& _library;
};

void AssetLibrary::CountObjects(size_t count, JsonFieldReader& place) {
    // Compares against the room left, so a huge count cannot overflow a sum. With a limit of 100
    // and 90 counted, 10 more pass and 11 are refused. The total therefore never exceeds the
    // limit, which the subtraction relies on.
    if (count > MAX_OBJECTS_PER_LOAD - _loadObjects)
        place.FailWith("more than " + std::to_string(MAX_OBJECTS_PER_LOAD) +
                       " objects in one load (templates placed in templates multiply)");
    _loadObjects += count;
}

// Only looks the name up and never loads: a template that is not in the table counts as 0.
size_t AssetLibrary::TemplateObjectCount(const std::string& name) const {
    auto it = _templates.find(name);
    return it == _templates.end() ? 0 : it->second.objects;
}

AssetLibrary::AssetLibrary(World& world)
    : _world(world),
      _root(AssetDirectory::Root()),
      _templateScene(std::make_unique<Scene>(0, "Templates", -1)) {
    _templateScene->MakeDormant();
}

// Runs while _templateScene and the world are still alive, so the world must outlive the library.
// Retired templates not yet freed are roots of the same scene and go here too.
AssetLibrary::~AssetLibrary() {
    for (SceneObject* root : _templateScene->RootObjects())
        _world.DestroyImmediate(root);
}

std::string AssetLibrary::ReadFile(const std::string& relativePath) const {
    // Noted before the read, so a file that could not be opened is recorded as well.
    _filesRead.insert(relativePath);
    std::string text;
    if (std::string problem = ReadWholeFile(_root / relativePath, text); !problem.empty())
        throw DataError(relativePath + ": " + problem + " (looked in " + _root.string() + ")");
    return text;
}

void AssetLibrary::AddAsset(const std::string& name, std::unique_ptr<DataAsset> asset) {
    asset->SetName(name);
    asset->_world = &_world;
    // A plain DataAsset type says nothing more specific, so _type is left as it was in that case.
    // Storing under a name already in use frees the asset held there.
    if (const TypeInfo* type = TypeInfoOf(*asset); type && type != &TypeOf<DataAsset>())
        asset->_type = type;
    _assets[name] = std::move(asset);
}

// Finds the asset by address and frees it. False means the object is not one of this library's
// assets and nothing was done.
bool AssetLibrary::DestroyOwned(World&, Object& object) {
    for (auto it = _assets.begin(); it != _assets.end(); ++it) {
        if (it->second.get() != &object) continue;
        // Out of the list before it is freed: its destructor may reach the library.
        std::unique_ptr<DataAsset> asset = std::move(it->second);
        _assets.erase(it);
        return true;
    }
    return false;
}

// Returns the listed asset or loads it from its file. The listing happens in the middle of the
// load, so a nested call for the same name gets the same, partly read object instead of starting
// another load.
DataAsset& AssetLibrary::Asset(const std::string& name) {
    if (auto it = _assets.find(name); it != _assets.end()) return *it->second;
    CheckFileName(name, "data asset");
    LoadScope load(*this);  // its fields may load templates
    std::string fileName = "data/" + name + ".json";
    json document = ParseJsonText(ReadFile(fileName), fileName);
    FileContext context{fileName, *this, {}, {}, {}};
    JsonFieldReader in(document, context);
    in.ExpectKeys({"type", "fields"});
    auto& typeReader = static_cast<JsonFieldReader&>(in.Member("type"));
    std::string typeName = typeReader.ReadString();
    const TypeInfo* type = TypeRegistry::Find(typeName);
    if (!type || !type->createAsset)
        typeReader.FailWith("unknown data-asset type \"" + typeName + "\"");
    std::unique_ptr<Object> made = type->createAsset();
    auto* asset = dynamic_cast<DataAsset*>(made.get());
    if (!asset) typeReader.FailWith("\"" + typeName + "\" is not a data-asset type");
    // Released only after the cast has succeeded; on a refusal above, the object still belongs to
    // `made` and is freed with it.
    made.release();
    asset->SetName(name);
    asset->_type = type;
    asset->_world = &_world;
    // Listed before its fields are read, so assets may refer to each other in a cycle.
    _assets[name] = std::unique_ptr<DataAsset>(asset);
    try {
        if (in.Has("fields")) {
            auto& fields = static_cast<JsonFieldReader&>(in.Member("fields"));
            fields.ExpectObject();
            // Walks the keys of the file, not the fields of the type, so an unknown key is refused
            // and a field left out keeps the value the new asset was created with.
            for (auto& [key, value] : fields.Value().items()) {
                auto& reader = static_cast<JsonFieldReader&>(fields.Member(key));
                const FieldInfo* field = type->FindField(key);
                if (!field) reader.FailWith("unknown field \"" + key + "\" of " + type->name);
                field->Read(*asset, reader);
            }
        }
        // The type's own checks: a refusal names the place, the file name is added here.
        try {
            // If A refers to B and B back to A, B gets here while A is still reading its fields. A
            // check in OnLoaded therefore cannot count on the assets it refers to being complete.
            asset->OnLoaded();
        } catch (const DataError& e) {
            throw DataError(fileName + ": " + e.what());
        }
    } catch (...) {
        // Unlisted again, so the next request reads the file afresh instead of finding a half-read
        // asset.
        _assets.erase(name);
        throw;
    }
    return *asset;
}

// An entry whose root has since been destroyed does not count as loaded, and the file is read
// again.
SceneObject& AssetLibrary::Template(const std::string& name) {
    if (auto it = _templates.find(name); it != _templates.end() && it->second.root)
        return *it->second.root;
    CheckFileName(name, "template");
    std::string fileName = "templates/" + name + ".json";
    // If A places B and B places A, the second request for A finds no entry yet but finds its name
    // in this set, and is refused instead of recursing without end.
    if (_templatesLoading.count(name))
        throw DataError(fileName + ": placed inside itself (a cycle of templates)");
    json document = ParseJsonText(ReadFile(fileName), fileName);
    LoadScope load(*this);
    // Added only after the file has been read and parsed, so a failure there cannot leave the name
    // marked as loading.
    _templatesLoading.insert(name);
    FileContext context{fileName, *this, {}, {}, {}};
    JsonFieldReader in(document, context);
    ObjectBuilder builder(_world, *_templateScene, context);
    SceneObject* root = nullptr;
    try {
        World::ConstructionScope scope(_world);  // template objects never run handlers anyway
        root = &builder.Create(in, nullptr);
        // Listed after Create but before Fill: a request for this template while its fields are
        // being filled gets the root, where the same request during Create is refused as a cycle.
        LoadedTemplate& loaded = _templates[name];
        loaded.root = root;
        loaded.objects = builder.ObjectsMade();
        for (auto& [id, object] : context.ids)
            loaded.ids[id] = object;
        builder.Fill();
    } catch (...) {
        _templatesLoading.erase(name);
        _templates.erase(name);
        // What was made before the failure too, which Create did not get to return.
        for (const Ref<SceneObject>& made : builder.Roots())
            if (made) _world.DestroyImmediate(made.Get());
        throw;
    }
    _templatesLoading.erase(name);
    return *root;
}

void AssetLibrary::ReloadTemplate(const std::string& name) {
    auto it = _templates.find(name);
    if (it == _templates.end() || !it->second.root) return;
    // Loaded under its name as any first load is, the old entry put back when that fails.
    LoadedTemplate old = std::move(it->second);
    // The entry has to go first, or Template would return the old root without reading the file.
    _templates.erase(it);
    try {
        Template(name);
    } catch (...) {
        _templates[name] = std::move(old);
        throw;
    }
    // The old root is not destroyed here. It stays alive in the template scene until
    // FreeRetiredTemplates, so whoever still points at it can move over first.
    _retiredTemplates.push_back(old.root);
}

// Frees the oldest `count` retired templates, those at the front of the list; later ones stay.
// Asking for 5 when 3 are retired frees 3, and a root already destroyed is just dropped from the
// list.
void AssetLibrary::FreeRetiredTemplates(size_t count) {
    count = std::min(count, _retiredTemplates.size());
    for (size_t i = 0; i < count; ++i)
        if (SceneObject* root = _retiredTemplates[i].Get()) _world.DestroyImmediate(root);
    _retiredTemplates.erase(_retiredTemplates.begin(), _retiredTemplates.begin() + long(count));
}

// Copies the new values into the live object instead of replacing it, so pointers to the asset
// stay valid. An asset that is not listed, or whose file was never read, is left alone.
void AssetLibrary::ReloadAsset(const std::string& name) {
    auto it = _assets.find(name);
    if (it == _assets.end() || !HasRead("data/" + name + ".json")) return;
    // The live asset steps aside while the fresh copy loads under its name, so references
    // the file makes to itself resolve to the copy, and comes back whatever happens.
    std::unique_ptr<DataAsset> live = std::move(it->second);
    _assets.erase(it);
    std::unique_ptr<DataAsset> fresh;
    try {
        Asset(name);
        // Leaves an empty slot under the name, which both ways out of here fill with the live
        // asset again.
        fresh = std::move(_assets[name]);
        // The fields are copied below through the live type's table, which only fits an object of
        // the same type.
        if (&fresh->Type() != &live->Type())
            throw DataError("data/" + name + ".json: type: the running game holds a " +
                            live->Type().name + " here; restart it to change the type");
    } catch (...) {
        _assets[name] = std::move(live);
        throw;
    }
    // A reference the file makes to itself points at the fresh copy, which is freed at the end of
    // this function. The remap turns it into a reference to the live asset.
    RefRemap toLive;
    toLive.Add(fresh.get(), live.get());
    // Event hooks stay as they are: copying one would drop the listeners code added to it.
    for (const TypeInfo* type = &live->Type(); type; type = type->base)
        for (const FieldInfo& field : type->fields)
            if (!field.shape || field.shape().kind != FieldKind::Hook)
                field.copy(*fresh, *live, toLive);
    _assets[name] = std::move(live);
    // The fresh copy already passed its own OnLoaded inside Asset, so a refusal there comes before
    // the live asset is touched. This call lets the live object take up its new values, once it is
    // listed again.
    _assets[name]->OnLoaded();
}

// Builds the scene into a dormant throwaway one and destroys the result, passing on any error.
// Assets and templates loaded on the way stay in the library.
void AssetLibrary::CheckSceneFile(const std::string& name) {
    Scene trial(0, "Trial", -1);
    trial.MakeDormant();
    auto dropAll = [&] {
        for (SceneObject* root : trial.RootObjects())
            _world.DestroyImmediate(root);
    };
    try {
        World::ConstructionScope scope(_world);
        try {
            BuildSceneFromFile(trial, name);
        } catch (...) {
            // Must happen while the scope is still open. The outer handler runs only after the
            // scope has closed, and then destroys what was built.
            scope.Abandon();
            throw;
        }
        scope.Abandon();  // a check: nothing it made is started
    } catch (...) {
        dropAll();
        throw;
    }
    dropAll();
}

const std::map<std::string, Ref<Object>>& AssetLibrary::TemplateIds(const std::string& name) const {
    static const std::map<std::string, Ref<Object>> none;
    auto it = _templates.find(name);
    return it == _templates.end() ? none : it->second.ids;
}

// Matches by address and gives an empty string when nothing fits. For a template only the root
// matches, not its children or components.
std::string AssetLibrary::NameOf(const Object& object) const {
    for (auto& [name, asset] : _assets)
        if (asset.get() == &object) return name;
    for (auto& [name, loaded] : _templates)
        if (loaded.root.Get() == &object) return name;
    return {};
}

bool AssetLibrary::IsTemplateObject(const SceneObject& object) const {
    return &object.scene() == _templateScene.get();
}

void AssetLibrary::BuildSceneFromText(Scene& scene, const std::string& text,
                                      const std::string& fileName) {
    json document = ParseJsonText(text, fileName);
    FileContext context{fileName, *this, {}, {}, {}};
    JsonFieldReader in(document, context);
    in.ExpectKeys({"objects"});
    auto& objects = static_cast<JsonFieldReader&>(in.Member("objects"));
    ObjectBuilder builder(_world, scene, context);
    LoadScope load(*this);
    // The caller (a scene load) holds the construction scope and undoes a failed build.
    World::ConstructionScope scope(_world);
    for (size_t i = 0, n = objects.ArraySize(); i < n; ++i)
        builder.Create(static_cast<JsonFieldReader&>(objects.Element(i)), nullptr);
    // Runs once every root has been created, so a field can refer to an object that comes later in
    // the file.
    builder.Fill();
}

void AssetLibrary::BuildSceneFromFile(Scene& scene, const std::string& name) {
    CheckFileName(name, "scene");
    std::string fileName = "scenes/" + name + ".json";
    BuildSceneFromText(scene, ReadFile(fileName), fileName);
}

// Checks the names only; a scene file is opened when its entry is run. The entries hold a pointer
// to this library, so they must not outlive it.
std::vector<BuildListEntry> AssetLibrary::LoadBuildList() {
    const std::string fileName = BUILD_LIST_FILE;
    json document = ParseJsonText(ReadFile(fileName), fileName);
    FileContext context{fileName, *this, {}, {}, {}};
    JsonFieldReader in(document, context);
    in.ExpectKeys({"scenes"});
    auto& scenes = static_cast<JsonFieldReader&>(in.Member("scenes"));
    std::vector<BuildListEntry> entries;
    for (size_t i = 0, n = scenes.ArraySize(); i < n; ++i) {
        auto& nameReader = static_cast<JsonFieldReader&>(scenes.Element(i));
        std::string name = nameReader.ReadString();
        try {
            CheckFileName(name, "scene");
        } catch (const DataError& e) {
            // CheckFileName does not know where the name stood, so its message is raised again
            // through the reader, which adds the place.
            nameReader.FailWith(e.what());
        }
        entries.push_back(
            {name, [this, name](World&, Scene& scene) { BuildSceneFromFile(scene, name); }});
    }
    return entries;
}

namespace {

// Writes one scene as a file: numbers its objects, then writes each root with its transform,
// its components (only what differs from a new one) and its children.
class SceneSaver {
public:
    SceneSaver(const Scene& scene, const AssetLibrary& library, const ResourceStore* store)
        : _scene(scene), _library(library), _store(store) {
        _reference = [this](const Object* target) { return ReferenceTo(target); };
    }

    std::string Save() {
        std::vector<SceneObject*> roots = _scene.RootObjects();
        // Removed before writing, so the index in "objects[i]" in an error message is the index in
        // the saved file.
        std::erase_if(roots, [](const SceneObject* root) { return !root->SavedWithScene(); });
        for (SceneObject* root : roots)
            Number(*root);
        ojson objects = ojson::array();
        for (SceneObject* root : roots)
            objects.push_back(Write(*root, "objects[" + std::to_string(objects.size()) + "]"));
        return CompactNumberArrays(ojson({{"objects", objects}}).dump(2));
    }

private:
    // Ids in the order objects are written: each object, then its components. Objects not
    // saved with the scene are left out with their subtrees; having no id, references to them
    // are outside references.
    void Number(const SceneObject& object) {
        if (!object.SavedWithScene()) return;
        _ids[&object] = _next;
        // The transform shares its object's id, and the loop below skips it as component 0. An
        // object with two further components takes 1, 2 and 3, and its first child gets 4.
        _ids[&object.transform()] = _next++;
        for (size_t i = 1; i < object.Components().size(); ++i)
            _ids[object.Components()[i].get()] = _next++;
        for (Transform* child : object.transform().Children())
            Number(child->sceneObject());
    }

    // Tries the saved scene first, then shared meshes, then the library's names. A target that
    // fits none is written as null and does not stop the save.
    ojson ReferenceTo(const Object* target) const {
        if (!target) return nullptr;
        if (auto it = _ids.find(target); it != _ids.end()) return {{"ref", it->second}};
        if (auto* mesh = dynamic_cast<const Mesh*>(target); mesh && _store) {
            if (auto shape = _store->SharedPrimitiveShape(*mesh))
                return {{"primitive", EnumNames<PrimitiveShape>::names[size_t(*shape)].second}};
            if (auto sides = _store->SharedPolygonSides(*mesh))
                return {{"primitive", "Polygon"}, {"sides", *sides}};
        }
        std::string name = _library.NameOf(*target);
        // A component of a template's root is written as the template, which reads back as
        // the root's component of the field's type.
        if (auto* component = dynamic_cast<const Component*>(target); component && name.empty())
            name = _library.NameOf(component->sceneObject());
        if (name.empty()) return nullptr;  // outside the scene and its files: not kept
        if (dynamic_cast<const DataAsset*>(target)) return {{"asset", name}};
        return {{"template", name}};
    }

    // A value with no file form refuses the save, naming the place it would have had.
    template <class F>
    void WriteAt(const std::string& place, const F& writeValue) const {
        try {
            writeValue();
        } catch (const DataError& e) {
            throw DataError("scene \"" + _scene.Name() + "\": " + place + ": " + e.what());
        }
    }

    ojson Write(const SceneObject& object, const std::string& place) {
        ojson out = {{"id", _ids[&object]}, {"name", object.Name()}};
        if (object.Tag() != "Untagged") out["tag"] = object.Tag();
        if (!object.ActiveSelf()) out["active"] = false;
        const Transform& t = object.transform();
        ojson transform = ojson::object();
        auto vector = [&](const char* key, const Vector3& v) {
            // The writer is finished before the next key is added. ordered_json keeps its members
            // in a vector, so adding a key may move the earlier ones and leave an older reference
            // dangling.
            JsonFieldWriter writer(transform[key], _reference);
            WriteAt(place + ".transform." + key, [&] { writer.WriteNumbers(&v[0], 3); });
        };
        vector("position", t.LocalPosition());
        vector("euler", t.LocalEulerAngles());
        vector("scale", t.LocalScale());
        out["transform"] = transform;
        ojson components = ojson::array();
        for (size_t i = 1; i < object.Components().size(); ++i)
            components.push_back(
                WriteComponent(*object.Components()[i],
                               place + ".components[" + std::to_string(components.size()) + "]"));
        if (!components.empty()) out["components"] = components;
        ojson children = ojson::array();
        // The same test as in Number, so each object written has an id; one without would be given
        // 0 by the map lookup.
        for (Transform* child : t.Children())
            if (child->sceneObject().SavedWithScene())
                children.push_back(
                    Write(child->sceneObject(),
                          place + ".children[" + std::to_string(children.size()) + "]"));
        if (!children.empty()) out["children"] = children;
        return out;
    }

    ojson WriteComponent(const Component& component, const std::string& place) {
        ojson entry = {{"type", component.Type().name}, {"id", _ids[&component]}};
        if (auto* behaviour = dynamic_cast<const Behaviour*>(&component);
            behaviour && !behaviour->IsEnabled())
            entry["enabled"] = false;
        ojson fields = ojson::object();
        std::vector<const TypeInfo*> chain;
        // Inserting at the front puts the base type first: for C derived from B derived from A the
        // walk meets C, B, A and the chain ends up A, B, C.
        for (const TypeInfo* type = &component.Type(); type; type = type->base)
            chain.insert(chain.begin(), type);
        // Only what differs from a new component is written: files stay short and later
        // changes of a default reach scenes that never set that field.
        std::unique_ptr<Component> fresh = component.Type().createComponent();
        for (const TypeInfo* type : chain)
            for (const FieldInfo& field : type->fields) {
                ojson value, defaultValue;
                JsonFieldWriter writer(value, _reference), defaultWriter(defaultValue, _reference);
                WriteAt(place + ".fields." + field.name, [&] { field.write(component, writer); });
                field.write(*fresh, defaultWriter);
                // Compared in file form, not in memory: a reference to something outside the scene
                // is written as null, so it equals an empty default and is left out.
                if (value != defaultValue) fields[field.name] = value;
            }
        if (!fields.empty()) entry["fields"] = fields;
        return entry;
    }

    const Scene& _scene;
    const AssetLibrary& _library;
    // May be null; meshes are then not looked up as shared primitives.
    const ResourceStore* _store;
    std::map<const Object*, int> _ids;
    int _next = 1;
    JsonFieldWriter::NameOfFn _reference;
};

}  // namespace

// Returns the text and writes no file. Each call uses a new saver, so ids start at 1 again and
// need not match those in the file the scene came from.
std::string AssetLibrary::SaveScene(const Scene& scene) const {
    return SceneSaver(scene, *this, _world.FindService<ResourceStore>()).Save();
}

}  // namespace engine
