#include "game/cable/CableExtrusionRenderer.h"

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

    _xPositions.resize(c);
    _yPositions.resize(c);
    _zPositions.resize(c);
    _rotations.resize(c);
    _scales.resize(c);
    size_t j = 0;
    for (const engine::Ref<engine::SceneObject>& ref : fragments) {
        const engine::SceneObject* fragment = ref.Get();
        if (!fragment) return;  // a fragment destroyed behind the cable's back: keep the tube
        const engine::Transform& placement = fragment->transform();
        const Vector3 p = placement.Position();
        _xPositions[j] = p.x;
        _yPositions[j] = p.y;
        _zPositions[j] = p.z;
        _rotations[j] = placement.Rotation();
        _scales[j] = placement.LocalScale();
        ++j;
    }
    _splineX = CatmullRomSpline(_xPositions);
    _splineY = CatmullRomSpline(_yPositions);
    _splineZ = CatmullRomSpline(_zPositions);

    const Matrix4 toLocal = transform().WorldToLocalMatrix();
    const int factor = EffectiveFactor();
    const size_t count = (c - 1) * size_t(factor) + 1;
    static const Quaternion HALF_TURN = engine::AngleAxis(180.0f, engine::axis::UP);
    _sections.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const float s = float(i) / float(factor);
        const Vector3 position(_splineX.GetValue(s), _splineY.GetValue(s), _splineZ.GetValue(s));
        const size_t f = i / size_t(factor);
        _sections[i] = toLocal * engine::TRS(position, _rotations[f] * HALF_TURN, _scales[f]);
    }
    _extrudedMeshBuilder->UpdateExtrusions(_sections);
}

REGISTER_TYPE(CableExtrusionRenderer);
