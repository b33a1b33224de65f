#include "engine/platform/Window.h"

#include <SDL.h>

#include <string>

#include "engine/core/Context.h"
#include "engine/core/Log.h"
#include "engine/haptics/Haptics.h"
#include "engine/haptics/SdlRumbleHapticsBackend.h"
#ifdef __EMSCRIPTEN__
#include "engine/haptics/BrowserVibrationHapticsBackend.h"
#endif
#include "engine/core/Screen.h"
#include "engine/input/InputSystem.h"
#include "engine/render/gl/GlApi.h"

namespace Engine {
namespace {

constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER;
// Samples a pixel of the window takes.
constexpr int kWindowSamples = 4;

// SDL numbers buttons 1 left, 2 middle, 3 right; the engine 0 left, 1 right, 2 middle.
int EngineButton(Uint8 sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
    }
}

void Push(const PlatformEvent& event) {
    if (InputSystem* input = InputSystem::Current()) input->PushPlatformEvent(event);
}

} // namespace

std::unique_ptr<Window> Window::TryOpen(const WindowOptions& options, std::string& reason) {
    // A touch screen already sends finger events; the mouse events SDL would make up from them
    // would press finger 0 a second time.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        reason = std::string("cannot start SDL video: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<Window> window(new Window());
    // With no display SDL settles for its offscreen driver: a window nobody can see. That counts
    // as no display, unless SDL_VIDEODRIVER asked for exactly that (tests, screenshot machines).
    const std::string driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if ((driver == "offscreen" || driver == "dummy") &&
        !(asked && std::string(asked).find(driver) != std::string::npos)) {
        reason = "SDL found only its " + driver + " video driver";
        return nullptr;
    }
    // Controllers are a bonus: a machine without the joystick layer still gets its window.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        Log::Warning(std::string("no game controllers: ") + SDL_GetError());

#ifdef __EMSCRIPTEN__
    // ES 3.0 is what a browser calls WebGL2.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    // Multisampled, so edges drawn straight into the window are smooth (in the browser this asks
    // for an antialiased WebGL context); a driver that cannot gets a plain window instead.
    for (int samples : {kWindowSamples, 0}) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
        window->window_ = SDL_CreateWindow(
            options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
            options.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window->window_) continue;
        window->context_ = SDL_GL_CreateContext(window->window_);
        if (window->context_ || samples == 0) break;
        SDL_DestroyWindow(window->window_);
        window->window_ = nullptr;
    }
    if (!window->window_) {
        reason = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    if (!window->context_) {
        reason = std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
    if (SDL_GL_MakeCurrent(window->window_, window->context_) != 0) {
        reason = std::string("cannot make the OpenGL context current: ") + SDL_GetError();
        return nullptr;
    }
    if (!GlContextIsRecentEnough()) {
        reason = "the OpenGL context is older than 3.3";
        return nullptr;
    }
    Log::Info(std::string("Window: ") + SDL_GetCurrentVideoDriver() + ", OpenGL " +
              reinterpret_cast<const char*>(glGetString(GL_VERSION)) + " on " +
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    window->SetVSyncCount(options.vSyncCount);
    window->UpdateSize();
    float ddpi = 0;
    if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window->window_), &ddpi, nullptr, nullptr) == 0)
        window->dpi_ = ddpi;

    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER))
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            window->OpenController(i);
#ifdef __EMSCRIPTEN__
    Haptics::SetBackend(std::make_unique<BrowserVibrationHapticsBackend>());
#else
    Haptics::SetBackend(std::make_unique<SdlRumbleHapticsBackend>());
#endif
    window->ownsHaptics_ = true;
    return window;
}

Window::~Window() {
    if (ownsHaptics_) Haptics::SetBackend(nullptr);
    for (auto& [id, controller] : controllers_)
        SDL_GameControllerClose(controller);
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    // Each subsystem counts its own starts, so quitting both is right whichever of them started.
    SDL_QuitSubSystem(kSubsystems);
}

void Window::PumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event))
        Handle(event);
}

void Window::SwapBuffers() { SDL_GL_SwapWindow(window_); }

bool Window::SetVSyncCount(int count) {
    vSyncCount_ = count < 0 ? 0 : count;
#ifdef __EMSCRIPTEN__
    // The browser's animation callback paces the page whatever is asked; SDL would turn a count of 0
    // into a timer loop that spins. The frame loop keeps to the game's frame rate itself.
    vSyncActive_ = true;
    return true;
#else
    if (vSyncCount_ == 0) {
        SDL_GL_SetSwapInterval(0);
        vSyncActive_ = false;
        return false;
    }
    // A driver that cannot wait several blanks may still wait one; one that refuses both leaves
    // the pacing to the loop.
    vSyncActive_ = SDL_GL_SetSwapInterval(vSyncCount_) == 0 || SDL_GL_SetSwapInterval(1) == 0;
    return vSyncActive_;
#endif
}

