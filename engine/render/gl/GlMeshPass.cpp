#include "engine/render/gl/GlMeshPass.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/gl/GlWaterPass.h"
#include "engine/scene/Transform.h"

namespace Engine {
namespace {

// Every lit mesh is drawn instanced: what differs between the coins of a lane (their place, their
// colour, a held one's glow) comes per instance, so one draw serves every copy of a mesh.
constexpr const char* kLitVertex = R"(
in vec3 aPosition;
in vec3 aNormal;
in vec2 aUv;
in vec4 aModel0;
in vec4 aModel1;
in vec4 aModel2;
in vec4 aModel3;
in vec3 aNormalMatrix0;
in vec3 aNormalMatrix1;
in vec3 aNormalMatrix2;
in vec4 aColor;
in vec4 aRim;
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec2 vUv;
out vec3 vWorld;
flat out vec4 vColor;
flat out vec4 vRim;
void main() {
    vNormal = mat3(aNormalMatrix0, aNormalMatrix1, aNormalMatrix2) * aNormal;
    vUv = aUv;
    vColor = aColor;
    vRim = aRim;
    vec4 world = mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    gl_Position = uViewProjection * world;
}
)";

constexpr const char* kLitFragment = R"(
in vec3 vNormal;
in vec2 vUv;
in vec3 vWorld;
flat in vec4 vColor;
// A glow towards the silhouette: rgb its colour, a the exponent that narrows it; 0 for none.
flat in vec4 vRim;
uniform sampler2D uTexture;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uEye;
out vec4 fragColor;
void main() {
    vec4 base = vColor * texture(uTexture, vUv);
    vec3 normal = normalize(vNormal);
    float diffuse = max(dot(normal, uToLight), 0.0);
    vec3 lit = base.rgb * min(uAmbient + uLightColor * diffuse, vec3(1.0));
    if (vRim.a > 0.0) {
        float facing = max(dot(normal, normalize(uEye - vWorld)), 0.0);
        lit += vRim.rgb * pow(1.0 - facing, vRim.a);
    }
    fragColor = vec4(min(lit, vec3(1.0)), base.a);
}
)";

// The lit shader's attributes: the mesh's, then the instance's from kFirstInstanceAttribute on.
const std::vector<const char*> kLitAttributes = {"aPosition",      "aNormal",        "aUv",
                                                 "aModel0",        "aModel1",        "aModel2",
                                                 "aModel3",        "aNormalMatrix0", "aNormalMatrix1",
                                                 "aNormalMatrix2", "aColor",         "aRim"};
constexpr GLuint kFirstInstanceAttribute = 3;
// The most vertices a batch may have in all for its copies to be placed on the CPU and merged.
constexpr size_t kMostMergedVertices = 4096;

// The outline is the mesh grown on screen by a fixed number of pixels, whatever its distance:
// each vertex moves away from the mesh's centre as the screen sees that direction. Growing from
// the centre rather than along the normals keeps a cube's hull closed at its corners.
constexpr const char* kOutlineVertex = R"(
in vec3 aPosition;
in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform vec2 uViewport;
uniform float uPixels;
void main() {
    vec4 clip = uViewProjection * uModel * vec4(aPosition, 1.0);
    vec3 outward = dot(aPosition, aPosition) > 1e-8 ? aPosition : aNormal;
    vec2 onScreen = (uViewProjection * vec4(mat3(uModel) * outward, 0.0)).xy * uViewport;
    float length2 = dot(onScreen, onScreen);
    if (length2 > 1e-12) clip.xy += onScreen * inversesqrt(length2) * uPixels * 2.0 / uViewport * clip.w;
    gl_Position = clip;
}
)";

constexpr const char* kOutlineFragment = R"(
uniform vec4 uColor;
out vec4 fragColor;
void main() {
    fragColor = uColor;
}
)";

const std::string kOutlineColor = "_OutlineColor";
const std::string kOutlineWidth = "_OutlineWidth";
const std::string kHighlightColorPower = "_HighlightColorPower";
// "_OutlineWidth" counts pixels of the UI's 1920-pixel-tall reference screen, so an outline keeps
// its share of the screen at every window size.
constexpr float kOutlineReferenceHeight = 1920.f;

glm::vec4 MaterialColor(const Material* m) { return m ? m->color() : glm::vec4(1); }

float ViewDepth(const glm::mat4& view, const glm::vec3& world) { return -(view * glm::vec4(world, 1)).z; }

