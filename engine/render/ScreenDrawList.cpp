/*
 * Records a frame's overlay as an ordered command list over two shared stores: triangle commands
 * name a span of one vertex array, and text commands name a slot in a pool of reused runs.
 * Consecutive triangles with the same texture merge into one command.
 */
#include "engine/render/ScreenDrawList.h"

namespace Engine {

ScreenDrawList::Command& ScreenDrawList::TrianglesWith(Texture2D* texture) {
    // Only the last command may grow. Text in between starts a new one even for the same texture,
    // or the new triangles would be drawn under that text.
    if (commands_.empty() || commands_.back().kind != Command::Kind::Triangles ||
        commands_.back().texture != texture)
        commands_.push_back({Command::Kind::Triangles, texture, vertices_.size(), 0, 0});
    return commands_.back();
}

void ScreenDrawList::AddQuad(Texture2D* texture, const Vertex& a, const Vertex& b, const Vertex& c,
                             const Vertex& d) {
    // Must run before the insert, because a new command takes the current vertex count as its
    // firstVertex.
    TrianglesWith(texture).vertexCount += 6;
    vertices_.insert(vertices_.end(), {a, b, c, a, c, d});
}

void ScreenDrawList::AddTriangle(Texture2D* texture, const Vertex& a, const Vertex& b, const Vertex& c) {
    TrianglesWith(texture).vertexCount += 3;
    vertices_.insert(vertices_.end(), {a, b, c});
}

void ScreenDrawList::AddText(const TextRun& run) {
    AddText(run.font, run.text, run.rect, run.pixelSize, run.alignment, run.color, run.wrap);
}

void ScreenDrawList::AddText(std::string_view font, std::string_view text, const Rect& rect, float pixelSize,
                             TextAnchor alignment, const glm::vec4& color, bool wrap) {
    commands_.push_back({Command::Kind::Text, nullptr, 0, 0, textCount_});
    if (textCount_ == texts_.size()) texts_.emplace_back();
    TextRun& run = texts_[textCount_++];
    run.font.assign(font);
    run.text.assign(text);
    run.rect = rect;
    run.pixelSize = pixelSize;
    run.alignment = alignment;
    run.color = color;
    run.wrap = wrap;
}

void ScreenDrawList::Clear() {
    commands_.clear();
    vertices_.clear();
    textCount_ = 0;
}

} // namespace Engine
