#pragma once

namespace Engine {

// The window's own keys, as the window tells them apart; everything else is Other.
enum class WindowKey { Escape, Mute, Other };

// Hears the keys and presses the window handles for the player itself (pausing, muting) before
// the game sees any input. The window keeps fullscreen to itself: it is the window's business.
class WindowKeyListener {
public:
    // True when the key was used up and the game must not see it.
    virtual bool OnKey(WindowKey key) = 0;
    // A tap or click; true when it was used up (it resumed a pause) and the game must not see it.
    virtual bool OnPress() = 0;

protected:
    ~WindowKeyListener() = default;
};

} // namespace Engine
