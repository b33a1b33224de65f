#include "engine/input/Screen.h"

#include <algorithm>

namespace Engine {
namespace {
struct ScreenState {
    int width = Screen::kDefaultWidth;
    int height = Screen::kDefaultHeight;
    float dpi = Screen::kDefaultDpi;
};
ScreenState& S() {
    static ScreenState s;
    return s;
}
} // namespace

int Screen::width() {
    return S().width;
}
int Screen::height() {
    return S().height;
}
float Screen::dpi() {
    return S().dpi;
}

// A minimised window reports a zero size; one pixel keeps aspect ratios and divisions finite.
void Screen::SetSize(int width, int height) {
    S().width = std::max(1, width);
    S().height = std::max(1, height);
}

void Screen::SetDpi(float dpi) {
    S().dpi = dpi > 0 ? dpi : kDefaultDpi;
}

} // namespace Engine
