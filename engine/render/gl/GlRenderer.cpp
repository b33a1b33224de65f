#include "engine/render/gl/GlRenderer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat3x3.hpp>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "engine/render/Camera.h"
#include "engine/render/GradientBackground.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace Engine {
namespace {

constexpr const char* kLitVertex = R"(
in vec3 aPosition;
in vec3 aNormal;
in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
out vec3 vNormal;
out vec2 vUv;
out vec3 vWorld;
void main() {
    vNormal = uNormalMatrix * aNormal;
    vUv = aUv;
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    gl_Position = uViewProjection * world;
}
)";

constexpr const char* kLitFragment = R"(
in vec3 vNormal;
in vec2 vUv;
in vec3 vWorld;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uEye;
// A glow towards the silhouette: rgb its colour, a the exponent that narrows it; 0 for none.
uniform vec4 uRim;
out vec4 fragColor;
void main() {
    vec4 base = uColor * texture(uTexture, vUv);
    vec3 normal = normalize(vNormal);
    float diffuse = max(dot(normal, uToLight), 0.0);
    vec3 lit = base.rgb * min(uAmbient + uLightColor * diffuse, vec3(1.0));
    if (uRim.a > 0.0) {
        float facing = max(dot(normal, normalize(uEye - vWorld)), 0.0);
        lit += uRim.rgb * pow(1.0 - facing, uRim.a);
    }
    fragColor = vec4(min(lit, vec3(1.0)), base.a);
}
)";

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

constexpr const char* kUnlitVertex = R"(
in vec3 aPosition;
in vec2 aUv;
in vec4 aColor;
uniform mat4 uMvp;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uMvp * vec4(aPosition, 1.0);
}
)";

constexpr const char* kUnlitFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    fragColor = vColor * texture(uTexture, vUv);
}
)";

// Sprites have no pixels-per-unit of their own; a hundred texels to a world unit is the usual
// authoring scale.
constexpr float kSpritePixelsPerUnit = 100.f;
// Text is baked at these heights and scaled from the nearest, which keeps edges crisp from small
// labels up to big titles with only two atlases per font.
constexpr int kSmallBake = 32;
constexpr int kLargeBake = 96;
constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* kFallbackFont = "DejaVuSans";

GlQuadBatch::Vertex V(glm::vec3 p, glm::vec2 uv, const glm::vec4& color) { return {p, uv, color}; }
GlQuadBatch::Vertex V(glm::vec2 p, glm::vec2 uv, const glm::vec4& color) {
    return {glm::vec3(p, 0), uv, color};
}
GlQuadBatch::Vertex V(const ScreenDrawList::Vertex& v) { return V(v.position, v.uv, v.color); }

glm::vec4 MaterialColor(const Material* m) { return m ? m->color() : glm::vec4(1); }

float ViewDepth(const glm::mat4& view, const glm::vec3& world) { return -(view * glm::vec4(world, 1)).z; }

std::vector<std::u32string> SplitLines(const std::u32string& text) {
    std::vector<std::u32string> lines(1);
    for (char32_t c : text) {
        if (c == U'\n')
            lines.emplace_back();
        else if (c != U'\r')
            lines.back().push_back(c);
    }
    return lines;
}

// Greedy word wrap: a word that alone is wider than the rect keeps its own line rather than
// being cut.
std::vector<std::u32string> Wrap(const GlFontAtlas& atlas, const std::vector<std::u32string>& lines,
                                 float maxWidth) {
    std::vector<std::u32string> out;
    for (const auto& line : lines) {
        std::u32string current;
        size_t start = 0;
        while (start <= line.size()) {
            size_t end = line.find(U' ', start);
            if (end == std::u32string::npos) end = line.size();
            std::u32string word = line.substr(start, end - start);
            std::u32string candidate = current.empty() ? word : current + U' ' + word;
            if (!current.empty() && atlas.LineWidth(candidate) > maxWidth) {
                out.push_back(current);
                current = word;
            } else {
                current = candidate;
            }
            start = end + 1;
        }
        out.push_back(current);
    }
    return out;
}

} // namespace

