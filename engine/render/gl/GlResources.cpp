#include "engine/render/gl/GlResources.h"

#include <algorithm>
#include <vector>

namespace Engine {

GlResources::~GlResources() {
    for (auto& [mesh, b] : meshes_) {
        DeleteBuffers(b);
        // Primitive meshes outlive any one context; a later renderer must upload them afresh.
        if (Mesh* m = b.owner.Get()) m->gpuHandle = 0;
    }
    for (auto& [handle, texture] : textures_) {
        if (Texture2D* t = texture.Get(); t && t->gpuHandle == handle) t->gpuHandle = 0;
        glDeleteTextures(1, &handle);
    }
    if (whiteTexture_) glDeleteTextures(1, &whiteTexture_);
}

void GlResources::Initialize(GlState& state) {
    state_ = &state;
    const uint8_t white[4] = {255, 255, 255, 255};
    whiteTexture_ = MakeTexture(1, 1, white, false);
}

GlResources::MeshBuffers& GlResources::Buffers(const Mesh& mesh) {
    auto found = meshes_.find(&mesh);
    if (found != meshes_.end()) {
        if (found->second.owner.Get() == &mesh) return found->second;
        DeleteBuffers(found->second);
        meshes_.erase(found);
    }
    // Interleaved position, normal, uv; a mesh missing normals or uvs gets zeros for them.
    std::vector<float> data;
    data.reserve(mesh.vertices.size() * 8);
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const glm::vec3 n = i < mesh.normals.size() ? mesh.normals[i] : glm::vec3(0);
        const glm::vec2 uv = i < mesh.uv.size() ? mesh.uv[i] : glm::vec2(0);
        data.insert(data.end(),
                    {mesh.vertices[i].x, mesh.vertices[i].y, mesh.vertices[i].z, n.x, n.y, n.z, uv.x, uv.y});
    }
    MeshBuffers b;
    glGenVertexArrays(1, &b.vao);
    glGenBuffers(1, &b.vbo);
    glGenBuffers(1, &b.ebo);
    state_->BindVertexArray(b.vao);
    state_->BindArrayBuffer(b.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.triangles.size() * sizeof(uint32_t)),
                 mesh.triangles.data(), GL_STATIC_DRAW);
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    b.indexCount = static_cast<GLsizei>(mesh.triangles.size());
    b.order = meshUploads_++;
    const_cast<Mesh&>(mesh).gpuHandle = b.vao;
    b.owner = Ref<Mesh>(const_cast<Mesh*>(&mesh));
    return meshes_.emplace(&mesh, b).first->second;
}

void GlResources::DeleteBuffers(MeshBuffers& buffers) {
    glDeleteVertexArrays(1, &buffers.vao);
    glDeleteBuffers(1, &buffers.vbo);
    glDeleteBuffers(1, &buffers.ebo);
    if (state_) state_->Forget();
}

GLuint GlResources::TextureFor(Texture2D* texture) {
    if (!texture || texture->width() <= 0 || texture->height() <= 0) return whiteTexture_;
    // A handle is trusted only if this renderer made it for this very texture: one left by a
    // renderer of an earlier context would name nothing, or something else, here.
    if (texture->gpuHandle) {
        auto it = textures_.find(texture->gpuHandle);
        if (it != textures_.end() && it->second.Get() == texture) return texture->gpuHandle;
    }
    // Pixels are stored top row first; GL's t runs upwards, so rows go in reversed and a uv of
    // (0, 0) is the image's lower-left corner, as for meshes and sprite rects.
    const int w = texture->width(), h = texture->height();
    const auto row = static_cast<size_t>(w) * 4;
    std::vector<uint8_t> flipped(texture->pixels().size());
    for (int y = 0; y < h; ++y)
        std::copy_n(texture->pixels().data() + static_cast<size_t>(h - 1 - y) * row, row,
                    flipped.data() + static_cast<size_t>(y) * row);
    const GLuint handle = MakeTexture(w, h, flipped.data(), true);
    texture->gpuHandle = handle;
    textures_[handle] = Ref<Texture2D>(texture);
    return handle;
}

void GlResources::ReleaseDead() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second) {
            ++it;
            continue;
        }
        glDeleteTextures(1, &it->first);
        it = textures_.erase(it);
        state_->Forget();
    }
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.owner) {
            ++it;
            continue;
        }
        DeleteBuffers(it->second);
        it = meshes_.erase(it);
    }
}

GLuint GlResources::MakeTexture(int width, int height, const uint8_t* rgba, bool smooth) {
    GLuint handle = 0;
    glGenTextures(1, &handle);
    state_->BindTexture(0, handle);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    if (smooth) glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, smooth ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
    // Clamped, so a sprite's edge never picks up the opposite edge when filtered.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return handle;
}

} // namespace Engine
