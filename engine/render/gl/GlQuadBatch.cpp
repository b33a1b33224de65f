#include "engine/render/gl/GlQuadBatch.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

namespace Engine {

GlQuadBatch::~GlQuadBatch() {
    for (Stream& s : streams_) {
        glDeleteBuffers(1, &s.vbo);
        glDeleteVertexArrays(1, &s.vao);
    }
}

void GlQuadBatch::Initialize(GlState& state) {
    state_ = &state;
    // Room for the draws a frame usually makes, so a steady frame makes no GL objects.
    streams_.reserve(16);
    vertices_.reserve(1024);
}

GlQuadBatch::Stream& GlQuadBatch::NextStream() {
    if (nextStream_ == streams_.size()) {
        Stream& s = streams_.emplace_back();
        glGenVertexArrays(1, &s.vao);
        glGenBuffers(1, &s.vbo);
        state_->BindVertexArray(s.vao);
        state_->BindArrayBuffer(s.vbo);
        const auto stride = static_cast<GLsizei>(sizeof(Vertex));
        const auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, uv)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, color)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, slot)));
    }
    return streams_[nextStream_++];
}

void GlQuadBatch::SetTextureSlots(int slots, std::function<void(int used)> useProgram) {
    Flush();
    slots_ = std::clamp(slots, 1, kTextureSlots);
    useProgram_ = std::move(useProgram);
}

void GlQuadBatch::SetTexture(GLuint texture) {
    for (int i = 0; i < slotsUsed_; ++i)
        if (textures_[static_cast<size_t>(i)] == texture) {
            slot_ = static_cast<float>(i);
            return;
        }
    if (slotsUsed_ == slots_) Flush();
    textures_[static_cast<size_t>(slotsUsed_)] = texture;
    slot_ = static_cast<float>(slotsUsed_++);
}

void GlQuadBatch::AddQuad(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d) {
    AddTriangle(a, b, c);
    AddTriangle(a, c, d);
}

void GlQuadBatch::AddTriangle(const Vertex& a, const Vertex& b, const Vertex& c) {
    for (const Vertex* v : {&a, &b, &c}) {
        vertices_.push_back(*v);
        vertices_.back().slot = slot_;
    }
}

void GlQuadBatch::Flush() {
    if (vertices_.empty()) {
        // The textures stay in their slots for what is added next.
        return;
    }
    if (useProgram_) useProgram_(std::max(slotsUsed_, 1));
    Stream& s = NextStream();
    state_->BindVertexArray(s.vao);
    const size_t bytes = vertices_.size() * sizeof(Vertex);
    // Each stream only grows, so a steady frame re-specifies nothing and streams only what changed.
    const bool grown = bytes > s.capacity;
    if (grown || s.held.size() != vertices_.size() ||
        std::memcmp(s.held.data(), vertices_.data(), bytes) != 0) {
        state_->BindArrayBuffer(s.vbo);
        if (grown) {
            s.capacity = bytes * 2;
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.capacity), nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices_.data());
        s.held.assign(vertices_.begin(), vertices_.end());
    }
    // Triangles added with no texture set since the last draw sample slot 0, the texture set last.
    for (int i = std::max(slotsUsed_, 1) - 1; i >= 0; --i)
        state_->BindTexture(i, textures_[static_cast<size_t>(i)]);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
    ++draws_;
    vertices_.clear();
    // Triangles added before the next SetTexture sample slot 0: the texture last set goes there.
    textures_[0] = textures_[static_cast<size_t>(slot_)];
    slotsUsed_ = 0;
    slot_ = 0;
}

} // namespace Engine