GlRenderer::~GlRenderer() {
    if (!initialized_) return;
    for (auto& [mesh, b] : meshes_) {
        DeleteBuffers(b);
        // Primitive meshes outlive any one context; a later renderer must upload them afresh.
        if (Mesh* m = b.owner.Get()) m->gpuHandle = 0;
    }
    for (auto& [handle, texture] : textures_) {
        if (Texture2D* t = texture.Get(); t && t->gpuHandle == handle) t->gpuHandle = 0;
        glDeleteTextures(1, &handle);
    }
    glDeleteTextures(1, &whiteTexture_);
    glDeleteTextures(1, &particleTexture_);
    ReleaseWorldTarget();
}

bool GlRenderer::Initialize() {
    const std::string header = GlProgram::HeaderForCurrentContext();
    if (!lit_.Build(header, kLitVertex, kLitFragment, {"aPosition", "aNormal", "aUv"}, lastError_))
        return false;
    if (!unlit_.Build(header, kUnlitVertex, kUnlitFragment, {"aPosition", "aUv", "aColor"}, lastError_))
        return false;
    if (!outline_.Build(header, kOutlineVertex, kOutlineFragment, {"aPosition", "aNormal"}, lastError_))
        return false;
    batch_.Initialize();

    const uint8_t white[4] = {255, 255, 255, 255};
    whiteTexture_ = MakeTexture(1, 1, white, false);

    // A soft-edged disc, so particles read as droplets rather than squares.
    constexpr int kDisc = 64;
    std::vector<uint8_t> disc(static_cast<size_t>(kDisc * kDisc * 4), 255);
    for (int y = 0; y < kDisc; ++y)
        for (int x = 0; x < kDisc; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f) / kDisc * 2.f - 1.f;
            const float dy = (static_cast<float>(y) + 0.5f) / kDisc * 2.f - 1.f;
            const float a = std::clamp((1.f - std::sqrt(dx * dx + dy * dy)) * 4.f, 0.f, 1.f);
            disc[static_cast<size_t>((y * kDisc + x) * 4 + 3)] = static_cast<uint8_t>(a * 255.f);
        }
    particleTexture_ = MakeTexture(kDisc, kDisc, disc.data(), true);

    litUniforms_ = {lit_.Uniform("uModel"),        lit_.Uniform("uViewProjection"),
                    lit_.Uniform("uNormalMatrix"), lit_.Uniform("uColor"),
                    lit_.Uniform("uToLight"),      lit_.Uniform("uLightColor"),
                    lit_.Uniform("uAmbient"),      lit_.Uniform("uEye"),
                    lit_.Uniform("uRim")};
    outlineUniforms_ = {outline_.Uniform("uModel"), outline_.Uniform("uViewProjection"),
                        outline_.Uniform("uViewport"), outline_.Uniform("uPixels"),
                        outline_.Uniform("uColor")};
    unlitUniforms_ = {unlit_.Uniform("uMvp")};
    unlit_.Use();
    glUniform1i(unlit_.Uniform("uTexture"), 0);
    lit_.Use();
    glUniform1i(lit_.Uniform("uTexture"), 0);
    initialized_ = true;
    return true;
}

void GlRenderer::RenderFrame(int widthPx, int heightPx, const ScreenDrawList& screen, float renderScale) {
    if (!initialized_ || widthPx <= 0 || heightPx <= 0) return;
    const auto started = std::chrono::steady_clock::now();
    ReleaseDeadTextures();
    ReleaseDeadMeshes();
    meshDraws_ = 0;
    const size_t batchDraws = batch_.draws();
    // The window's framebuffer is not always 0 (a browser canvas, a test's own target).
    GLint frameBuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &frameBuffer);
    const glm::ivec2 frame{widthPx, heightPx};
    glm::ivec2 world = frame;
    if (std::isfinite(renderScale) && renderScale > 0.f && renderScale != 1.f)
        world = glm::max(glm::ivec2(glm::round(glm::vec2(frame) * renderScale)), glm::ivec2(1));
    const bool offscreen = world != frame && PrepareWorldTarget(world);
    if (offscreen)
        glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer);
    else
        world = frame;
    worldSize_ = world;

    glViewport(0, 0, world.x, world.y);
    viewportPx_ = world;
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    Camera* camera = Camera::main();
    Clear(camera);
    DrawBackground(world.x, world.y);
    RendererRegistry* registry = RendererRegistry::Current();
    if (camera && registry) {
        const RendererRegistry::Drawables& drawables = registry->InSceneOrder();
        const glm::mat4 viewProjection = camera->ProjectionMatrix() * camera->ViewMatrix();
        DrawMeshes(*camera, viewProjection, drawables.meshes, drawables.lines);
        DrawSpritesAndParticles(*camera, viewProjection, drawables);
    }
    batch_.Flush();
    if (offscreen) {
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(frameBuffer));
        glViewport(0, 0, widthPx, heightPx);
        viewportPx_ = frame;
        PresentWorldTarget(widthPx, heightPx);
    }
    DrawScreen(screen, widthPx, heightPx);
    drawCalls_ = meshDraws_ + static_cast<int>(batch_.draws() - batchDraws);
    frameCpuSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

