#include "game/cable/CableExtrusionRenderer.h"

#include <cstdint>

#include "engine/core/TypeInfo.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/world/SceneObject.h"
#include "engine/world/Transform.h"
#include "engine/world/World.h"
#include "game/cable/Cable.h"
#include "game/cable/CatmullRomSpline.h"

using engine::Matrix4;
using engine::Quaternion;
using engine::Vector3;

void CableExtrusionRenderer::Describe(engine::TypeBuilder<CableExtrusionRenderer>& t) {
    t.Base<engine::Behaviour>()
        .Field<&CableExtrusionRenderer::cable>("cable")
        .Field<&CableExtrusionRenderer::meshSourceToExtrude>("meshSourceToExtrude")
        .Field<&CableExtrusionRenderer::splineFactor, 1, MAX_SPLINE_FACTOR>("splineFactor");
}

void CableExtrusionRenderer::Init() {
    _meshRenderer = GetComponent<engine::MeshRenderer>();
    auto* filter = GetComponent<engine::MeshFilter>();
    engine::Mesh* source = meshSourceToExtrude.Get();
    if (!filter || !source) return;
    _filter = filter;
    _extrudedMeshBuilder =
        std::make_unique<MeshOperations::ExtrudedMeshBuilder>(*source, filter->MutableMesh());
    if (!_extrudedMeshBuilder->SourceProblem().empty())
        world().log().Error(
            "CableExtrusionRenderer on '" + sceneObject().Name() +
            "': the cross-section cannot be swept: " + _extrudedMeshBuilder->SourceProblem());
}

void CableExtrusionRenderer::LateTick() {
    if (engine::MeshFilter* filter = _filter.Get())
        filter->DeferBuild(*this, engine::Delegate<>::Bind<&CableExtrusionRenderer::Render>(this));
}

MeshOperations::ExtrudedMeshBuilder* CableExtrusionRenderer::Builder() {
    if (engine::MeshFilter* filter = _filter.Get()) filter->Refresh();
    return _extrudedMeshBuilder.get();
}

const engine::Mesh* CableExtrusionRenderer::Tube() {
    MeshOperations::ExtrudedMeshBuilder* builder = Builder();
    return builder ? builder->Target() : nullptr;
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
    _points.resize(c);
    _turned.resize(c);
    size_t j = 0;
    for (const engine::Ref<engine::SceneObject>& ref : fragments) {
        const engine::SceneObject* fragment = ref.Get();
        if (!fragment) return;  // a fragment destroyed behind the cable's back: keep the tube
        const engine::Transform& placement = fragment->transform();
        _points[j] = engine::Vector4(placement.Position(), 0.0f);
        _turned[j] = toLocal * engine::TRS(Vector3(0.0f), placement.Rotation() * HALF_TURN,
                                           placement.LocalScale());
        ++j;
    }

    const int factor = EffectiveFactor();
    const size_t count = (c - 1) * size_t(factor) + 1;
    // Filled, not sized: sizing would first clear every matrix only to overwrite it. The
    // storage is the one the builder handed back last frame, so this allocates nothing.
    _sections.clear();
    _sections.reserve(count);
    // Section i lies in gap i / factor at t = (i % factor) / factor, the last one at the end
    // of the last gap. W is affine, so each gap's cubic is carried into the tube's space once
    // (its constant term as a point, the others as directions) and a section only evaluates
    // it at its t.
    auto localCubic = [&](size_t gap, engine::Vector4(&into)[4]) {
        // All three axes' splines at once, one per lane.
        const CatmullRomSpline::GapOf<engine::Vector4> world =
            CatmullRomSpline::GapIn<engine::Vector4>(_points, gap);
        into[0] = toLocal * engine::Vector4(Vector3(world.p1), 1.0f);
        into[1] = toLocal * engine::Vector4(Vector3(world.m1), 0.0f);
        into[2] = toLocal * engine::Vector4(Vector3(world.c2), 0.0f);
        into[3] = toLocal * engine::Vector4(Vector3(world.c3), 0.0f);
    };
    auto emit = [&](const Matrix4& turned, const engine::Vector4(&cubic)[4], float t) {
        _sections.emplace_back(turned[0], turned[1], turned[2],
                               cubic[0] + t * cubic[1] + t * t * cubic[2] + t * t * t * cubic[3]);
    };
    engine::Vector4 cubic[4];
    for (size_t gap = 0; gap + 1 < c; ++gap) {
        localCubic(gap, cubic);
        for (int k = 0; k < factor; ++k)
            emit(_turned[gap], cubic, float(k) / float(factor));
    }
    emit(_turned[c - 1], cubic, 1.0f);
    _extrudedMeshBuilder->UpdateExtrusions(_sections);
}
