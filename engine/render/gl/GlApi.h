#pragma once
// The GL functions and constants the renderer uses. On the desktop epoxy loads them from the
// driver; in the browser WebGL2 is GL ES 3.0 and emscripten links its functions directly, so the
// plain ES 3.0 header is all there is.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace Engine {

// Whether the current context is desktop GL rather than GL ES (WebGL2 counts as GL ES 3.0).
inline bool GlContextIsDesktop() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    return epoxy_is_desktop_gl() != 0;
#endif
}

// Whether the current context runs the renderer: desktop GL 3.3 or GL ES 3.0 and later. Some
// drivers hand back an older context than asked for rather than failing.
inline bool GlContextIsRecentEnough() {
#ifdef __EMSCRIPTEN__
    return true; // a WebGL2 context is ES 3.0 or it was not created
#else
    return epoxy_gl_version() >= (epoxy_is_desktop_gl() ? 33 : 30);
#endif
}

} // namespace Engine