// A point placed by `m` and a direction turned by `n`, summed as the matrix products are, spelt out
// so that the merge's thousands of vertices a frame cost no call per vector operation where the
// compiler builds for size (the browser's build).
glm::vec3 Place(const glm::mat4& m, const glm::vec3& p) {
    const auto row = [&](int r) { return (m[0][r] * p.x + m[1][r] * p.y) + (m[2][r] * p.z + m[3][r]); };
    return {row(0), row(1), row(2)};
}

glm::vec3 Turn(const glm::mat3& n, const glm::vec3& d) {
    const auto row = [&](int r) { return n[0][r] * d.x + n[1][r] * d.y + n[2][r] * d.z; };
    return {row(0), row(1), row(2)};
}

// Whether a buffer holding `held` holds `data` already, byte for byte.
template <typename T> bool Holds(const std::vector<T>& held, const std::vector<T>& data) {
    return held.size() == data.size() && std::memcmp(held.data(), data.data(), data.size() * sizeof(T)) == 0;
}

} // namespace

GlMeshPass::~GlMeshPass() {
    if (instanceBuffer_) glDeleteBuffers(1, &instanceBuffer_);
    if (mergedVao_) glDeleteVertexArrays(1, &mergedVao_);
    if (mergedVbo_) glDeleteBuffers(1, &mergedVbo_);
    if (mergedEbo_) glDeleteBuffers(1, &mergedEbo_);
    if (identityBuffer_) glDeleteBuffers(1, &identityBuffer_);
}

bool GlMeshPass::Initialize(GlState& state, GlResources& resources, const std::string& header,
                            std::string& error) {
    state_ = &state;
    resources_ = &resources;
    if (!lit_.Build(header, kLitVertex, kLitFragment, kLitAttributes, error)) return false;
    if (!outline_.Build(header, kOutlineVertex, kOutlineFragment, {"aPosition", "aNormal"}, error))
        return false;
    // Storage from the start, grown when a frame has more instances.
    glGenBuffers(1, &instanceBuffer_);
    state_->BindArrayBuffer(instanceBuffer_);
    instanceCapacity_ = 64 * sizeof(Instance);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr, GL_STREAM_DRAW);
    // The merged geometry feeds the lit shader per vertex what instances feed it per copy; its
    // model and normal matrix come from one identity instance, which a draw that is not
    // instanced reads as instance 0.
    glGenVertexArrays(1, &mergedVao_);
    glGenBuffers(1, &mergedVbo_);
    glGenBuffers(1, &mergedEbo_);
    state_->BindVertexArray(mergedVao_);
    state_->BindArrayBuffer(mergedVbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mergedEbo_);
    {
        const auto stride = static_cast<GLsizei>(sizeof(MergedVertex));
        const auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
        const std::array<std::tuple<GLuint, GLint, size_t>, 5> layout = {
            std::tuple{0u, 3, offsetof(MergedVertex, position)},
            std::tuple{1u, 3, offsetof(MergedVertex, normal)}, std::tuple{2u, 2, offsetof(MergedVertex, uv)},
            std::tuple{kFirstInstanceAttribute + 7, 4, offsetof(MergedVertex, color)},
            std::tuple{kFirstInstanceAttribute + 8, 4, offsetof(MergedVertex, rim)}};
        for (const auto& [location, size, offset] : layout) {
            glEnableVertexAttribArray(location);
            glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, stride, at(offset));
        }
    }
    {
        const Instance identity{glm::mat4(1),
                                {glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1)},
                                glm::vec4(1),
                                glm::vec4(0)};
        glGenBuffers(1, &identityBuffer_);
        state_->BindArrayBuffer(identityBuffer_);
        glBufferData(GL_ARRAY_BUFFER, sizeof identity, &identity, GL_STATIC_DRAW);
        const auto stride = static_cast<GLsizei>(sizeof(Instance));
        const auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
        GLuint location = kFirstInstanceAttribute;
        for (size_t column = 0; column < 4; ++column, ++location) {
            glEnableVertexAttribArray(location);
            glVertexAttribDivisor(location, 1);
            glVertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, stride,
                                  at(offsetof(Instance, model) + column * sizeof(glm::vec4)));
        }
        for (size_t column = 0; column < 3; ++column, ++location) {
            glEnableVertexAttribArray(location);
            glVertexAttribDivisor(location, 1);
            glVertexAttribPointer(location, 3, GL_FLOAT, GL_FALSE, stride,
                                  at(offsetof(Instance, normalMatrix) + column * sizeof(glm::vec3)));
        }
    }
    litUniforms_ = {lit_.Uniform("uViewProjection"), lit_.Uniform("uToLight"), lit_.Uniform("uLightColor"),
                    lit_.Uniform("uAmbient"), lit_.Uniform("uEye")};
    outlineUniforms_ = {outline_.Uniform("uModel"), outline_.Uniform("uViewProjection"),
                        outline_.Uniform("uViewport"), outline_.Uniform("uPixels"),
                        outline_.Uniform("uColor")};
    lit_.Use(state);
    glUniform1i(lit_.Uniform("uTexture"), 0);
    return true;
}

