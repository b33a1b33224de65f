#pragma once

namespace Engine {

// Registers the audio component types with the type registry, so scenes and templates can name
// them. Safe to call more than once.
void RegisterAudioTypes();

} // namespace Engine
