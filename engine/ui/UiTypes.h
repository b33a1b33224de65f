#pragma once

namespace Engine {

// Registers the UI components with the type registry so scene files can name them. Safe to call
// more than once.
void RegisterUiTypes();

} // namespace Engine
