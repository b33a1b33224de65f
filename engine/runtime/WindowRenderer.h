#pragma once
#include <memory>
#include <string>

#include "engine/render/ScreenDrawList.h"

namespace Engine {

class GlRenderer;
class Runtime;
class Window;

// Where the window meets the OpenGL renderer: the one place that knows which renderer draws into
// the window's context, how it joins the frame loop and how its pictures are read back. It owns
// the renderer, whose GL objects belong to the window's context: it must go before the window,
// and after the runtime whose render system draws with it.
class WindowRenderer {
public:
    // Null with `error` set when the renderer cannot start in the window's (current) context.
    static std::unique_ptr<WindowRenderer> Create(const Window& window, std::string& error);
    ~WindowRenderer();
    WindowRenderer(const WindowRenderer&) = delete;
    WindowRenderer& operator=(const WindowRenderer&) = delete;

    // Adds the render system that draws with this renderer to the runtime's frame loop: each
    // frame the world, then what `screen` puts in the frame's screen list (the UI) over it. The
    // caller composes the two, so this layer needs to know nothing of the UI.
    void Attach(Runtime& runtime, ScreenDrawList::Builder screen);
    // Writes the frame the back buffer holds (drawn, not yet swapped) to `path` as PNG, at the
    // window's size in pixels. False with `error` set when it cannot be written.
    bool WriteScreenshot(const std::string& path, std::string& error) const;

private:
    explicit WindowRenderer(const Window& window);

    const Window& window_;
    std::unique_ptr<GlRenderer> renderer_;
};

} // namespace Engine
