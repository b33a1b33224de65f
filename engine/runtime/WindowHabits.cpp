#include "engine/runtime/WindowHabits.h"

#include <algorithm>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Screen.h"
#include "engine/platform/Window.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/runtime/SoundSettings.h"
#include "engine/ui/DebugOverlay.h"

namespace Engine {
namespace {
// A saved size outside this is a corrupt or foreign record, not a window anyone left.
constexpr int kMinSide = 64;
constexpr int kMaxSide = 16384;

bool Plausible(int side) { return side >= kMinSide && side <= kMaxSide; }

// Over the paused game, so the notice reads as the thing to look at.
constexpr glm::vec4 kDim{0.02f, 0.05f, 0.1f, 0.6f};
} // namespace

void WindowHabits::Update(float) {
    if (!paused_) return;
    const glm::vec2 size{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    DebugLabel dim;
    dim.rect = Rect{glm::vec2(0), size};
    dim.backdrop = kDim;
    DebugOverlay::Label(dim);
    // Sized by the narrower of the screen's sides, so the hint's one line fits across a phone held
    // upright (320 pixels) as well as a wide window; wrapping between words is the fallback.
    const float hintSize = std::min(size.x * 0.05f, size.y * 0.035f);
    const float margin = size.x * 0.06f;
    DebugLabel title;
    title.rect = Rect{{margin, size.y * 0.5f}, {size.x - 2 * margin, hintSize * 2.4f}};
    title.text = kPausedText;
    title.fontSize = hintSize * 1.8f;
    title.alignment = TextAnchor::LowerCenter;
    title.wrap = true;
    DebugOverlay::Label(title);
    DebugLabel hint = title;
    hint.rect = Rect{{margin, size.y * 0.5f - hintSize * 2.6f}, {size.x - 2 * margin, hintSize * 2.4f}};
    hint.text = kPausedHint;
    hint.fontSize = hintSize;
    hint.alignment = TextAnchor::UpperCenter;
    DebugOverlay::Label(hint);
}

bool WindowHabits::OnKey(WindowKey key) {
    if (paused_) {
        // Any key goes on, Escape too; M still mutes on the way out.
        SetPaused(false);
        if (key == WindowKey::Mute) SetMuted(!muted());
        return true;
    }
    switch (key) {
    case WindowKey::Escape: SetPaused(true); return true;
    case WindowKey::Mute: SetMuted(!muted()); return true;
    case WindowKey::Other: return false;
    }
    return false;
}

bool WindowHabits::OnPress() {
    // Outside a pause the press is reported as unused and changes nothing.
    if (!paused_) return false;
    SetPaused(false);
    return true;
}

void WindowHabits::SetPaused(bool paused) {
    paused_ = paused;
    if (AudioSystem* audio = AudioSystem::Current()) audio->Backend().SetPaused(paused);
}

bool WindowHabits::muted() const { return !SoundSettings::soundOn(); }

void WindowHabits::SetMuted(bool muted) { SoundSettings::SetSoundOn(!muted); }

void WindowHabits::ApplyRememberedSize(const PreferenceStore& store, bool widthGiven, bool heightGiven,
                                       WindowOptions& options) {
    const int width = store.GetInt(kWidthKey, 0);
    const int height = store.GetInt(kHeightKey, 0);
    // A missing key reads as 0, which is below kMinSide, so half a saved pair is dropped whole.
    if (!Plausible(width) || !Plausible(height)) return;
    if (!widthGiven) options.width = width;
    if (!heightGiven) options.height = height;
}

void WindowHabits::RememberSize(PreferenceStore& store, int width, int height) {
    // An implausible size, such as 0 by 0, leaves the last good record in place.
    if (!Plausible(width) || !Plausible(height)) return;
    store.SetInt(kWidthKey, width);
    store.SetInt(kHeightKey, height);
}

} // namespace Engine