void Window::UpdateSize() {
    int pointsW = 0, pointsH = 0;
    SDL_GetWindowSize(window_, &pointsW, &pointsH);
    SDL_GL_GetDrawableSize(window_, &pixelWidth_, &pixelHeight_);
    if (!fullscreen_) windowedSize_ = {pointsW, pointsH};
    pointsToPixels_ = {pointsW > 0 ? float(pixelWidth_) / float(pointsW) : 1.f,
                       pointsH > 0 ? float(pixelHeight_) / float(pointsH) : 1.f};
    if (Context::TryCurrent()) PublishScreen();
}

void Window::PublishScreen() const {
    Screen::SetSize(pixelWidth_, pixelHeight_);
    if (dpi_ > 0) Screen::SetDpi(dpi_);
}

void Window::ToggleFullscreen() {
    const bool want = !fullscreen_;
    if (SDL_SetWindowFullscreen(window_, want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning(std::string("cannot change full screen: ") + SDL_GetError());
        return;
    }
    fullscreen_ = want;
    UpdateSize();
}

bool Window::PressTaken() { return keys_ && keys_->OnPress(); }

void Window::HandleKey(const SDL_Event& e) {
    const SDL_Keycode key = e.key.keysym.sym;
    const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
    if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))) {
        // Held keys repeat; one press is one toggle.
        if (!e.key.repeat) ToggleFullscreen();
        return;
    }
    if (!keys_ || e.key.repeat) return;
    keys_->OnKey(key == SDLK_ESCAPE ? WindowKey::Escape : key == SDLK_m ? WindowKey::Mute : WindowKey::Other);
}

glm::vec2 Window::ToPixels(float x, float y) const {
    return {x * pointsToPixels_.x, float(pixelHeight_) - y * pointsToPixels_.y};
}

int Window::FingerSlot(int64_t touchId, int64_t fingerId, bool allocate) {
    auto key = std::make_pair(touchId, fingerId);
    if (auto it = fingers_.find(key); it != fingers_.end()) return it->second;
    if (!allocate) return -1;
    // The lowest number not in use, so a lone finger is always finger 0, the primary pointer.
    auto taken = [&](int slot) {
        for (auto& [k, s] : fingers_)
            if (s == slot) return true;
        return false;
    };
    int slot = 0;
    while (taken(slot))
        ++slot;
    fingers_[key] = slot;
    return slot;
}

void Window::ReleaseFinger(int64_t touchId, int64_t fingerId) { fingers_.erase({touchId, fingerId}); }

void Window::CancelFingers() {
    for (auto& [key, slot] : fingers_)
        Push(PlatformEvent::FingerCancel(slot));
    fingers_.clear();
}

void Window::OpenController(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // SDL reports the controllers present at start-up as added, after they were opened here.
    if (controllers_.count(id)) return;
    if (SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex)) {
        controllers_[id] = controller;
        Log::Info(std::string("Controller connected: ") + SDL_GameControllerName(controller) +
                  (SDL_GameControllerHasRumble(controller) ? " (rumble)" : ""));
    }
}

void Window::CloseController(int32_t instanceId) {
    auto it = controllers_.find(instanceId);
    if (it == controllers_.end()) return;
    SDL_GameControllerClose(it->second);
    controllers_.erase(it);
}

void Window::Handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        if (Context* context = Context::TryCurrent()) context->Quit();
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            if (Context* context = Context::TryCurrent()) context->Quit();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: UpdateSize(); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Fingers lifted while the window was away never report it; end them now so no touch
            // stays held for ever.
            CancelFingers();
            break;
        default: break;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // Some systems make mouse events out of touches themselves; the finger events stand.
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        int button = EngineButton(e.button.button);
        if (button < 0) break;
        if (e.type == SDL_MOUSEBUTTONDOWN && PressTaken()) break;
        glm::vec2 p = ToPixels(float(e.button.x), float(e.button.y));
        Push(e.type == SDL_MOUSEBUTTONDOWN ? PlatformEvent::MouseDown(button, p)
                                           : PlatformEvent::MouseUp(button, p));
        break;
    }
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        Push(PlatformEvent::MouseMove(ToPixels(float(e.motion.x), float(e.motion.y))));
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
        // Finger positions are fractions of the window.
        glm::vec2 p{e.tfinger.x * float(pixelWidth_), (1.f - e.tfinger.y) * float(pixelHeight_)};
        if (e.type == SDL_FINGERDOWN && PressTaken()) break;
        int slot = FingerSlot(e.tfinger.touchId, e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
        if (slot < 0) break;
        if (e.type == SDL_FINGERDOWN) {
            Push(PlatformEvent::FingerDown(slot, p));
        } else if (e.type == SDL_FINGERMOTION) {
            Push(PlatformEvent::FingerMotion(slot, p));
        } else {
            Push(PlatformEvent::FingerUp(slot, p));
            ReleaseFinger(e.tfinger.touchId, e.tfinger.fingerId);
        }
        break;
    }
    case SDL_KEYDOWN: HandleKey(e); break;
    case SDL_CONTROLLERDEVICEADDED: OpenController(e.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: CloseController(e.cdevice.which); break;
    default: break;
    }
}

} // namespace Engine
