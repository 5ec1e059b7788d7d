// Gives its object the game's look: the model its MeshFilter shows (shared through the
// ModelLibrary, built for `size` and baked into the unit box, so the object's transform and
// colliders stay those of a unit Box) and its MeshRenderer's colour from the palette. The
// barrier model (a RoundedBox painted HazardYellow) gets the hazard stripes as its texture.
// Applied when the object is made, before anything deforms or draws the mesh.
#pragma once

#include "engine/math/Math.h"
#include "engine/world/Component.h"
#include "game/look/Models.h"
#include "game/look/Palette.h"

class Look : public engine::Behaviour {
public:
    /// None keeps the filter's mesh.
    Model model = Model::None;
    /// The units the model fills, before the transform's scale.
    engine::Vector3 size{1.0f};
    /// Rounding of a model's edges, in the same units.
    float radius = 0.05f;
    /// None keeps the renderer's colour.
    Paint paint = Paint::None;
    /// Diagonal hazard stripes over the colour (for barriers).
    bool stripes = false;

    void OnCreation() override;

    static void Describe(engine::TypeBuilder<Look>& t);
};