bool GlRenderer::PrepareWorldTarget(glm::ivec2 size) {
    if (target_.framebuffer && target_.size == size) return true;
    ReleaseWorldTarget();
    // A colour texture and a depth renderbuffer of formats GL ES 3.0 renders to, drawn onto the
    // frame as a quad rather than blitted: a blit cannot write to a multisampled window.
    glGenTextures(1, &target_.color);
    glBindTexture(GL_TEXTURE_2D, target_.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &target_.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, target_.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);

    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &target_.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_.color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target_.depth);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (!complete) {
        ReleaseWorldTarget();
        return false;
    }
    target_.size = size;
    return true;
}

void GlRenderer::ReleaseWorldTarget() {
    if (target_.framebuffer) glDeleteFramebuffers(1, &target_.framebuffer);
    if (target_.depth) glDeleteRenderbuffers(1, &target_.depth);
    if (target_.color) glDeleteTextures(1, &target_.color);
    target_ = {};
}

void GlRenderer::PresentWorldTarget(int widthPx, int heightPx) {
    // The target's pixels replace the frame's, alpha and all, as a full-size world would have.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    DrawScreenQuad(widthPx, heightPx, target_.color, glm::vec4(1), glm::vec4(1));
    glEnable(GL_BLEND);
}

void GlRenderer::Clear(const Camera* camera) {
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const CameraClearFlags flags = camera ? camera->clearFlags : CameraClearFlags::SolidColor;
    const glm::vec4 background = camera ? camera->backgroundColor : glm::vec4(0, 0, 0, 1);
    glClearColor(background.r, background.g, background.b, background.a);
    switch (flags) {
    case CameraClearFlags::Skybox:
    case CameraClearFlags::SolidColor: glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); break;
    case CameraClearFlags::Depth: glClear(GL_DEPTH_BUFFER_BIT); break;
    case CameraClearFlags::Nothing: break;
    }
}

void GlRenderer::DrawBackground(int widthPx, int heightPx) {
    const GradientBackground* background = GradientBackground::Current();
    if (!background) return;
    // A two-colour vertical blend is what the quad's corner colours interpolate to, so the plain
    // tinted pipeline draws it.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    DrawScreenQuad(widthPx, heightPx, whiteTexture_, background->bottomColor(), background->topColor());
    glDepthMask(GL_TRUE);
}

void GlRenderer::DrawScreenQuad(int widthPx, int heightPx, GLuint texture, const glm::vec4& bottom,
                                const glm::vec4& top) {
    unlit_.Use();
    const auto w = static_cast<float>(widthPx), h = static_cast<float>(heightPx);
    const glm::mat4 pixels = glm::ortho(0.f, w, 0.f, h, -1.f, 1.f);
    glUniformMatrix4fv(unlitUniforms_.mvp, 1, GL_FALSE, glm::value_ptr(pixels));
    batch_.SetTexture(texture);
    batch_.AddQuad(V(glm::vec2(0, 0), {0, 0}, bottom), V(glm::vec2(w, 0), {1, 0}, bottom),
                   V(glm::vec2(w, h), {1, 1}, top), V(glm::vec2(0, h), {0, 1}, top));
    batch_.Flush();
}

