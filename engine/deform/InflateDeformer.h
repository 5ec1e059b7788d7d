// Pushes every vertex of its deformable mesh out along its normal by `amount` (in by a
// negative amount): the phone body swelling while it charges. With `smooth` on it moves
// along the normals averaged over the vertices that share a position, so a flat-shaded box
// grows as one piece instead of opening at its edges; off, along each vertex's own normal.
#pragma once

#include "engine/deform/Deformer.h"

namespace engine {

class InflateDeformer final : public Deformer {
public:
    /// Distance along the normals, in mesh units; negative shrinks.
    float amount = 0.1f;
    /// Move along normals averaged over vertices at one position (keeps hard edges closed).
    bool smooth = true;

    void Deform(MeshDeformation& mesh) const override;
    bool AppendInputs(std::vector<uint32_t>& inputs) const override;
    bool ChangesNothing() const override;

    static void Describe(TypeBuilder<InflateDeformer>& type);
};

}  // namespace engine
