/*
 * Formats the smoothed frame time, given in seconds, as milliseconds with the rate beside it, and
 * draws that text as a dark blue overlay label sized from the screen height.
 */
#include "game/presentation/FrameTimeLabel.h"

#include <cstdio>

#include <glm/vec4.hpp>

#include "engine/core/Screen.h"
#include "engine/render/Rect.h"
#include "engine/ui/DebugOverlay.h"

std::string FrameTimeText(float smoothedDeltaTime, float fps) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f ms (%.0f fps)", static_cast<double>(smoothedDeltaTime * 1000.f),
                  static_cast<double>(fps));
    return text;
}

void DrawFrameTimeLabel(float smoothedDeltaTime, float fps) {
    const int width = Engine::Screen::width(), height = Engine::Screen::height();
    // Placed as the readout was laid out, from the top-left corner; the overlay counts from the
    // bottom left.
    const int labelHeight = height * 2 / 100;
    // At a height of 1080 the label is 21 high (2160 / 100, rounded down) and y is 1080 - 200 - 21
    // = 859, so its top edge sits 200 below the screen's top.
    const Engine::Rect rect{{100.f, static_cast<float>(height - 200 - labelHeight)},
                            {static_cast<float>(width), static_cast<float>(labelHeight)}};
    Engine::DebugOverlay::Label(rect, FrameTimeText(smoothedDeltaTime, fps), glm::vec4(0, 0, 0.5f, 1),
                                static_cast<float>(labelHeight));
}