void GlRenderer::DrawMeshes(const Camera& camera, const glm::mat4& viewProjection,
                            const std::vector<MeshRenderer*>& renderers,
                            const std::vector<LineRenderer*>& lines) {
    std::vector<MeshRenderer*>& opaque = opaque_;
    std::vector<MeshRenderer*>& transparent = transparent_;
    opaque.clear();
    transparent.clear();
    for (MeshRenderer* r : renderers) {
        if (!r->sharedMesh()) continue;
        (MaterialColor(r->sharedMaterial()).a < 1.f ? transparent : opaque).push_back(r);
    }
    // See-through meshes blend over what is behind them, so they go last and farthest first.
    const glm::mat4 view = camera.ViewMatrix();
    std::stable_sort(transparent.begin(), transparent.end(), [&](MeshRenderer* a, MeshRenderer* b) {
        return ViewDepth(view, a->transform().position()) > ViewDepth(view, b->transform().position());
    });

    lit_.Use();
    glUniformMatrix4fv(litUniforms_.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform3fv(litUniforms_.toLight, 1, glm::value_ptr(-glm::normalize(lightDirection)));
    glUniform3fv(litUniforms_.lightColor, 1, glm::value_ptr(lightColor));
    glUniform3fv(litUniforms_.ambient, 1, glm::value_ptr(ambientColor));
    glUniform3fv(litUniforms_.eye, 1, glm::value_ptr(camera.transform().position()));
    viewProjection_ = viewProjection;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);

    glDepthMask(GL_TRUE);
    for (MeshRenderer* r : opaque)
        DrawMesh(*r);
    if (!lines.empty()) {
        glDisable(GL_CULL_FACE);
        DrawLines(camera, viewProjection, lines);
        lit_.Use();
        glEnable(GL_CULL_FACE);
    }
    glDepthMask(GL_FALSE);
    for (MeshRenderer* r : transparent)
        DrawMesh(*r);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
}

void GlRenderer::DrawMesh(const MeshRenderer& renderer) {
    const Mesh& mesh = *renderer.sharedMesh();
    const MeshBuffers& buffers = Buffers(mesh);
    if (buffers.indexCount == 0) return;
    const Material* material = renderer.sharedMaterial();
    const glm::mat4& model = renderer.transform().localToWorldMatrix();
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
    // A mirroring scale turns the winding around; the front face follows it so culling still
    // removes the back.
    glFrontFace(glm::determinant(glm::mat3(model)) < 0 ? GL_CW : GL_CCW);
    glm::vec4 rim(0);
    if (material && material->GetFloat(kOutlineWidth) > 0.f) {
        DrawOutline(buffers, *material, model);
        lit_.Use();
        rim = glm::vec4(glm::vec3(material->GetColor(kOutlineColor)),
                        std::max(material->GetFloat(kHighlightColorPower), 0.f));
    }
    glUniform4fv(litUniforms_.rim, 1, glm::value_ptr(rim));
    glUniformMatrix4fv(litUniforms_.model, 1, GL_FALSE, glm::value_ptr(model));
    glUniformMatrix3fv(litUniforms_.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
    glUniform4fv(litUniforms_.color, 1, glm::value_ptr(MaterialColor(material)));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, TextureFor(material ? material->mainTexture() : nullptr));
    glBindVertexArray(buffers.vao);
    glDrawElements(GL_TRIANGLES, buffers.indexCount, GL_UNSIGNED_INT, nullptr);
    ++meshDraws_;
    glBindVertexArray(0);
}

void GlRenderer::DrawOutline(const MeshBuffers& buffers, const Material& material, const glm::mat4& model) {
    outline_.Use();
    glUniformMatrix4fv(outlineUniforms_.model, 1, GL_FALSE, glm::value_ptr(model));
    glUniformMatrix4fv(outlineUniforms_.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection_));
    glUniform2f(outlineUniforms_.viewport, static_cast<float>(viewportPx_.x),
                static_cast<float>(viewportPx_.y));
    glUniform1f(outlineUniforms_.pixels, material.GetFloat(kOutlineWidth) *
                                             static_cast<float>(viewportPx_.y) / kOutlineReferenceHeight);
    glUniform4fv(outlineUniforms_.color, 1, glm::value_ptr(material.GetColor(kOutlineColor)));
    // Only the hull's far side is drawn, so the mesh drawn next covers all of it but the rim.
    glCullFace(GL_FRONT);
    glBindVertexArray(buffers.vao);
    glDrawElements(GL_TRIANGLES, buffers.indexCount, GL_UNSIGNED_INT, nullptr);
    ++meshDraws_;
    glBindVertexArray(0);
    glCullFace(GL_BACK);
}

