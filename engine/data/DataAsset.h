// A data asset: a shared, named object loaded once from assets/data/NAME.json and alive for
// the whole run (level lists, shared events, input data). Derived types describe their
// fields like components do and register with REGISTER_TYPE.
#pragma once

#include "engine/core/TypeInfo.h"

namespace engine {

class DataAsset : public Object {
public:
    const TypeInfo& Type() const { return *_type; }

    /// Runs once its fields have been read from its file.
    virtual void OnLoaded() {}

    static void Describe(TypeBuilder<DataAsset>&) {}

private:
    friend class AssetLibrary;
    const TypeInfo* _type = &TypeOf<DataAsset>();
};

}  // namespace engine
