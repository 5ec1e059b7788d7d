/*
 * Builds a flat polygon mesh once, at creation, and hands it to the renderer, whose Init reads it
 * on the first frame to set up the sweep.
 */
#include "game/cable/CableCrossSection.h"

#include "engine/core/TypeInfo.h"
#include "engine/mesh/Primitives.h"
#include "engine/mesh/ResourceStore.h"
#include "engine/world/World.h"
#include "game/cable/CableExtrusionRenderer.h"

void CableCrossSection::Describe(engine::TypeBuilder<CableCrossSection>& t) {
    t.Base<engine::Behaviour>()
        .Field<&CableCrossSection::renderer>("renderer")
        .Field<&CableCrossSection::sides, 3, MAX_SIDES>("sides")
        .Field<&CableCrossSection::radius>("radius", engine::Above(0));
}

void CableCrossSection::OnCreation() {
    if (!renderer) return;
    engine::Mesh& mesh = world().Service<engine::ResourceStore>().Create<engine::Mesh>("", this);
    engine::Primitives::Polygon(mesh, sides, radius);
    // Must be set before the renderer's Init, which returns without making a builder when this is
    // null.
    renderer->meshSourceToExtrude = &mesh;
}
