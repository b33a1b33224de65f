#pragma once

namespace Orvo {

// Registers every game component and data-asset type, so scene and asset files can name them; the
// engine's own types are registered beside it, where the engine is composed. Safe to call more
// than once.
void RegisterGameTypes();

} // namespace Orvo
