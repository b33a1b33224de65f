/*
 * Collects vertices in one vector and streams them to a single vertex buffer when Flush draws.
 * SetTexture flushes on a change, so whatever program and uniforms are current at that moment
 * apply to the vertices gathered earlier; a caller has to flush before switching either.
 */
#include "engine/render/gl/GlQuadBatch.h"

#include <cstddef>

namespace Engine {

GlQuadBatch::~GlQuadBatch() {
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

void GlQuadBatch::Initialize() {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // These offsets are recorded in the vertex array together with the bound buffer, so Flush need
    // only bind the array to restore the layout.
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, color)));
    glBindVertexArray(0);
}

void GlQuadBatch::SetTexture(GLuint texture) {
    if (texture == texture_) return;
    // This must come before the assignment, as Flush binds texture_ for the waiting vertices.
    Flush();
    texture_ = texture;
}

void GlQuadBatch::AddQuad(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d) {
    // The quad splits along its a-c diagonal, and both triangles keep the corners' winding.
    vertices_.insert(vertices_.end(), {a, b, c, a, c, d});
}

void GlQuadBatch::AddTriangle(const Vertex& a, const Vertex& b, const Vertex& c) {
    vertices_.insert(vertices_.end(), {a, b, c});
}

void GlQuadBatch::Flush() {
    if (vertices_.empty()) return;
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const size_t bytes = vertices_.size() * sizeof(Vertex);
    // The buffer only grows, so a steady frame re-specifies nothing and just streams its data.
    if (bytes > capacity_) {
        // Needing 300 bytes with room for 200 reserves 600.
        capacity_ = bytes * 2;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices_.data());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
    ++draws_;
    glBindVertexArray(0);
    vertices_.clear();
}

} // namespace Engine
