#pragma once

namespace Orvo {

// Registers every game component and data-asset type (and the engine's), so scene and asset files
// can name them. Safe to call more than once.
void RegisterGameTypes();

} // namespace Orvo
