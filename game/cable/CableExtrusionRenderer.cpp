#include "game/cable/CableExtrusionRenderer.h"

#include <cstdint>

#include "engine/mesh/MeshFilter.h"
#include "engine/world/SceneObject.h"
#include "engine/world/Transform.h"
#include "engine/world/World.h"

using engine::Matrix4;
using engine::Quaternion;
using engine::Vector3;

void CableExtrusionRenderer::Init() {
    _meshRenderer = GetComponent<engine::MeshRenderer>();
    auto* filter = GetComponent<engine::MeshFilter>();
    engine::Mesh* source = meshSourceToExtrude.Get();
    if (!filter || !source) return;
    _extrudedMeshBuilder =
        std::make_unique<MeshOperations::ExtrudedMeshBuilder>(*source, filter->MutableMesh());
    if (!_extrudedMeshBuilder->SourceProblem().empty())
        world().log().Error(
            "CableExtrusionRenderer on '" + sceneObject().Name() +
            "': the cross-section cannot be swept: " + _extrudedMeshBuilder->SourceProblem());
}

int CableExtrusionRenderer::EffectiveFactor() {
    if (splineFactor >= 1) return splineFactor;
    if (!_factorWarned) {
        _factorWarned = true;
        world().log().Warning("CableExtrusionRenderer on '" + sceneObject().Name() +
                              "': splineFactor " + std::to_string(splineFactor) +
                              " is below 1; drawing with 1");
    }
    return 1;
}

void CableExtrusionRenderer::Render() {
    const Cable* drawn = cable.Get();
    if (!drawn || !_extrudedMeshBuilder) return;
    const Cable::FragmentList& fragments = drawn->FragmentsLinked();
    const size_t c = fragments.size();
    if (c < 3) return;

    // Each section is W x TRS(p, R x half turn, S): W times the rotation and scale are
    // fragment i / factor's for all factor sections from it, so that part is made once per
    // fragment; per section only the position, W x (p, 1), is new.
    const Matrix4 toLocal = transform().WorldToLocalMatrix();
    static const Quaternion HALF_TURN = engine::AngleAxis(180.0f, engine::axis::UP);
    _xPositions.resize(c);
    _yPositions.resize(c);
    _zPositions.resize(c);
    _turned.resize(c);
    size_t j = 0;
    for (const engine::Ref<engine::SceneObject>& ref : fragments) {
        const engine::SceneObject* fragment = ref.Get();
        if (!fragment) return;  // a fragment destroyed behind the cable's back: keep the tube
        const engine::Transform& placement = fragment->transform();
        const Vector3 p = placement.Position();
        _xPositions[j] = p.x;
        _yPositions[j] = p.y;
        _zPositions[j] = p.z;
        _turned[j] = toLocal * engine::TRS(Vector3(0.0f), placement.Rotation() * HALF_TURN,
                                           placement.LocalScale());
        ++j;
    }
    _splineX = CatmullRomSpline(_xPositions);
    _splineY = CatmullRomSpline(_yPositions);
    _splineZ = CatmullRomSpline(_zPositions);

    const int factor = EffectiveFactor();
    const size_t count = (c - 1) * size_t(factor) + 1;
    // Filled, not sized: sizing would first clear every matrix only to overwrite it. The
    // storage is the one the builder handed back last frame, so this allocates nothing.
    _sections.clear();
    _sections.reserve(count);
    // The gaps' cubics are fetched once per gap, not per section.
    size_t gap = SIZE_MAX;
    CatmullRomSpline::Gap x, y, z;
    for (size_t i = 0; i < count; ++i) {
        const CatmullRomSpline::Place at = _splineX.Locate(float(i) / float(factor));
        if (at.gap != gap) {
            gap = at.gap;
            x = _splineX.GapAt(gap);
            y = _splineY.GapAt(gap);
            z = _splineZ.GapAt(gap);
        }
        const float px = x.At(at.t), py = y.At(at.t), pz = z.At(at.t);
        const Matrix4& turned = _turned[i / size_t(factor)];
        _sections.emplace_back(turned[0], turned[1], turned[2],
                               toLocal[0] * px + toLocal[1] * py + toLocal[2] * pz + toLocal[3]);
    }
    _extrudedMeshBuilder->UpdateExtrusions(_sections);
}
