// Draws a Cable as one smooth tube. After every frame it fits a Catmull-Rom spline per axis
// through the fragments' world positions, samples it `splineFactor` times per fragment gap
// and sweeps `meshSourceToExtrude` through the samples (ExtrudedMeshBuilder) into the mesh
// this object's MeshFilter shows. Each section takes its rotation and scale from the fragment
// at or before it toward the plug (index i / splineFactor, truncated), so a fragment scaled
// up or down swells or pinches the tube there; only positions follow the spline.
//
// Sections are turned half way round about their fragment's up, so that they face along the
// tube, from the plug to the free end, the way the sweep runs: a cross-section facing -Z
// (Primitives::Polygon) then gives outward walls and caps at both ends. The matrices are
// taken into this object's local space (its world-to-local matrix, read once per frame), so
// the object may sit anywhere.
//
// The tube is built when it is read, not every frame: each late tick hands the build to the
// MeshFilter (MeshFilter::DeferBuild), and the renderer runs it just before it draws, so a
// headless run builds none. Builder() and Tube() build first too. With fewer than three
// fragments the tube keeps the shape it was last built with. All buffers are kept between
// builds: once the fragment count has settled a build allocates nothing.
#pragma once

#include <memory>
#include <vector>

#include "engine/math/Math.h"
#include "engine/world/Component.h"
#include "game/meshops/ExtrudedMeshBuilder.h"

namespace engine {
class Mesh;
class MeshFilter;
class MeshRenderer;
}  // namespace engine
class Cable;

class CableExtrusionRenderer : public engine::Behaviour {
public:
    /// Highest `splineFactor` a data file may set (a runaway count of sections).
    static constexpr int MAX_SPLINE_FACTOR = 256;

    /// The cable to draw.
    engine::Ref<Cable> cable;
    /// The tube's cross-section, swept along the samples.
    engine::Ref<engine::Mesh> meshSourceToExtrude;
    /// Sections per fragment gap, 1..MAX_SPLINE_FACTOR; a value below 1 set at run time is
    /// drawn as 1, with one warning.
    int splineFactor = 4;

    void OnFirstFrame() override { Init(); }
    /// Asks the filter for a build before the tube is next read.
    void LateTick() override;

    /// Sets the builder up on this object's filter; done on the first frame.
    void Init();
    /// Rebuilds the tube from the fragments' placements now.
    void Render();

    /// Nullptr before the first frame, or when there is no cross-section or filter; the
    /// build a late tick asked for is done first.
    MeshOperations::ExtrudedMeshBuilder* Builder();
    /// The tube as the fragments lie now (built first when a build is waiting); nullptr when
    /// there is no builder.
    const engine::Mesh* Tube();

    static void Describe(engine::TypeBuilder<CableExtrusionRenderer>& t);

private:
    int EffectiveFactor();

    engine::Ref<engine::MeshRenderer> _meshRenderer;
    engine::Ref<engine::MeshFilter> _filter;
    std::unique_ptr<MeshOperations::ExtrudedMeshBuilder> _extrudedMeshBuilder;
    // The fragments' world positions (w 0), head first, splined axis by axis.
    std::vector<engine::Vector4> _points;
    // Per fragment, head first: the world-to-local matrix times its rotation (half turned)
    // and scale, the part of its sections' matrices that does not depend on the position.
    std::vector<engine::Matrix4> _turned;
    std::vector<engine::Matrix4> _sections;  // refilled, then swapped with the builder's
    bool _factorWarned = false;
};
