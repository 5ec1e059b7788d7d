// A data asset: a shared, named object loaded once from assets/data/NAME.json and alive for
// the whole run (level lists, shared events, input data) unless destroyed: the asset library
// owns it and frees it on Destroy / DestroyImmediate. Derived types describe their
// fields like components do and are listed in their module's registration function. An
// asset reaches its world through world(): the library gives it its own when it loads or is
// handed the asset.
#pragma once

// Component.h completes the type tables (TypeOf needs the tick detection defined there).
#include "engine/core/Object.h"
#include "engine/world/Component.h"

namespace engine {

class TypeInfo;
template <class T>
class TypeBuilder;
class World;

class DataAsset : public Object {
public:
    DataAsset();

    const TypeInfo& Type() const { return *_type; }
    /// The world of the library that holds the asset. One made in code and never handed to a
    /// library (a test's) has the one current world; nullptr when there is none.
    World* world() const;

    /// Runs once its fields have been read from its file. It may refuse the values by
    /// throwing DataError with the place and what was expected ("(file).fields.x: expected
    /// ..."); the library then adds the file name and does not keep the asset.
    virtual void OnLoaded() {}

    static void Describe(TypeBuilder<DataAsset>&);

private:
    friend class AssetLibrary;
    const TypeInfo* _type;
    World* _world = nullptr;  // set by the library; it is owned by that world
};

}  // namespace engine
