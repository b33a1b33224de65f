#pragma once
#include <string>

// The frame-time readout the debug aids share: "16.7 ms (60 fps)", drawn near the top left.
std::string FrameTimeText(float smoothedDeltaTime, float fps);
// Draws it for this frame in the debug overlay.
void DrawFrameTimeLabel(float smoothedDeltaTime, float fps);
