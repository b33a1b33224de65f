#include "engine/haptics/SdlRumbleHapticsBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace Engine {
namespace {

// Visits the controllers someone has opened; SDL_GameControllerFromInstanceID finds an open one
// without opening it, so nothing here changes SDL's reference counts.
template <class F> void ForEachOpenController(F&& visit) {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) return;
    int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (!SDL_IsGameController(i)) continue;
        SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        if (SDL_GameController* controller = SDL_GameControllerFromInstanceID(id)) visit(controller, id);
    }
}

Uint16 Motor(float intensity) {
    return static_cast<Uint16>(std::lround(std::clamp(intensity, 0.f, 1.f) * 0xFFFF));
}

} // namespace

bool SdlRumbleHapticsBackend::SupportsHaptics() {
    bool any = false;
    ForEachOpenController([&](SDL_GameController* controller, SDL_JoystickID) {
        if (SDL_GameControllerHasRumble(controller)) any = true;
    });
    return any;
}

void SdlRumbleHapticsBackend::Play(HapticTypes type, bool defaultToRegularVibrate, bool allowRumble,
                                   Component* /*owner*/, int controllerId) {
    if (!allowRumble) return;
    RumblePattern pattern = PatternToPlay(type, defaultToRegularVibrate);
    if (pattern.Empty()) return;
    ForEachOpenController([&](SDL_GameController* controller, SDL_JoystickID id) {
        if (controllerId >= 0 && id != controllerId) return;
        if (!SDL_GameControllerHasRumble(controller)) return;
        // A controller that refuses (unplugged mid-call) only loses this one burst.
        SDL_GameControllerRumble(controller, Motor(pattern.lowFrequency), Motor(pattern.highFrequency),
                                 static_cast<Uint32>(pattern.durationMs));
    });
}

} // namespace Engine
