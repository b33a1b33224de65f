/*
 * Tries SDL video drivers one after another until one gives a current GL 3.3 context on a window
 * that is never shown, and returns it as an object that owns window, context and video layer. A
 * failed attempt takes down what it had set up before the next begins, and adds its reason to a
 * report for the caller.
 */
#include "engine/render/gl/HiddenGlContext.h"

#include <cstdlib>
#include <vector>

#include "engine/render/gl/GlApi.h"
#include <SDL.h>

namespace Engine {

std::unique_ptr<HiddenGlContext> HiddenGlContext::Create(int widthPx, int heightPx, std::string* why) {
    std::vector<std::string> drivers;
    // A driver chosen in the environment is tried first: whoever set it knows the machine.
    if (const char* chosen = std::getenv("SDL_VIDEODRIVER"); chosen && *chosen) drivers.emplace_back(chosen);
    // With "x11" in the environment the order is x11, offscreen; with nothing set it is offscreen,
    // x11. The test keeps the chosen driver from being tried twice.
    for (const char* d : {"offscreen", "x11"})
        if (drivers.empty() || drivers.front() != d) drivers.emplace_back(d);

    std::string report;
    for (const std::string& driver : drivers) {
        // Override priority is needed because SDL otherwise lets the environment variable win over
        // the hint, and the fallbacks could not be reached.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
        const int failed = SDL_InitSubSystem(SDL_INIT_VIDEO);
        // The choice only matters while the video layer starts; later starts read the environment again.
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        if (failed != 0) {
            report += driver + ": " + SDL_GetError() + "; ";
            continue;
        }
        // Attributes left by other code are cleared first, and the new ones must be in place
        // before the window is created, as SDL picks its pixel format then.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_Window* window = SDL_CreateWindow("hidden", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                              widthPx, heightPx, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
        if (context && SDL_GL_MakeCurrent(window, context) == 0 && GlContextIsRecentEnough()) {
            // The constructor is private, which rules out std::make_unique.
            auto result = std::unique_ptr<HiddenGlContext>(new HiddenGlContext());
            result->window_ = window;
            result->context_ = context;
            result->driver_ = driver;
            result->renderer_ = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
            return result;
        }
        report += driver + ": " + (context ? "GL below 3.3" : SDL_GetError()) + "; ";
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        // SDL counts subsystem starts. Without this the video layer would stay up, and the next
        // start would only raise the count instead of loading another driver.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    if (why) *why = report;
    return nullptr;
}

HiddenGlContext::~HiddenGlContext() {
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace Engine