void GlMeshPass::Prepare(const Camera& camera, const std::vector<MeshRenderer*>& renderers,
                         std::vector<MeshRenderer*>& water) {
    opaque_.clear();
    transparent_.clear();
    water.clear();
    draws_ = 0;
    const glm::mat4 view = camera.ViewMatrix();
    uint32_t sceneIndex = 0;
    for (MeshRenderer* r : renderers) {
        const Mesh* mesh = r->sharedMesh();
        if (!mesh) continue;
        const Material* material = r->sharedMaterial();
        if (GlWaterPass::IsWater(material)) {
            water.push_back(r);
            continue;
        }
        GlResources::MeshBuffers& buffers = resources_->Buffers(*mesh);
        if (buffers.indexCount == 0) continue;
        const glm::mat4& model = r->transform().localToWorldMatrix();
        const glm::mat3 linear(model);
        const glm::vec4 color = MaterialColor(material);
        const bool outlined = material && material->GetFloat(kOutlineWidth) > 0.f;
        MeshItem item{&buffers,
                      resources_->TextureFor(material ? material->mainTexture() : nullptr),
                      // A mirroring scale turns the winding around; the front face follows it so
                      // culling still removes the back.
                      glm::determinant(linear) < 0,
                      outlined ? material : nullptr,
                      sceneIndex++,
                      color.a < 1.f ? ViewDepth(view, r->transform().position()) : 0.f,
                      {model, {}, color, glm::vec4(0)}};
        const glm::mat3 normalMatrix = glm::transpose(glm::inverse(linear));
        for (int column = 0; column < 3; ++column)
            item.instance.normalMatrix[column] = normalMatrix[column];
        if (outlined)
            item.instance.rim = glm::vec4(glm::vec3(material->GetColor(kOutlineColor)),
                                          std::max(material->GetFloat(kHighlightColorPower), 0.f));
        (color.a < 1.f ? transparent_ : opaque_).push_back(item);
    }
    // The depth test decides what covers what among opaque meshes, so they can go in the order
    // that binds least: by texture, then mesh, then winding. An outlined one draws alone, after the
    // rest, as its outline is a pass of its own. Scene order settles what is left, so meshes that
    // tie in depth come out as the scenes list them.
    std::sort(opaque_.begin(), opaque_.end(), [](const MeshItem& a, const MeshItem& b) {
        return std::tuple(a.outline != nullptr, a.texture, a.buffers->order, a.mirrored, a.sceneIndex) <
               std::tuple(b.outline != nullptr, b.texture, b.buffers->order, b.mirrored, b.sceneIndex);
    });
    // See-through meshes blend over what is behind them, so they go last and farthest first.
    std::sort(transparent_.begin(), transparent_.end(), [](const MeshItem& a, const MeshItem& b) {
        return a.depth != b.depth ? a.depth > b.depth : a.sceneIndex < b.sceneIndex;
    });
    batches_.clear();
    instances_.clear();
    AppendBatches(opaque_);
    opaqueBatches_ = batches_.size();
    AppendBatches(transparent_);
    UploadInstances();
    MergeSmallBatches(opaqueBatches_);
}

void GlMeshPass::DrawOpaque(const Camera& camera, const glm::mat4& viewProjection, glm::ivec2 viewportPx,
                            const glm::vec3& lightDirection, const glm::vec3& lightColor,
                            const glm::vec3& ambientColor) {
    // Every pass sets the state it draws with, and leaves it for the next to change as it needs.
    lit_.Use(*state_);
    lit_.Set(litUniforms_.viewProjection, viewProjection);
    lit_.Set(litUniforms_.toLight, -glm::normalize(lightDirection));
    lit_.Set(litUniforms_.lightColor, lightColor);
    lit_.Set(litUniforms_.ambient, ambientColor);
    lit_.Set(litUniforms_.eye, camera.transform().position());
    viewProjection_ = viewProjection;
    viewportPx_ = viewportPx;
    state_->Enable(GL_DEPTH_TEST, true);
    state_->DepthFunc(GL_LEQUAL);
    state_->Enable(GL_CULL_FACE, true);
    state_->CullFace(GL_BACK);
    state_->Enable(GL_BLEND, true);
    state_->BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    state_->DepthMask(true);
    DrawMerged();
    for (size_t i = 0; i < opaqueBatches_; ++i)
        if (!batches_[i].merged) DrawMeshBatch(batches_[i]);
}