void GlRenderer::DrawLines(const Camera& camera, const glm::mat4& viewProjection,
                           const std::vector<LineRenderer*>& lines) {
    unlit_.Use();
    glUniformMatrix4fv(unlitUniforms_.mvp, 1, GL_FALSE, glm::value_ptr(viewProjection));
    batch_.SetTexture(whiteTexture_);
    const glm::vec3 eye = camera.transform().position();
    const glm::vec3 cameraRight = glm::vec3(glm::inverse(camera.ViewMatrix())[0]);
    for (const LineRenderer* line : lines) {
        line->SmoothedPoints(linePoints_);
        if (linePoints_.size() < 2 || line->width <= 0.f) continue;
        const glm::vec4 color = line->color * MaterialColor(line->sharedMaterial());
        const float half = line->width * 0.5f;
        // Each point's side faces the camera: across both the curve and the way to the eye.
        lineSides_.resize(linePoints_.size());
        glm::vec3 lastSide = cameraRight;
        for (size_t i = 0; i < linePoints_.size(); ++i) {
            const glm::vec3 along =
                linePoints_[std::min(i + 1, linePoints_.size() - 1)] - linePoints_[i > 0 ? i - 1 : 0];
            const glm::vec3 side = glm::cross(along, eye - linePoints_[i]);
            const float length = glm::length(side);
            // Where the curve points at the eye or does not move, the last good side serves.
            if (length > 1e-6f) lastSide = side / length;
            lineSides_[i] = lastSide * half;
        }
        for (size_t i = 0; i + 1 < linePoints_.size(); ++i) {
            const glm::vec3 &a = linePoints_[i], &b = linePoints_[i + 1];
            batch_.AddQuad(V(a - lineSides_[i], {0, 0}, color), V(a + lineSides_[i], {1, 0}, color),
                           V(b + lineSides_[i + 1], {1, 1}, color), V(b - lineSides_[i + 1], {0, 1}, color));
        }
    }
    batch_.Flush();
}

void GlRenderer::DrawSpritesAndParticles(const Camera& camera, const glm::mat4& viewProjection,
                                         const RendererRegistry::Drawables& drawables) {
    using Item = SortedItem;
    const glm::mat4 view = camera.ViewMatrix();
    std::vector<Item>& items = items_;
    items.clear();
    for (SpriteRenderer* s : drawables.sprites)
        if (s->sprite)
            items.push_back({s->sortingOrder, ViewDepth(view, s->transform().position()), s, nullptr});
    for (ParticleSystem* p : drawables.particles)
        if (!p->particles().empty()) {
            auto* r = p->gameObject().GetComponent<Renderer>();
            items.push_back(
                {r ? r->sortingOrder : 0, ViewDepth(view, p->transform().position()), nullptr, p});
        }
    if (items.empty()) return;
    // Sorting order first, as authored; within one order the farther thing is drawn first.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.order != b.order ? a.order < b.order : a.depth > b.depth;
    });

    unlit_.Use();
    glUniformMatrix4fv(unlitUniforms_.mvp, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    const glm::mat4 cameraToWorld = glm::inverse(view);
    const glm::vec3 right = glm::normalize(glm::vec3(cameraToWorld[0]));
    const glm::vec3 up = glm::normalize(glm::vec3(cameraToWorld[1]));

    for (const Item& item : items) {
        if (item.sprite) {
            const SpriteRenderer& s = *item.sprite;
            const Sprite& sprite = *s.sprite;
            Texture2D* texture = sprite.texture();
            batch_.SetTexture(TextureFor(texture));
            const glm::vec4 r = sprite.rect();
            const glm::vec2 texSize =
                texture ? glm::vec2(texture->width(), texture->height()) : glm::vec2(r.z, r.w);
            const glm::vec2 size = glm::vec2(r.z, r.w) / kSpritePixelsPerUnit;
            glm::vec2 lo = -sprite.pivot() * size, hi = lo + size;
            // Flipping mirrors the sprite about its pivot, as turning a character around would.
            if (s.flipX) {
                lo.x = -hi.x;
                hi.x = lo.x + size.x;
            }
            if (s.flipY) {
                lo.y = -hi.y;
                hi.y = lo.y + size.y;
            }
            glm::vec2 uvLo = glm::vec2(r.x, r.y) / texSize, uvHi = glm::vec2(r.x + r.z, r.y + r.w) / texSize;
            if (s.flipX) std::swap(uvLo.x, uvHi.x);
            if (s.flipY) std::swap(uvLo.y, uvHi.y);
            const glm::mat4& m = s.transform().localToWorldMatrix();
            auto corner = [&](float x, float y) { return glm::vec3(m * glm::vec4(x, y, 0, 1)); };
            const glm::vec4 color = s.color * MaterialColor(s.sharedMaterial());
            batch_.AddQuad(V(corner(lo.x, lo.y), {uvLo.x, uvLo.y}, color),
                           V(corner(hi.x, lo.y), {uvHi.x, uvLo.y}, color),
                           V(corner(hi.x, hi.y), {uvHi.x, uvHi.y}, color),
                           V(corner(lo.x, hi.y), {uvLo.x, uvHi.y}, color));
        } else {
            batch_.SetTexture(particleTexture_);
            std::vector<const ParticleSystem::Particle*> sorted;
            for (const auto& p : item.particles->particles())
                sorted.push_back(&p);
            std::stable_sort(sorted.begin(), sorted.end(), [&](auto* a, auto* b) {
                return ViewDepth(view, a->position) > ViewDepth(view, b->position);
            });
            for (const auto* p : sorted) {
                const glm::vec3 dx = right * (p->size * 0.5f), dy = up * (p->size * 0.5f);
                batch_.AddQuad(
                    V(p->position - dx - dy, {0, 0}, p->color), V(p->position + dx - dy, {1, 0}, p->color),
                    V(p->position + dx + dy, {1, 1}, p->color), V(p->position - dx + dy, {0, 1}, p->color));
            }
        }
    }
    batch_.Flush();
    glDepthMask(GL_TRUE);
}

