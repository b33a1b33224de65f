#pragma once

namespace Engine {

// The size of the screen the game draws to, in pixels: the running engine's one screen, kept in its
// Context. Headless runs keep a portrait phone screen so layouts and touch positions mean the same
// as on a device; the window sets the real size.
class Screen {
public:
    static int width();
    static int height();
    static float dpi();
    static void SetSize(int width, int height);
    static void SetDpi(float dpi);

    static constexpr int kDefaultWidth = 1080;
    static constexpr int kDefaultHeight = 1920;
    // A 1080 x 1920 phone of about five inches, so thresholds given in inches behave as on one.
    static constexpr float kDefaultDpi = 420.f;
};

} // namespace Engine
