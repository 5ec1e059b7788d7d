/*
 * Each pass rebuilds the whole point list from the cable's linked fragments and carries nothing
 * over from the frame before except the record of errors already logged. References are checked
 * first, then the points are gathered and handed to the spline, and last the mesh's repeat count
 * is set from the points really made.
 */
#include "game/cable/CableSplineUpdater.h"

#include <vector>

#include "engine/core/TypeInfo.h"
#include "engine/spline/Spline.h"
#include "engine/spline/SplineMesh.h"
#include "engine/world/SceneObject.h"
#include "engine/world/Transform.h"
#include "game/cable/Cable.h"

void CableSplineUpdater::Describe(engine::TypeBuilder<CableSplineUpdater>& t) {
    t.Base<engine::Behaviour>()
        .RequiredField<&CableSplineUpdater::cable>("cable")
        .RequiredField<&CableSplineUpdater::spline>("spline")
        .RequiredField<&CableSplineUpdater::splineMesh>("splineMesh")
        .Field<&CableSplineUpdater::splineMeshCountFactor>("splineMeshCountFactor",
                                                           engine::Between(0, 100));
}

void CableSplineUpdater::UpdateCableSpline() {
    const Cable* followed = cable.Get();
    engine::Spline* curve = spline.Get();
    engine::SplineMesh* laid = splineMesh.Get();
    const char* op = "UpdateCableSpline";
    // The pointers fetched above may be null until this passes. `&=` does not short-circuit, so
    // with several references unset each one gets its own error in the same call.
    bool ready = _missing.Require<&CableSplineUpdater::cable>(*this, op);
    ready &= _missing.Require<&CableSplineUpdater::spline>(*this, op);
    ready &= _missing.Require<&CableSplineUpdater::splineMesh>(*this, op);
    if (!ready) return;
    const Cable::FragmentList& fragments = followed->FragmentsLinked();
    std::vector<engine::SplinePoint> points;
    points.reserve(fragments.size());
    for (const engine::Ref<engine::SceneObject>& ref : fragments) {
        const engine::SceneObject* fragment = ref.Get();
        // A fragment whose object is gone gives no point, so the curve runs straight on to the
        // next one.
        if (!fragment) continue;
        engine::SplinePoint point;
        point.type = engine::SplinePointType::Smooth;
        point.position = fragment->transform().Position();
        point.colour = engine::Color(0.0f);
        point.normal = {0.0f, -1.0f, 0.0f};
        point.size = glm::length(fragment->transform().LocalScale());
        point.tangentIn = point.tangentOut = engine::Vector3(0.0f);
        points.push_back(point);
    }
    // Taken before the move below, which gives the vector's contents away.
    const size_t count = points.size();
    curve->SetPoints(std::move(points), engine::Spline::Space::World);
    if (laid->channels.empty()) return;
    // With a factor of 0.5, 7 points give 3.5 and so 3 repeats; a single point gives 0.
    laid->Channel(0).count = int(splineMeshCountFactor * float(count));
}
