// The base of visible UI elements (images, texts): a colour and whether the element catches
// the pointer. Elements that catch the pointer take clicks away from buttons under them;
// a button's own images and texts pass the click on to it.
#pragma once

#include "engine/math/Math.h"
#include "engine/world/Component.h"

namespace engine {

class Graphic : public Behaviour {
public:
    /// RGBA 0..1, multiplied with the element's texture; alpha blends.
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    /// Catches the pointer (hides what is under it from clicks).
    bool raycastTarget = true;

    static void Describe(TypeBuilder<Graphic>& type);

protected:
    Graphic() = default;
};

}  // namespace engine
