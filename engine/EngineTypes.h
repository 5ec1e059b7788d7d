// Every engine module's types in the by-name registry, lowest module first.
#pragma once

namespace engine {

/// Calls each engine module's registration function (mesh, render, physics, UI, spline,
/// deform). Programs call it before the framework's and the game's. Calling it again changes
/// nothing.
void RegisterEngineTypes();

}  // namespace engine
