#pragma once

namespace Orvo {

// Registers the menu, HUD, upgrade and input components (and the upgrade track asset) so scene
// and asset files can name them, with the methods their buttons call. Safe to call more than once.
void RegisterMenuTypes();

} // namespace Orvo
