// The framework module's entry in the by-name type registry that data files use.
#pragma once

namespace BriskCore {

/// Adds the framework's managers and utilities to the type registry. Calling it again changes
/// nothing.
void RegisterFrameworkTypes();

}  // namespace BriskCore
