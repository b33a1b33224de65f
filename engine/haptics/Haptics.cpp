/*
 * Routes haptic requests through one process-wide backend slot, which SetBackend replaces and the
 * other calls read.
 */
#include "engine/haptics/Haptics.h"

#include "engine/haptics/RecordingHapticsBackend.h"

namespace Engine {
namespace {

// Built with a recorder on first use, and SetBackend swaps null for a recorder, so callers can
// dereference the slot unchecked.
std::unique_ptr<HapticsBackend>& Current() {
    static std::unique_ptr<HapticsBackend> backend = std::make_unique<RecordingHapticsBackend>();
    return backend;
}

} // namespace

bool Haptics::SupportsHaptics() { return Current()->SupportsHaptics(); }

void Haptics::Play(HapticTypes type, bool defaultToRegularVibrate, bool allowRumble, Component* owner,
                   int controllerId) {
    HapticsBackend& backend = *Current();
    if (!backend.SupportsHaptics()) return;
    backend.Play(type, defaultToRegularVibrate, allowRumble, owner, controllerId);
}

void Haptics::SetBackend(std::unique_ptr<HapticsBackend> backend) {
    Current() = backend ? std::move(backend) : std::make_unique<RecordingHapticsBackend>();
}

// The reference is valid only until the next SetBackend, which destroys the old backend.
HapticsBackend& Haptics::Backend() { return *Current(); }

} // namespace Engine
