#pragma once

namespace Orvo {

// Registers the colour themes, the render tuning and the debug aids, so scenes can place them.
void RegisterPresentationTypes();

} // namespace Orvo
