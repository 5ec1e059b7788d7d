/*
 * Sets the mesh, colour and texture of its object once, on creation. Each part is optional: a None
 * value, stripes left off or an absent component leaves what was there.
 */
#include "game/look/Look.h"

#include "engine/core/TypeInfo.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/world/SceneObject.h"
#include "engine/world/World.h"

void Look::Describe(engine::TypeBuilder<Look>& t) {
    t.Base<engine::Behaviour>()
        .Field<&Look::model>("model")
        .Field<&Look::size>("size")
        .Field<&Look::radius>("radius", engine::AtLeast(0))
        .Field<&Look::paint>("paint")
        .Field<&Look::stripes>("stripes");
}

void Look::OnCreation() {
    ModelLibrary& library = world().Service<ModelLibrary>();
    // Looks with equal model, size and radius get the same mesh from the library, so editing it in
    // place would change them all.
    if (model != Model::None)
        if (auto* filter = GetComponent<engine::MeshFilter>())
            filter->SetSharedMesh(library.Get(model, size, radius));
    if (auto* renderer = GetComponent<engine::MeshRenderer>()) {
        if (paint != Paint::None) renderer->color = PaintColor(paint);
        if (stripes) {
            renderer->texture = &library.Stripes();
            // Replaces any paint set just above, so a striped object ends up white whatever its
            // paint.
            renderer->color = engine::Color(1.0f, 1.0f, 1.0f, 1.0f);
        }
    }
}
