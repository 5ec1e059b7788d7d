// The scene `./play` shows until the game's scenes exist: a road with the primitive shapes,
// a cable-like tube rebuilt every frame, a phone with its charge bar and number, a light, the
// main camera, and a screen-space canvas with a title, a dial and a button. Built in code,
// in one function, as a scene source of the build list.
#pragma once

#include "engine/core/World.h"

void BuildShowcase(engine::World& world, engine::Scene& scene);
