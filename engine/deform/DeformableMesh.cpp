#include "engine/deform/DeformableMesh.h"

#include <algorithm>
#include <numeric>
#include <tuple>

#include "engine/core/TypeInfo.h"
#include "engine/deform/Deformer.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/mesh/ResourceStore.h"
#include "engine/world/SceneObject.h"
#include "engine/world/World.h"

namespace engine {

void DeformableMesh::Describe(TypeBuilder<DeformableMesh>& type) {
    type.Base<Behaviour>().Field<&DeformableMesh::baseMesh>("baseMesh");
}

Mesh* DeformableMesh::WorkingMesh() const {
    if (MeshFilter* filter = GetComponent<MeshFilter>()) filter->Refresh();
    return _working.Get();
}

void DeformableMesh::LateTick() {
    MeshFilter* filter = GetComponent<MeshFilter>();
    if (!filter) return;
    Mesh* working = _working.Get();
    if (baseMesh == working) baseMesh.Reset();  // it would be read while it is rewritten
    if (!baseMesh && filter->mesh != working) baseMesh = filter->mesh;
    const Mesh* base = baseMesh.Get();
    if (!base) {
        // The base is gone: what was deformed from it is no longer shown either.
        if (working && filter->mesh == working) filter->mesh = nullptr;
        return;
    }

    GatherDeformers();
    if (_stack.empty()) {
        filter->mesh = baseMesh;
        return;
    }
    if (!working) {
        working =
            &world().Service<ResourceStore>().Create<Mesh>(base->Name() + " (Deformed)", this);
        _working = working;
        _baseCopied = {};  // a fresh working mesh holds nothing yet
    }
    bool rebased = false;
    if (_baseCopied != base->Handle() || _baseVersion != base->Version() ||
        working->VertexCount() != base->VertexCount() ||
        working->Normals().size() != _restNormals.size()) {
        Rebase(*base);
        rebased = true;
    }

    const Matrix4 worldToMesh = transform().WorldToLocalMatrix();
    _nextInputs.clear();
    bool known = true;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            Deformer::AppendBits(_nextInputs, worldToMesh[column][row]);
    for (const Ref<const Deformer>& deformer : _stack) {
        _nextInputs.push_back(deformer->Handle().index);
        _nextInputs.push_back(deformer->Handle().generation);
        known = deformer->AppendInputs(_nextInputs) && known;
    }
    const bool unchanged = known && _inputsKnown && !rebased && !_deformPending &&
                           working->Version() == _workingVersion && _nextInputs == _inputs;
    filter->mesh = working;
    if (unchanged) return;
    std::swap(_inputs, _nextInputs);
    _inputsKnown = known;
    _deformPending = true;
    filter->DeferBuild(*this, Delegate<>::Bind<&DeformableMesh::Deform>(this));
}

void DeformableMesh::Deform() {
    Mesh* working = _working.Get();
    const Mesh* base = baseMesh.Get();
    // Changed since the late tick: the next one starts again from the base.
    if (!working || !base || working->VertexCount() != base->VertexCount() ||
        working->Normals().size() != _restNormals.size())
        return;
    std::vector<Vector3>& positions = working->EditPositions();
    std::vector<Vector3>& normals = working->EditNormals();
    std::copy(base->Positions().begin(), base->Positions().end(), positions.begin());
    std::copy(_restNormals.begin(), _restNormals.end(), normals.begin());
    MeshDeformation deformation{positions, normals, _smoothNormals,
                                transform().WorldToLocalMatrix()};
    for (const Ref<const Deformer>& deformer : _stack)
        if (const Deformer* running = deformer.Get()) running->Deform(deformation);
    _workingVersion = working->Version();
    _deformPending = false;
}

void DeformableMesh::OnDisabled() {
    MeshFilter* filter = GetComponent<MeshFilter>();
    if (filter && _working && filter->mesh == _working) filter->mesh = baseMesh;
}

// The hierarchy as the walk meets it, depth first: each object's handle and component count.
// Unlike the deformers' own lookups this needs no look at the components.
bool DeformableMesh::SubtreeChanged() {
    _seen.clear();
    WalkSubtree([this](const Transform& at) {
        const SceneObject& object = at.sceneObject();
        const ObjectHandle handle = object.Handle();
        _seen.push_back(uint64_t(handle.index) << 32 | handle.generation);
        _seen.push_back(object.ComponentChanges());
        return true;
    });
    if (_seen == _foundIn) return false;
    std::swap(_seen, _foundIn);
    return true;
}

void DeformableMesh::GatherDeformers() {
    // Deformers only change vertices, so nothing can change the hierarchy during the walk.
    // An object's activity is left to IsRunning: a deformer under an inactive object is not
    // running, so which are found does not depend on it.
    bool stale = SubtreeChanged();
    for (const Ref<const Deformer>& deformer : _found)
        stale = stale || !deformer;
    if (stale) {
        _found.clear();
        WalkSubtree([this](const Transform& at) {
            const SceneObject& object = at.sceneObject();
            // Another deformable mesh's deformers are its own.
            if (&at != &transform() && object.GetComponent<DeformableMesh>()) return false;
            for (const auto& component : object.Components())
                if (auto* deformer = dynamic_cast<const Deformer*>(component.get()))
                    _found.emplace_back(deformer);
            return true;
        });
    }
    _stack.clear();
    for (const Ref<const Deformer>& deformer : _found)
        if (deformer->IsRunning() && !deformer->ChangesNothing()) _stack.push_back(deformer);
}

void DeformableMesh::Rebase(const Mesh& base) {
    Mesh& working = *_working;
    working.CopyFrom(base);
    if (working.Normals().size() != working.VertexCount()) working.RecalculateNormals();
    _restNormals = working.Normals();

    // Vertices at one position, found by sorting: their normals summed, then normalised.
    const std::vector<Vector3>& positions = working.Positions();
    std::vector<int> order(positions.size());
    std::iota(order.begin(), order.end(), 0);
    auto key = [&](int i) { return std::tie(positions[i].x, positions[i].y, positions[i].z); };
    std::sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
    _smoothNormals.resize(positions.size());
    for (size_t first = 0; first < order.size();) {
        size_t last = first;
        Vector3 sum(0.0f);
        for (; last < order.size() && positions[order[last]] == positions[order[first]]; ++last)
            sum += _restNormals[order[last]];
        float length = glm::length(sum);
        for (size_t k = first; k < last; ++k)
            _smoothNormals[order[k]] = length > 1e-6f ? sum / length : _restNormals[order[k]];
        first = last;
    }
    _baseCopied = base.Handle();
    _baseVersion = base.Version();
}

}  // namespace engine
