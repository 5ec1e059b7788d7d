// The game's models, made in code from primitives, a lathe and the tube sweep: no model files.
// Each is built for a design size (the units it fills, its bounds exactly) and then baked into
// the unit box around the origin, so it takes the place of a unit Box under the same transform
// and the colliders sized for that box keep fitting what is drawn. Normals are baked with it,
// so shading stays smooth and correct under the transform's non-uniform scale.
//
// - RoundedBox: a box with its edges and corners rounded by `radius` (the plug's body, the
//   phones' slab and screen, the barrier).
// - PlugProngs: two metal prongs side by side, along +Z.
// - PlugSleeve: a ribbed strain-relief sleeve along Z, narrowing toward -Z.
// - Coil: a coiled cable, a helix around Y swept as a tube.
//
// ModelLibrary (world.Service<ModelLibrary>()) keeps one mesh per model, size and radius, made
// on first use and shared, and the barrier's hazard-stripe texture.
#pragma once

#include <utility>
#include <vector>

#include "engine/core/FieldIO.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/Texture.h"
#include "engine/world/FrameSystem.h"

enum class Model { None, RoundedBox, PlugProngs, PlugSleeve, Coil };

template <>
struct engine::EnumNames<Model> {
    static constexpr std::pair<Model, const char*> names[] = {{Model::None, "None"},
                                                              {Model::RoundedBox, "RoundedBox"},
                                                              {Model::PlugProngs, "PlugProngs"},
                                                              {Model::PlugSleeve, "PlugSleeve"},
                                                              {Model::Coil, "Coil"}};
};

namespace Models {

/// Builds `model` filling `size` (rounded by `radius` where it has corners) into `mesh`, baked
/// into the unit box. Model::None empties the mesh.
void Build(engine::Mesh& mesh, Model model, const engine::Vector3& size, float radius);

/// Diagonal stripes in two colours, one period across the image's width, repeating.
void HazardStripes(engine::Texture& texture, const engine::Color& a, const engine::Color& b);

}  // namespace Models

class ModelLibrary final : public engine::FrameSystem {
public:
    explicit ModelLibrary(engine::World& world) : _world(world) {}

    /// The shared mesh of `model` at `size` and `radius`; nullptr for Model::None.
    engine::Mesh* Get(Model model, const engine::Vector3& size, float radius);
    /// The shared hazard-stripe texture.
    engine::Texture& Stripes();

private:
    struct Entry {
        Model model;
        engine::Vector3 size;
        float radius;
        engine::Ref<engine::Mesh> mesh;
    };
    engine::World& _world;
    std::vector<Entry> _meshes;  // few: one per kind of part
    engine::Ref<engine::Texture> _stripes;
};
