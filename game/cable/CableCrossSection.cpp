/*
 * Fills a new polygon mesh and hands it to the renderer, whose Init reads meshSourceToExtrude
 * once, on its first frame.
 */
#include "game/cable/CableCrossSection.h"

#include "engine/mesh/Primitives.h"
#include "engine/mesh/ResourceStore.h"
#include "engine/world/World.h"

void CableCrossSection::OnCreation() {
    if (!renderer) return;
    engine::Mesh& mesh = world().Service<engine::ResourceStore>().Create<engine::Mesh>("", this);
    engine::Primitives::Polygon(mesh, sides, radius);
    renderer->meshSourceToExtrude = &mesh;
}