void GlMeshPass::DrawTransparent() {
    if (batches_.size() == opaqueBatches_) return;
    state_->Enable(GL_DEPTH_TEST, true);
    state_->DepthMask(false);
    state_->Enable(GL_CULL_FACE, true);
    for (size_t i = opaqueBatches_; i < batches_.size(); ++i)
        DrawMeshBatch(batches_[i]);
}

void GlMeshPass::AppendBatches(const std::vector<MeshItem>& items) {
    const size_t first = batches_.size();
    for (const MeshItem& item : items) {
        MeshBatch* last = batches_.size() > first ? &batches_.back() : nullptr;
        if (last && !last->outline && !item.outline && last->buffers == item.buffers &&
            last->texture == item.texture && last->mirrored == item.mirrored)
            ++last->instanceCount;
        else
            batches_.push_back(
                {item.buffers, item.texture, item.mirrored, item.outline, instances_.size(), 1});
        instances_.push_back(item.instance);
    }
}

void GlMeshPass::UploadInstances() {
    if (instances_.empty()) return;
    const size_t bytes = instances_.size() * sizeof(Instance);
    const bool grown = bytes > instanceCapacity_;
    if (!grown && Holds(heldInstances_, instances_)) return;
    state_->BindArrayBuffer(instanceBuffer_);
    // The buffer only grows, so a steady frame re-specifies nothing and just streams its data.
    if (grown) {
        instanceCapacity_ = bytes * 2;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances_.data());
    heldInstances_ = instances_;
}

void GlMeshPass::MergeSmallBatches(size_t opaqueBatches) {
    mergedSources_.clear();
    mergedInstances_.clear();
    for (size_t b = 0; b < opaqueBatches; ++b) {
        MeshBatch& batch = batches_[b];
        const Mesh* mesh = batch.buffers->owner.Get();
        if (batch.outline || !mesh || batch.instanceCount * mesh->vertices.size() > kMostMergedVertices)
            continue;
        batch.merged = true;
        mergedSources_.push_back({batch.buffers->order, batch.texture, batch.mirrored, batch.instanceCount});
        const auto first = instances_.begin() + static_cast<std::ptrdiff_t>(batch.firstInstance);
        mergedInstances_.insert(mergedInstances_.end(), first,
                                first + static_cast<std::ptrdiff_t>(batch.instanceCount));
    }
    // Placing every vertex in the world is most of the pass's own work, and a level's props
    // mostly rest: the same copies of the same meshes as the frame before are merged already.
    if (!mergedSources_.empty() && mergedSources_ == heldMergedSources_ &&
        Holds(heldMergedInstances_, mergedInstances_))
        return;
    std::swap(mergedSources_, heldMergedSources_);
    std::swap(mergedInstances_, heldMergedInstances_);
    mergedVertices_.clear();
    mergedIndices_.clear();
    mergedRuns_.clear();
    for (size_t b = 0; b < opaqueBatches; ++b) {
        MeshBatch& batch = batches_[b];
        if (!batch.merged) continue;
        const Mesh* mesh = batch.buffers->owner.Get();
        // Opaque batches are sorted by texture, so one texture's merged batches are neighbours.
        if (mergedRuns_.empty() || mergedRuns_.back().texture != batch.texture)
            mergedRuns_.push_back({batch.texture, mergedIndices_.size(), 0});
        for (size_t k = 0; k < batch.instanceCount; ++k) {
            const Instance& instance = instances_[batch.firstInstance + k];
            const glm::mat3 normalMatrix(instance.normalMatrix[0], instance.normalMatrix[1],
                                         instance.normalMatrix[2]);
            const auto base = static_cast<uint32_t>(mergedVertices_.size());
            for (size_t i = 0; i < mesh->vertices.size(); ++i)
                mergedVertices_.push_back(
                    {Place(instance.model, mesh->vertices[i]),
                     Turn(normalMatrix, i < mesh->normals.size() ? mesh->normals[i] : glm::vec3(0)),
                     i < mesh->uv.size() ? mesh->uv[i] : glm::vec2(0), instance.color, instance.rim});
            // A mirrored copy's triangles are turned around, so every merged triangle faces front
            // with the same winding.
            const size_t flip = batch.mirrored ? 1 : 0;
            for (size_t t = 0; t + 2 < mesh->triangles.size(); t += 3) {
                mergedIndices_.push_back(base + mesh->triangles[t]);
                mergedIndices_.push_back(base + mesh->triangles[t + 1 + flip]);
                mergedIndices_.push_back(base + mesh->triangles[t + 2 - flip]);
            }
        }
        mergedRuns_.back().indexCount = mergedIndices_.size() - mergedRuns_.back().firstIndex;
    }
    if (mergedRuns_.empty()) return;
    state_->BindArrayBuffer(mergedVbo_);
    const size_t vertexBytes = mergedVertices_.size() * sizeof(MergedVertex);
    if (vertexBytes > mergedVertexCapacity_) {
        mergedVertexCapacity_ = vertexBytes * 2;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mergedVertexCapacity_), nullptr,
                     GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertexBytes), mergedVertices_.data());
    // The index buffer is the vertex array's.
    state_->BindVertexArray(mergedVao_);
    const size_t indexBytes = mergedIndices_.size() * sizeof(uint32_t);
    if (indexBytes > mergedIndexCapacity_) {
        mergedIndexCapacity_ = indexBytes * 2;
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mergedIndexCapacity_), nullptr,
                     GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(indexBytes), mergedIndices_.data());
}

