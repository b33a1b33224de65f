#ifdef __EMSCRIPTEN__
#include "engine/haptics/BrowserVibrationHapticsBackend.h"

#include <emscripten.h>

namespace {

// JavaScript, which clang-format would lay out as C++ and break.
// clang-format off
EM_JS(int, BrowserCanVibrate, (), { return typeof navigator.vibrate === 'function' ? 1 : 0; });

EM_JS(void, BrowserVibrate, (int milliseconds), {
    if (typeof navigator.vibrate !== 'function') return;
    // Quoted, as the closure compiler that minifies the page would rename names it does not know.
    var activation = navigator['userActivation'];
    if (activation && !activation['hasBeenActive']) return;
    navigator.vibrate(milliseconds);
});
// clang-format on

} // namespace

namespace Engine {

bool BrowserVibrationHapticsBackend::SupportsHaptics() { return BrowserCanVibrate() != 0; }

void BrowserVibrationHapticsBackend::Play(HapticTypes type, bool defaultToRegularVibrate,
                                          bool /*allowRumble*/, Component* /*owner*/, int /*controllerId*/) {
    RumblePattern pattern = PatternToPlay(type, defaultToRegularVibrate);
    if (!pattern.Empty()) BrowserVibrate(pattern.durationMs);
}

} // namespace Engine
#endif
