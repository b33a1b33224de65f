#include "engine/render/ScreenDrawList.h"

#include <utility>

namespace Engine {

ScreenDrawList::Command& ScreenDrawList::TrianglesWith(Texture2D* texture) {
    if (commands_.empty() || commands_.back().kind != Command::Kind::Triangles ||
        commands_.back().texture != texture)
        commands_.push_back({Command::Kind::Triangles, texture, vertices_.size(), 0, 0});
    return commands_.back();
}

void ScreenDrawList::AddQuad(Texture2D* texture, const Vertex& a, const Vertex& b, const Vertex& c,
                             const Vertex& d) {
    TrianglesWith(texture).vertexCount += 6;
    vertices_.insert(vertices_.end(), {a, b, c, a, c, d});
}

void ScreenDrawList::AddTriangle(Texture2D* texture, const Vertex& a, const Vertex& b, const Vertex& c) {
    TrianglesWith(texture).vertexCount += 3;
    vertices_.insert(vertices_.end(), {a, b, c});
}

void ScreenDrawList::AddText(TextRun run) {
    commands_.push_back({Command::Kind::Text, nullptr, 0, 0, texts_.size()});
    texts_.push_back(std::move(run));
}

void ScreenDrawList::Clear() {
    commands_.clear();
    vertices_.clear();
    texts_.clear();
}

} // namespace Engine