void GlRenderer::DrawScreen(const ScreenDrawList& screen, int widthPx, int heightPx) {
    batch_.Flush();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    unlit_.Use();
    const glm::mat4 pixels =
        glm::ortho(0.f, static_cast<float>(widthPx), 0.f, static_cast<float>(heightPx), -1.f, 1.f);
    glUniformMatrix4fv(unlitUniforms_.mvp, 1, GL_FALSE, glm::value_ptr(pixels));

    const std::vector<ScreenDrawList::Vertex>& vertices = screen.vertices();
    for (const ScreenDrawList::Command& command : screen.commands()) {
        if (command.kind == ScreenDrawList::Command::Kind::Text) {
            DrawText(screen.texts()[command.textIndex]);
            continue;
        }
        batch_.SetTexture(TextureFor(command.texture));
        for (size_t i = command.firstVertex; i + 2 < command.firstVertex + command.vertexCount; i += 3)
            batch_.AddTriangle(V(vertices[i]), V(vertices[i + 1]), V(vertices[i + 2]));
    }
    batch_.Flush();
}

void GlRenderer::DrawText(const ScreenDrawList::TextRun& run) {
    const std::string& text = run.text;
    const Rect& rect = run.rect;
    const float pixelSize = run.pixelSize;
    const glm::vec4& color = run.color;
    if (text.empty() || pixelSize <= 0.f || color.a <= 0.f) return;
    const GlFontAtlas* atlas = Atlas(run.font, pixelSize);
    if (!atlas) return;
    const float s = pixelSize / atlas->bakedSize();
    std::vector<std::u32string> lines = SplitLines(GlFontAtlas::DecodeUtf8(text));
    if (run.wrap && rect.width() > 0) lines = Wrap(*atlas, lines, rect.width() / s);

    const float lineHeight = atlas->lineHeight() * s, ascent = atlas->ascent() * s,
                descent = atlas->descent() * s;
    const float blockHeight = ascent - descent + lineHeight * static_cast<float>(lines.size() - 1);
    const int a = static_cast<int>(run.alignment);
    const int vertical = a / 3, horizontal = a % 3;
    float baseline = vertical == 0 ? rect.max().y - ascent
                     : vertical == 1
                         ? rect.center().y + blockHeight * 0.5f - ascent
                         : rect.min().y - descent + lineHeight * static_cast<float>(lines.size() - 1);

    batch_.SetTexture(atlas->texture());
    for (const auto& line : lines) {
        const float width = atlas->LineWidth(line) * s;
        float pen = horizontal == 0   ? rect.min().x
                    : horizontal == 1 ? rect.center().x - width * 0.5f
                                      : rect.max().x - width;
        // Whole pixels for the pen and baseline keep small text sharp.
        pen = std::round(pen);
        const float y = std::round(baseline);
        for (size_t i = 0; i < line.size(); ++i) {
            const GlFontAtlas::Glyph& g = atlas->Find(line[i]);
            if (g.max.x > g.min.x && g.max.y > g.min.y) {
                const glm::vec2 lo{pen + g.min.x * s, y + g.min.y * s},
                    hi{pen + g.max.x * s, y + g.max.y * s};
                batch_.AddQuad(V(lo, g.uvMin, color), V(glm::vec2(hi.x, lo.y), {g.uvMax.x, g.uvMin.y}, color),
                               V(hi, g.uvMax, color),
                               V(glm::vec2(lo.x, hi.y), {g.uvMin.x, g.uvMax.y}, color));
            }
            pen += g.advance * s;
            if (i + 1 < line.size()) pen += atlas->Kerning(line[i], line[i + 1]) * s;
        }
        baseline -= lineHeight;
    }
}

