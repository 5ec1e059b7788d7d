// Pulls the vertices near a point toward it: the point is this deformer's own position, the
// vertices those of the deformable mesh it belongs to (the coil shrinking into the plug, a
// full phone drawn in on itself). A vertex at distance d < `radius` moves toward the point
// by the share 1 - exp(-factor * w) of its distance, where w = (1 - (d / radius)^2)^2 falls
// smoothly from 1 at the point to 0 at the radius. So the pull saturates instead of
// overshooting: factor 1 takes a vertex at the point's side 63% of the way, factor 4 98%.
// A negative factor pushes away by the same share. Factor 0 (or not a number) changes
// nothing, and vertices at or beyond the radius are never touched. Normals are left as they
// are.
#pragma once

#include "engine/deform/Deformer.h"

namespace engine {

class MagnetDeformer final : public Deformer {
public:
    /// Strength of the pull; 0 none, negative pushes away. Tweened by the game.
    float factor = 0.0f;
    /// Reach around the point, in mesh units; 0 or less reaches nothing.
    float radius = 1.0f;

    float Factor() const { return factor; }
    void SetFactor(float value) { factor = value; }

    void Deform(MeshDeformation& mesh) const override;
    bool AppendInputs(std::vector<uint32_t>& inputs) const override;
    bool ChangesNothing() const override;

    static void Describe(TypeBuilder<MagnetDeformer>& type);
};

}  // namespace engine
