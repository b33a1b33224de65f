#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <glm/ext/vector_int2.hpp>
#include <glm/vec2.hpp>

#include "engine/platform/WindowKeyListener.h"

struct SDL_Window;
union SDL_Event;
struct _SDL_GameController;

namespace Engine {

// How the game window opens. The size is in screen coordinates; on a high-DPI display the
// drawable (and so Screen, the renderer and screenshots) has more pixels than that.
struct WindowOptions {
    std::string title = "Tidewick";
    // Portrait, as on the phones the game is laid out for.
    int width = 540;
    int height = 960;
    // Time::vSyncCount() at opening: 0 is off, N waits for N vertical blanks per frame.
    int vSyncCount = 1;
};

// The game window: an SDL2 window with an OpenGL 3.3 core context made current on the calling
// thread, the game controllers SDL reports, and the translation of SDL's events into the engine's
// platform events. While it is open, haptics go to controller rumble.
//
// One window exists at a time; it owns SDL's video and controller subsystems for its lifetime.
class Window {
public:
    // Null with `reason` set when no display, no window or no GL 3.3 context can be had: the
    // program then runs headless.
    static std::unique_ptr<Window> TryOpen(const WindowOptions& options, std::string& reason);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Hands every pending SDL event to the running engine: pointer events to its InputSystem,
    // quitting to Runtime::Quit, resizes to Screen. Call once per frame, before it.
    void PumpEvents();
    void SwapBuffers();

    // 0 turns vsync off. Returns whether the driver now paces swaps; false means the caller has
    // to pace frames itself.
    bool SetVSyncCount(int count);
    bool vSyncActive() const { return vSyncActive_; }
    int vSyncCount() const { return vSyncCount_; }

    // The drawable in pixels: what the GL context renders to.
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }

    // Gives the running engine this window's size and pixel density as its screen; the window
    // opens before the engine exists, so the program calls this once the runtime is built, and
    // resizes call it from then on.
    void PublishScreen() const;

    // Escape, M and any key or press while paused go to `listener` first (null: none). It must
    // outlive the window's event pumping or be cleared before it goes.
    void SetKeyListener(WindowKeyListener* listener) { keys_ = listener; }
    // F11 and Alt+Enter call this: the desktop's full screen, or back to the window as it was.
    void ToggleFullscreen();
    bool fullscreen() const { return fullscreen_; }
    // The size in screen coordinates the window has, or had before it went full screen: the size
    // worth opening with next time.
    glm::ivec2 windowedSize() const { return windowedSize_; }

private:
    Window() = default;
    void Handle(const SDL_Event& event);
    void UpdateSize();
    void HandleKey(const SDL_Event& event);
    // Lets the key listener take a press before the game does.
    bool PressTaken();
    // SDL's window coordinates (origin top-left, in points) to the engine's (bottom-left, pixels).
    glm::vec2 ToPixels(float x, float y) const;
    // The engine numbers fingers from 0 in touch order; SDL's ids are arbitrary.
    int FingerSlot(int64_t touchId, int64_t fingerId, bool allocate);
    void ReleaseFinger(int64_t touchId, int64_t fingerId);
    void CancelFingers();
    void OpenController(int deviceIndex);
    void CloseController(int32_t instanceId);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    std::map<int32_t, _SDL_GameController*> controllers_;
    std::map<std::pair<int64_t, int64_t>, int> fingers_;
    int pixelWidth_ = 0;
    int pixelHeight_ = 0;
    float dpi_ = 0;
    glm::vec2 pointsToPixels_{1.f};
    int vSyncCount_ = 0;
    bool vSyncActive_ = false;
    bool ownsHaptics_ = false;
    WindowKeyListener* keys_ = nullptr;
    bool fullscreen_ = false;
    glm::ivec2 windowedSize_{0};
};

} // namespace Engine
