// Gives a cable tube its cross-section: a flat polygon of `sides` corners and `radius` made
// for this component when it is created and handed to the renderer. Fragments are drawn at
// their own scale, and pick-ups and charging size them relative to 1, so the tube's
// thickness at scale 1 is set here rather than by scaling the fragments. The mesh is made
// at run time and goes with this component.
#pragma once

#include "engine/world/Component.h"

class CableExtrusionRenderer;

class CableCrossSection : public engine::Behaviour {
public:
    static constexpr int MAX_SIDES = 256;

    /// The renderer whose meshSourceToExtrude is set.
    engine::Ref<CableExtrusionRenderer> renderer;
    int sides = 12;
    /// Half the tube's thickness for a fragment at scale 1.
    float radius = 0.12f;

    void OnCreation() override;

    static void Describe(engine::TypeBuilder<CableCrossSection>& t);
};
