/*
 * Turns the JSON description of a file's objects into live scene objects. Create walks the tree
 * depth first and hands an entry that names a template to CreatePlaced; both share the helpers for
 * counting, ids and the object's own settings. Field values are not applied on the way but queued
 * as pairs of object and reader, which Fill works through afterwards. The queue holds raw
 * pointers, so the readers and the objects must stay alive, and Fill must run only once every root
 * has been created, or a reference could name an id not yet recorded.
 */
#include "engine/data/ObjectBuilder.h"

#include <string>

#include "engine/core/TypeInfo.h"
#include "engine/data/AssetLibrary.h"
#include "engine/world/World.h"

namespace engine {

namespace {
// Far deeper than any real hierarchy; each level of it recurses here and in the runtime.
constexpr int MAX_OBJECT_DEPTH = 200;
}  // namespace

SceneObject& ObjectBuilder::Create(JsonFieldReader& in, Transform* parent, int depth) {
    in.ExpectObject();
    // A root has depth 1, so 200 levels pass and the 201st fails before its object is made.
    if (depth > MAX_OBJECT_DEPTH)
        in.FailWith("objects nested deeper than " + std::to_string(MAX_OBJECT_DEPTH) + " levels");
    // This test comes before the key check because a placed entry takes another set of keys:
    // "template" and "overrides", but no "components" or "children".
    if (in.Has("template")) return CreatePlaced(in, parent);
    in.ExpectKeys({"id", "name", "tag", "active", "transform", "components", "children"});
    // Counted before the object is created, so a file past the cap fails without making one more.
    Count(1, in);
    std::string name =
        in.Has("name") ? static_cast<JsonFieldReader&>(in.Member("name")).ReadString() : "Object";
    SceneObject& object = _world.CreateObject(name, _scene);
    if (parent)
        object.transform().SetParent(parent, false);
    else
        _roots.emplace_back(&object);
    RecordId(in, object);
    ApplyObjectFields(in, object);
    if (in.Has("components")) {
        auto& list = static_cast<JsonFieldReader&>(in.Member("components"));
        for (size_t i = 0, n = list.ArraySize(); i < n; ++i) {
            auto& entry = static_cast<JsonFieldReader&>(list.Element(i));
            entry.ExpectKeys({"type", "id", "enabled", "fields"});
            auto& typeReader = static_cast<JsonFieldReader&>(entry.Member("type"));
            std::string typeName = typeReader.ReadString();
            const TypeInfo* type = TypeRegistry::Find(typeName);
            // A name that is registered but has no component factory, such as a data asset's, is
            // refused like an unknown one.
            if (!type || !type->createComponent)
                typeReader.FailWith("unknown component type \"" + typeName + "\"");
            Component& component = *object.AddComponent(*type);  // handlers wait
            RecordId(entry, component);
            if (entry.Has("enabled")) {
                bool enabled = static_cast<JsonFieldReader&>(entry.Member("enabled")).ReadBool();
                // The value is read whatever the component is, but only a Behaviour has the switch
                // to set.
                if (auto* behaviour = dynamic_cast<Behaviour*>(&component))
                    behaviour->SetEnabled(enabled);
            }
            if (entry.Has("fields"))
                _pending.push_back(
                    {&component, &static_cast<JsonFieldReader&>(entry.Member("fields"))});
        }
    }
    // Children come after this object's components, so the queue holds a parent's fields ahead of
    // its children's.
    if (in.Has("children")) {
        auto& children = static_cast<JsonFieldReader&>(in.Member("children"));
        for (size_t i = 0, n = children.ArraySize(); i < n; ++i)
            Create(static_cast<JsonFieldReader&>(children.Element(i)), &object.transform(),
                   depth + 1);
    }
    return object;
}

void ObjectBuilder::Fill() {
    for (auto& [object, fields] : _pending) {
        fields->ExpectObject();
        const TypeInfo* type = TypeInfoOf(*object);
        // Only keys present in the file are visited. A field left out keeps what the object
        // already has: the default in a new component, the template's value in a placed copy.
        for (auto& [key, value] : fields->Value().items()) {
            auto& reader = static_cast<JsonFieldReader&>(fields->Member(key));
            const FieldInfo* field = type->FindField(key);
            if (!field) reader.FailWith("unknown field \"" + key + "\" of " + type->name);
            field->Read(*object, reader);
        }
    }
}

SceneObject& ObjectBuilder::CreatePlaced(JsonFieldReader& in, Transform* parent) {
    in.ExpectKeys({"template", "id", "name", "tag", "active", "transform", "overrides"});
    auto& templateReader = static_cast<JsonFieldReader&>(in.Member("template"));
    std::string name = templateReader.ReadString();
    SceneObject* original = nullptr;
    try {
        original = &_context.library.Template(name);
    } catch (const DataError& e) {
        // The library's error is raised again at the "template" entry, so the message points into
        // this file and still carries the cause.
        templateReader.FailWith("cannot load template \"" + name + "\": " + e.what());
    }
    Count(_context.library.TemplateObjectCount(name), templateReader);  // before any copy
    RefRemap remap;
    // Into this file's scene (a template holder stays dormant); handlers wait for the scope.
    SceneObject& copy = parent ? *_world.Instantiate(*original, parent, &remap)
                               : *_world.Instantiate(*original, _scene, &remap);
    if (!parent) _roots.emplace_back(&copy);
    if (in.Has("name")) copy.SetName(static_cast<JsonFieldReader&>(in.Member("name")).ReadString());
    // An empty key means the placed copy has no id; its inner objects are then not recorded and
    // cannot be overridden.
    std::string placedKey =
        in.Has("id") ? IdKey(static_cast<JsonFieldReader&>(in.Member("id")).Value()) : "";
    // This refuses a repeated id before placedKey is used below, so the entries written there
    // cannot replace those of an earlier placement.
    RecordId(in, copy);
    if (!placedKey.empty()) _context.placedTemplates[placedKey] = name;
    // Each inner object is found again under the placement's key and its own: placedKey "7" and
    // localId "3" give "7/3". Two copies of one template therefore stay apart.
    for (auto& [localId, templateObject] : _context.library.TemplateIds(name)) {
        Object* mapped = remap.Map(templateObject.Get());
        if (!placedKey.empty() && mapped) _context.ids[placedKey + "/" + localId] = mapped;
    }
    // Applied to the finished copy, so a tag, active state or transform part that the entry leaves
    // out stays as the template has it.
    ApplyObjectFields(in, copy);
    if (in.Has("overrides")) {
        auto& overrides = static_cast<JsonFieldReader&>(in.Member("overrides"));
        for (size_t i = 0, n = overrides.ArraySize(); i < n; ++i) {
            auto& entry = static_cast<JsonFieldReader&>(overrides.Element(i));
            entry.ExpectKeys({"ref", "fields"});
            auto& refReader = static_cast<JsonFieldReader&>(entry.Member("ref"));
            // The prefix limits an override to objects inside this copy; a plain id elsewhere in
            // the file is not matched.
            auto it = _context.ids.find(placedKey + "/" + IdKey(refReader.Value()));
            if (placedKey.empty() || it == _context.ids.end())
                refReader.FailWith("names nothing in template \"" + name + "\"");
            _pending.push_back(
                {it->second, &static_cast<JsonFieldReader&>(entry.Member("fields"))});
        }
    }
    return copy;
}

void ObjectBuilder::Count(size_t objects, JsonFieldReader& place) {
    // The library checks the cap first; if that throws, _made is left unchanged.
    _context.library.CountObjects(objects, place);
    _made += objects;
}

void ObjectBuilder::RecordId(JsonFieldReader& in, Object& object) {
    if (!in.Has("id")) return;
    auto& idReader = static_cast<JsonFieldReader&>(in.Member("id"));
    if (!idReader.Value().is_number_integer()) idReader.Fail("a whole-number id");
    std::string key = IdKey(idReader.Value());
    // Objects and components share one set of ids, so an object and a component both numbered 4
    // are refused. The first holder keeps its entry.
    if (!_context.ids.emplace(key, &object).second)
        idReader.FailWith("id " + key + " is used twice");
}

void ObjectBuilder::ApplyObjectFields(JsonFieldReader& in, SceneObject& object) {
    if (in.Has("tag")) object.SetTag(static_cast<JsonFieldReader&>(in.Member("tag")).ReadString());
    if (in.Has("active"))
        object.SetActive(static_cast<JsonFieldReader&>(in.Member("active")).ReadBool());
    if (in.Has("transform")) {
        auto& t = static_cast<JsonFieldReader&>(in.Member("transform"));
        t.ExpectKeys({"position", "euler", "scale"});
        // One vector serves all three parts, each setter running straight after its own read. The
        // values are local to the parent, and a part left out is not touched.
        Vector3 v;
        if (t.Has("position")) {
            t.Member("position").ReadNumbers(&v[0], 3);
            object.transform().SetLocalPosition(v);
        }
        if (t.Has("euler")) {
            t.Member("euler").ReadNumbers(&v[0], 3);
            object.transform().SetLocalEulerAngles(v);
        }
        if (t.Has("scale")) {
            t.Member("scale").ReadNumbers(&v[0], 3);
            object.transform().SetLocalScale(v);
        }
    }
}

}  // namespace engine
