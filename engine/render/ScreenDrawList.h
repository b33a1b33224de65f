#pragma once
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/render/Rect.h"
#include "engine/render/TextAnchor.h"

namespace Engine {

class Texture2D;

// What is drawn over the world in one frame, in screen pixels with the origin at the bottom left:
// tinted, textured triangles and runs of text, each drawn over everything added before it. The
// layers above the renderer (the UI) fill it; the backend draws it as it stands, laying text out
// with its own fonts. Nothing is clipped: what is added is drawn where it is placed.
//
// Textures are borrowed for the frame the list is drawn in (the backend keeps its upload on them);
// a null texture draws the plain colour.
class ScreenDrawList {
public:
    // Fills a frame's list for a screen `widthPx` x `heightPx`: how a layer above the renderer
    // hands it what to draw over the world.
    using Builder = std::function<void(ScreenDrawList& out, int widthPx, int heightPx)>;

    struct Vertex {
        glm::vec2 position{0};
        glm::vec2 uv{0};
        glm::vec4 color{1};
    };

    // A block of text laid out inside `rect`: lines break at '\n', and also between words when
    // `wrap` is set and the rect has a width. A rect with no size places the text at a point.
    struct TextRun {
        std::string font;
        std::string text;
        Rect rect;
        float pixelSize = 0;
        TextAnchor alignment = TextAnchor::UpperLeft;
        glm::vec4 color{1};
        bool wrap = false;
    };

    // One step of the list: `vertexCount` vertices from `firstVertex` as triangles with one
    // texture, or the text run `textIndex`.
    struct Command {
        enum class Kind { Triangles, Text };
        Kind kind = Kind::Triangles;
        Texture2D* texture = nullptr;
        size_t firstVertex = 0;
        size_t vertexCount = 0;
        size_t textIndex = 0;
    };

    // Corners counter-clockwise from the lower left.
    void AddQuad(Texture2D* texture, const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d);
    void AddTriangle(Texture2D* texture, const Vertex& a, const Vertex& b, const Vertex& c);
    void AddText(const TextRun& run);
    // The same from its parts: the strings are copied into runs kept from frame to frame, so a
    // steady screen of labels allocates nothing.
    void AddText(std::string_view font, std::string_view text, const Rect& rect, float pixelSize,
                 TextAnchor alignment, const glm::vec4& color, bool wrap);
    // Empties the list and keeps its storage, the text runs' strings too, for the next frame.
    void Clear();

    bool empty() const { return commands_.empty(); }
    const std::vector<Command>& commands() const { return commands_; }
    const std::vector<Vertex>& vertices() const { return vertices_; }
    std::span<const TextRun> texts() const { return {texts_.data(), textCount_}; }

private:
    // The command the next triangles join: the last one when it draws with the same texture.
    Command& TrianglesWith(Texture2D* texture);

    std::vector<Command> commands_;
    std::vector<Vertex> vertices_;
    // Runs past textCount_ are left from earlier frames, their strings' storage ready for reuse.
    std::vector<TextRun> texts_;
    size_t textCount_ = 0;
};

} // namespace Engine
