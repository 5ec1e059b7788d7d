// The ui module's entry in the by-name type registry that data files use.
#pragma once

namespace engine {

/// Adds the canvas, its rectangles and the UI elements drawn on it to the type registry. Calling it
/// again changes nothing.
void RegisterUiTypes();

}  // namespace engine
