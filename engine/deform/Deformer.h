// The base of the deformers a DeformableMesh runs over its mesh each frame, in the order they
// stand on its object and children. A deformer is a behaviour: its enabled flag is the
// deformer's flag, and a deformer that is not running (disabled, or on an inactive object)
// has no effect. Deformers keep no per-vertex state; everything they need comes in the
// MeshDeformation they are handed.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/BitCast.h"
#include "engine/math/Math.h"
#include "engine/world/Component.h"

namespace engine {

/// The working vertices of one deformable mesh for one frame, in the mesh's own space (its
/// object's local space: distances are in mesh units).
struct MeshDeformation {
    /// Positions, starting as the base mesh's and changed by each deformer in turn.
    std::span<Vector3> positions;
    /// Unit normals, one per position, starting as the base mesh's (recalculated from its
    /// triangles when it has none).
    std::span<Vector3> normals;
    /// The base normals averaged over every vertex at the same position: moving along them
    /// keeps faces that meet at a hard edge joined.
    std::span<const Vector3> smoothNormals;
    /// World space into the mesh's space.
    Matrix4 worldToMesh{1.0f};
};

class Deformer : public Behaviour {
public:
    /// Changes the vertices and nothing else: the stack is walked as it stands, so a
    /// deformer must not add, remove or move components or objects from here.
    virtual void Deform(MeshDeformation& mesh) const = 0;
    /// Appends everything Deform reads besides the MeshDeformation (its fields, its pose) to
    /// `inputs` and returns true: while these, the mesh's and the base's stay the same, the
    /// last result stands and Deform is not called. One that cannot say returns false and
    /// runs every frame.
    virtual bool AppendInputs(std::vector<uint32_t>& inputs) const {
        (void)inputs;
        return false;
    }
    /// True when Deform would leave every vertex as it is (a magnet with no pull): the mesh
    /// then shows its base, shared and already on the GPU, instead of an unchanged copy
    /// rebuilt whenever the mesh moves.
    virtual bool ChangesNothing() const { return false; }

    /// Floats go in as their bits: a NaN that stays NaN counts as unchanged.
    static void AppendBits(std::vector<uint32_t>& inputs, float value) {
        inputs.push_back(BitCast<uint32_t>(value));
    }

    static void Describe(TypeBuilder<Deformer>& type);
};

}  // namespace engine
