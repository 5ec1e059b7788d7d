// The showcase scene's behaviours (assets/scenes/Showcase.json) in the by-name type registry.
#pragma once

/// Adds Spin, WaveTube, ChargeDemo, TapCounter, StartReport and Dial to the type registry,
/// after the engine's, framework's and game's types. Calling it again changes nothing.
void RegisterShowcaseTypes();
