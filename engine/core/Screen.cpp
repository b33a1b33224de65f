#include "engine/core/Screen.h"

#include "engine/core/Context.h"

namespace Engine {

int Screen::width() {
    const Context* c = Context::TryCurrent();
    return c ? c->screenWidth() : kDefaultWidth;
}
int Screen::height() {
    const Context* c = Context::TryCurrent();
    return c ? c->screenHeight() : kDefaultHeight;
}
float Screen::dpi() {
    const Context* c = Context::TryCurrent();
    return c ? c->screenDpi() : kDefaultDpi;
}

// A minimised window reports a zero size; one pixel keeps aspect ratios and divisions finite.
void Screen::SetSize(int width, int height) { Context::Current().SetScreenSize(width, height); }

void Screen::SetDpi(float dpi) { Context::Current().SetScreenDpi(dpi > 0 ? dpi : kDefaultDpi); }

} // namespace Engine
