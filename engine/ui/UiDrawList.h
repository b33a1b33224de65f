#pragma once

namespace Engine {

class ScreenDrawList;

// Turns the UI into what the renderer draws over the world: every canvas graphic in draw order
// (images as tinted, textured quads, labels as text runs), then this frame's debug labels on top.
class UiDrawList {
public:
    // Appends to `out` for a screen `widthPx` x `heightPx`; fits ScreenDrawList::Builder.
    static void Build(ScreenDrawList& out, int widthPx, int heightPx);
};

} // namespace Engine