const GlRenderer::MeshBuffers& GlRenderer::Buffers(const Mesh& mesh) {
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
    glBindVertexArray(b.vao);
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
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
    glBindVertexArray(0);
    b.indexCount = static_cast<GLsizei>(mesh.triangles.size());
    const_cast<Mesh&>(mesh).gpuHandle = b.vao;
    b.owner = Ref<Mesh>(const_cast<Mesh*>(&mesh));
    return meshes_.emplace(&mesh, b).first->second;
}

void GlRenderer::DeleteBuffers(MeshBuffers& buffers) {
    glDeleteVertexArrays(1, &buffers.vao);
    glDeleteBuffers(1, &buffers.vbo);
    glDeleteBuffers(1, &buffers.ebo);
}

void GlRenderer::ReleaseDeadMeshes() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.owner) {
            ++it;
            continue;
        }
        DeleteBuffers(it->second);
        it = meshes_.erase(it);
    }
}

GLuint GlRenderer::TextureFor(Texture2D* texture) {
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

void GlRenderer::ReleaseDeadTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second) {
            ++it;
            continue;
        }
        glDeleteTextures(1, &it->first);
        it = textures_.erase(it);
    }
}

const GlFontAtlas* GlRenderer::Atlas(const std::string& font, float pixelSize) {
    const int bake = pixelSize <= 48.f ? kSmallBake : kLargeBake;
    auto key = std::make_pair(font, bake);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second.get();
    // Fonts are named as the game authors them; an unknown name falls back rather than hiding text.
    auto atlas = GlFontAtlas::Bake(kFontFolder + font + ".ttf", static_cast<float>(bake));
    if (!atlas && font != kFallbackFont)
        atlas =
            GlFontAtlas::Bake(std::string(kFontFolder) + kFallbackFont + ".ttf", static_cast<float>(bake));
    return fonts_.emplace(key, std::move(atlas)).first->second.get();
}

GLuint GlRenderer::MakeTexture(int width, int height, const uint8_t* rgba, bool smooth) {
    GLuint handle = 0;
    glGenTextures(1, &handle);
    glBindTexture(GL_TEXTURE_2D, handle);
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

std::vector<uint8_t> GlRenderer::ReadPixels(int widthPx, int heightPx) const {
    const auto row = static_cast<size_t>(widthPx) * 4;
    std::vector<uint8_t> bottomUp(row * static_cast<size_t>(heightPx));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, widthPx, heightPx, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<uint8_t> topDown(bottomUp.size());
    for (int y = 0; y < heightPx; ++y)
        std::copy_n(bottomUp.data() + static_cast<size_t>(heightPx - 1 - y) * row, row,
                    topDown.data() + static_cast<size_t>(y) * row);
    return topDown;
}

bool GlRenderer::WritePng(const std::string& path, int widthPx, int heightPx,
                          const std::vector<uint8_t>& rgba) {
    if (widthPx <= 0 || heightPx <= 0 ||
        rgba.size() < static_cast<size_t>(widthPx) * static_cast<size_t>(heightPx) * 4)
        return false;
    return stbi_write_png(path.c_str(), widthPx, heightPx, 4, rgba.data(), widthPx * 4) != 0;
}

} // namespace Engine
