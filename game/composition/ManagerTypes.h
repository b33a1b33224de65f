#pragma once

namespace Orvo {

// Registers the managers' component and data-asset types (currencies, pools, audio, settings and
// haptics, publisher services, remote variables), so scene and asset files can name them. Safe to
// call more than once.
void RegisterManagerTypes();

} // namespace Orvo
