#include "engine/deform/DeformableMesh.h"

#include <algorithm>
#include <numeric>
#include <tuple>

#include "engine/deform/Deformer.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/mesh/ResourceStore.h"
#include "engine/world/SceneObject.h"
#include "engine/world/World.h"

namespace engine {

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
    if (_baseCopied != base->Handle() || _baseVersion != base->Version() ||
        working->VertexCount() != base->VertexCount() ||
        working->Normals().size() != _restNormals.size())
        Rebase(*base);

    std::vector<Vector3>& positions = working->EditPositions();
    std::vector<Vector3>& normals = working->EditNormals();
    std::copy(base->Positions().begin(), base->Positions().end(), positions.begin());
    std::copy(_restNormals.begin(), _restNormals.end(), normals.begin());
    MeshDeformation deformation{positions, normals, _smoothNormals,
                                transform().WorldToLocalMatrix()};
    for (const Deformer* deformer : _stack)
        deformer->Deform(deformation);
    filter->mesh = working;
}

void DeformableMesh::OnDisabled() {
    MeshFilter* filter = GetComponent<MeshFilter>();
    if (filter && _working && filter->mesh == _working) filter->mesh = baseMesh;
}

void DeformableMesh::GatherDeformers() {
    // Deformers only change vertices, so nothing can change the hierarchy during the walk.
    _stack.clear();
    _walk.clear();
    _walk.push_back(&transform());
    while (!_walk.empty()) {
        const Transform* at = _walk.back();
        _walk.pop_back();
        const SceneObject& object = at->sceneObject();
        if (!object.ActiveInHierarchy()) continue;
        if (at != &transform() && object.GetComponent<DeformableMesh>()) continue;
        for (const auto& component : object.Components())
            if (auto* deformer = dynamic_cast<const Deformer*>(component.get());
                deformer && deformer->IsRunning())
                _stack.push_back(deformer);
        const std::vector<Transform*>& children = at->Children();
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            _walk.push_back(*child);
    }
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
