// Runs a stack of deformers over a mesh every frame and shows the result: the coil's magnet
// pull, the phone's swelling and drawing-in. It sits beside a MeshFilter; the stack is the
// Deformer components on its object and its children, depth first in the order they stand
// (a child with a DeformableMesh of its own keeps its deformers to itself).
//
// The base mesh is `baseMesh`, or, when that is unset, the mesh the filter shows at the first
// late tick that finds one. The base is never written. Each late tick (after the tweens that
// drive deformers, before rendering):
//   - with at least one deformer running, the base's positions and normals are copied into a
//     working mesh of this component's own (made in the ResourceStore, destroyed with it),
//     every running deformer changes them in turn, and the filter shows the working mesh;
//   - with none running, the filter shows the base mesh itself, so it is exactly restored.
//     A deformer that would change nothing (Deformer::ChangesNothing, a magnet with no pull)
//     counts as not running: a spinning coil then shows its shared base, uploaded once,
//     instead of a copy rebuilt and uploaded every frame it turns.
// Disabling the component shows the base again. While it runs, the filter's mesh is this
// component's to set: another mesh is used by setting `baseMesh`. A base that changes
// (another Version()) is copied again whole; otherwise a frame copies only positions and
// normals into storage kept from the last frame, and allocates nothing. A frame that finds
// every input as the last one left it (the running deformers and what each reads, the mesh's
// world placement, the base and the working mesh's versions) leaves the working mesh as it
// is. The deformers' work itself is deferred to the filter (MeshFilter::DeferBuild): it runs
// when the mesh is read (the renderer draws it, a caller refreshes the filter), so a frame
// nobody draws deforms nothing. The deformers found in the hierarchy are kept until an object in it
// gains or loses a component or the hierarchy itself changes; which of them run is checked every
// frame.
//
// Copies made by Instantiate share `baseMesh` with the original and make their own working
// mesh.
#pragma once

#include <vector>

#include "engine/mesh/Mesh.h"
#include "engine/world/Component.h"
#include "engine/world/Transform.h"

namespace engine {

class Deformer;
class MeshFilter;

class DeformableMesh final : public Behaviour {
public:
    /// The undeformed mesh; taken from the MeshFilter when unset.
    Ref<Mesh> baseMesh;

    /// The deformed copy the filter shows while deformers run, deformed first when the late
    /// tick left that to be done; nullptr before the first run.
    Mesh* WorkingMesh() const;

    void LateTick() override;
    void OnDisabled() override;

    static void Describe(TypeBuilder<DeformableMesh>& type);

private:
    void GatherDeformers();
    bool SubtreeChanged();
    // Depth first from this object, children in order; `visit(transform)` returns whether to go
    // below it.
    template <typename Visit>
    void WalkSubtree(Visit visit) {
        _walk.clear();
        _walk.push_back(&transform());
        while (!_walk.empty()) {
            const Transform* at = _walk.back();
            _walk.pop_back();
            if (!visit(*at)) continue;
            const std::vector<Transform*>& children = at->Children();
            for (auto child = children.rbegin(); child != children.rend(); ++child)
                _walk.push_back(*child);
        }
    }
    void Rebase(const Mesh& base);
    // The deferred build: the base's positions and normals through the running deformers.
    void Deform();

    Ref<Mesh> _working;
    ObjectHandle _baseCopied;  // the base the working mesh was copied from
    uint64_t _baseVersion = 0;
    std::vector<Vector3> _restNormals;
    std::vector<Vector3> _smoothNormals;
    // Reused every frame: the running deformers in order, and the walk that finds them.
    std::vector<Ref<const Deformer>> _stack;
    std::vector<const Transform*> _walk;
    // Every deformer of the hierarchy, running or not, and what the hierarchy was when they
    // were found: each object's handle and component count, in walk order.
    std::vector<Ref<const Deformer>> _found;
    std::vector<uint64_t> _foundIn;
    std::vector<uint64_t> _seen;
    // What the working mesh was last made from, and the version that left it.
    std::vector<uint32_t> _inputs;
    std::vector<uint32_t> _nextInputs;
    bool _inputsKnown = false;
    bool _deformPending = false;  // the inputs taken are not in the working mesh yet
    uint64_t _workingVersion = 0;
};

}  // namespace engine
