// The game module's entry in the by-name type registry that data files use.
#pragma once

/// Adds the game's components and data assets to the type registry. Calling it again changes
/// nothing.
void RegisterGameTypes();
