#pragma once
#include "engine/core/System.h"
#include "engine/platform/WindowKeyListener.h"

namespace Engine {

class PreferenceStore;
struct WindowOptions;

// What a player expects of a desktop window beyond the game itself: Escape pauses and any key or
// press resumes, M turns the sound off and on (the stored sound setting, SoundSettings), and the
// window opens at the size it was left at. While paused the loop
// runs frames on no time (nothing moves, the picture stays), the sound holds where it is, and a
// notice is shown over the game, dimmed behind it.
//
// Added to the runtime as a system so the notice is collected inside the frame it is drawn in.
class WindowHabits final : public System, public WindowKeyListener {
public:
    static constexpr const char* kWidthKey = "WindowWidth";
    static constexpr const char* kHeightKey = "WindowHeight";
    static constexpr const char* kPausedText = "Paused";
    static constexpr const char* kPausedHint = "press any key or tap to go on";

    const char* name() const override { return "WindowHabits"; }
    void Update(float deltaTime) override;

    bool OnKey(WindowKey key) override;
    bool OnPress() override;

    bool paused() const { return paused_; }
    // The real time a frame is to run on: none while paused.
    float FrameTime(float realDelta) const { return paused_ ? 0.f : realDelta; }
    bool muted() const;
    // Holds or lets go the running engine's sound with the game.
    void SetPaused(bool paused);
    // Turns the stored sound setting off (muted) or on.
    void SetMuted(bool muted);

    // The saved size, unless the command line chose one (`widthGiven`, `heightGiven`) or what is
    // saved could not be a window (missing, or outside what any screen shows).
    static void ApplyRememberedSize(const PreferenceStore& store, bool widthGiven, bool heightGiven,
                                    WindowOptions& options);
    static void RememberSize(PreferenceStore& store, int width, int height);

private:
    bool paused_ = false;
};

} // namespace Engine
