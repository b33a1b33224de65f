#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/audio/AudioBackend.h"

namespace Engine::Audio {

// The backend for a run. Headless runs get the null backend. Otherwise OpenAL on the named device
// (empty: the default one); when that cannot be opened, `warn` hears one line saying so and the
// null backend stands in, so the game plays on in silence. `warn` may be empty.
std::unique_ptr<AudioBackend> CreateBackend(bool headless, std::function<void(std::string)> warn,
                                            const std::string& deviceName = {});

} // namespace Engine::Audio
