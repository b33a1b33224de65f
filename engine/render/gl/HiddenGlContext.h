#pragma once
#include <memory>
#include <string>

struct SDL_Window;

namespace Engine {

// A GL 3.3 core context on a hidden window, for drawing without showing anything: screenshot
// tools and renderer tests. SDL's offscreen driver needs no display at all; the X11 driver is
// the fallback under a virtual display (xvfb-run).
class HiddenGlContext {
public:
    // Null, with `why` saying what each driver answered, when no driver gives a 3.3 context.
    static std::unique_ptr<HiddenGlContext> Create(int widthPx, int heightPx, std::string* why = nullptr);
    ~HiddenGlContext();
    HiddenGlContext(const HiddenGlContext&) = delete;
    HiddenGlContext& operator=(const HiddenGlContext&) = delete;

    // The SDL video driver that gave the context ("offscreen", "x11").
    const std::string& videoDriver() const { return driver_; }
    // The GL implementation, as GL_RENDERER names it.
    const std::string& glRenderer() const { return renderer_; }

private:
    HiddenGlContext() = default;

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    std::string driver_;
    std::string renderer_;
};

} // namespace Engine
