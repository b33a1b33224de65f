#pragma once

namespace Engine {

// The feedback a moment of play asks for. The names follow the phone haptic vocabulary the game
// was designed around; each backend decides how to render them.
enum class HapticTypes {
    Selection,
    Success,
    Warning,
    Failure,
    LightImpact,
    MediumImpact,
    HeavyImpact,
    RigidImpact,
    SoftImpact,
    None
};

// One rumble burst: motor intensities in [0, 1] and how long it lasts. A zero duration means the
// kind has no rumble of its own.
struct RumblePattern {
    float lowFrequency = 0.f;
    float highFrequency = 0.f;
    int durationMs = 0;

    bool Empty() const { return durationMs <= 0 || (lowFrequency <= 0.f && highFrequency <= 0.f); }
    friend bool operator==(const RumblePattern&, const RumblePattern&) = default;
};

// The single table every backend reads, so a kind feels the same wherever it plays.
RumblePattern RumblePatternFor(HapticTypes type);
// What plays for a kind without a pattern when the caller asked to fall back to a plain vibration.
RumblePattern RegularVibratePattern();
// What a request actually plays: None never plays; a kind without a pattern plays the regular
// vibration only when the caller allowed that fallback.
RumblePattern PatternToPlay(HapticTypes type, bool defaultToRegularVibrate);
const char* HapticTypeName(HapticTypes type);

} // namespace Engine
