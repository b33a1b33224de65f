#include "engine/haptics/HapticTypes.h"

namespace Engine {
namespace {

struct Entry {
    HapticTypes type;
    const char* name;
    RumblePattern pattern;
};

// A selection tick is shorter than a rumble motor can spin up, so it has no pattern: on a
// controller it only plays when the caller asks for the plain-vibration fallback. The notification
// kinds lean on the high-frequency motor (a buzz), the impacts on the low one (a thump), with
// weight growing from soft to rigid.
constexpr Entry kTable[] = {
    {HapticTypes::Selection, "Selection", {0.f, 0.f, 0}},
    {HapticTypes::Success, "Success", {0.25f, 0.6f, 120}},
    {HapticTypes::Warning, "Warning", {0.4f, 0.7f, 180}},
    {HapticTypes::Failure, "Failure", {0.7f, 0.9f, 260}},
    {HapticTypes::LightImpact, "LightImpact", {0.2f, 0.1f, 40}},
    {HapticTypes::MediumImpact, "MediumImpact", {0.45f, 0.25f, 60}},
    {HapticTypes::HeavyImpact, "HeavyImpact", {0.8f, 0.4f, 90}},
    {HapticTypes::RigidImpact, "RigidImpact", {0.6f, 0.8f, 35}},
    {HapticTypes::SoftImpact, "SoftImpact", {0.35f, 0.05f, 80}},
    {HapticTypes::None, "None", {0.f, 0.f, 0}},
};

const Entry* Find(HapticTypes type) {
    for (const Entry& e : kTable)
        if (e.type == type) return &e;
    return nullptr;
}

} // namespace

RumblePattern RumblePatternFor(HapticTypes type) {
    const Entry* e = Find(type);
    return e ? e->pattern : RumblePattern{};
}

RumblePattern RegularVibratePattern() { return {0.5f, 0.5f, 200}; }

RumblePattern PatternToPlay(HapticTypes type, bool defaultToRegularVibrate) {
    if (type == HapticTypes::None) return {};
    RumblePattern pattern = RumblePatternFor(type);
    if (pattern.Empty() && defaultToRegularVibrate) return RegularVibratePattern();
    return pattern;
}

const char* HapticTypeName(HapticTypes type) {
    const Entry* e = Find(type);
    return e ? e->name : "?";
}

} // namespace Engine