void GlMeshPass::DrawMerged() {
    if (mergedRuns_.empty()) return;
    lit_.Use(*state_);
    state_->FrontFace(GL_CCW);
    state_->BindVertexArray(mergedVao_);
    for (const MergedRun& run : mergedRuns_) {
        state_->BindTexture(0, run.texture);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(run.firstIndex * sizeof(uint32_t)));
        ++draws_;
    }
}

void GlMeshPass::PointInstancesAt(GlResources::MeshBuffers& buffers, size_t first) {
    // A vertex array the pass has not drawn yet has its per-instance attributes still off.
    const bool fresh = buffers.instancesAt == GlResources::kNotPointed;
    buffers.instancesAt = first;
    state_->BindArrayBuffer(instanceBuffer_);
    const auto stride = static_cast<GLsizei>(sizeof(Instance));
    const size_t base = first * sizeof(Instance);
    GLuint location = kFirstInstanceAttribute;
    const auto point = [&](GLint size, size_t offset) {
        if (fresh) {
            glEnableVertexAttribArray(location);
            glVertexAttribDivisor(location, 1);
        }
        glVertexAttribPointer(location++, size, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(base + offset));
    };
    for (size_t column = 0; column < 4; ++column)
        point(4, offsetof(Instance, model) + column * sizeof(glm::vec4));
    for (size_t column = 0; column < 3; ++column)
        point(3, offsetof(Instance, normalMatrix) + column * sizeof(glm::vec3));
    point(4, offsetof(Instance, color));
    point(4, offsetof(Instance, rim));
}

void GlMeshPass::DrawMeshBatch(const MeshBatch& batch) {
    GlResources::MeshBuffers& buffers = *batch.buffers;
    state_->FrontFace(batch.mirrored ? GL_CW : GL_CCW);
    if (batch.outline) DrawOutline(buffers, *batch.outline, instances_[batch.firstInstance].model);
    lit_.Use(*state_);
    state_->BindVertexArray(buffers.vao);
    if (buffers.instancesAt != batch.firstInstance) PointInstancesAt(buffers, batch.firstInstance);
    state_->BindTexture(0, batch.texture);
    glDrawElementsInstanced(GL_TRIANGLES, buffers.indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(batch.instanceCount));
    ++draws_;
}

void GlMeshPass::DrawOutline(const GlResources::MeshBuffers& buffers, const Material& material,
                             const glm::mat4& model) {
    outline_.Use(*state_);
    outline_.Set(outlineUniforms_.model, model);
    outline_.Set(outlineUniforms_.viewProjection, viewProjection_);
    outline_.Set(outlineUniforms_.viewport, glm::vec2(viewportPx_));
    outline_.Set(outlineUniforms_.pixels, material.GetFloat(kOutlineWidth) *
                                              static_cast<float>(viewportPx_.y) / kOutlineReferenceHeight);
    outline_.Set(outlineUniforms_.color, material.GetColor(kOutlineColor));
    // Only the hull's far side is drawn, so the mesh drawn next covers all of it but the rim.
    state_->CullFace(GL_FRONT);
    state_->BindVertexArray(buffers.vao);
    glDrawElements(GL_TRIANGLES, buffers.indexCount, GL_UNSIGNED_INT, nullptr);
    ++draws_;
    state_->CullFace(GL_BACK);
}

} // namespace Engine
