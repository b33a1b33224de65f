#include "engine/render/gl/GlRenderer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <tuple>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat3x3.hpp>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "engine/core/Time.h"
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
// Samples a pixel of the off-screen world takes: enough for the pier's and the coins' edges to
// read smooth, few enough for a phone's GPU.
constexpr int kWorldSamples = 4;

constexpr GLuint kFirstInstanceAttribute = 3;
constexpr GLuint kInstanceAttributeCount = 9;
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

constexpr const char* kUnlitVertex = R"(
in vec3 aPosition;
in vec2 aUv;
in vec4 aColor;
in float aSlot;
uniform mat4 uMvp;
out vec2 vUv;
out vec4 vColor;
flat out float vSlot;
void main() {
    vUv = aUv;
    vColor = aColor;
    vSlot = aSlot;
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

// The screen's programs pick among the quad batch's texture slots: a sampler array may only be
// indexed by a constant, so the slot chooses its sampler by branching. A software rasterizer runs
// every branch for every fragment, so each draw takes the program of the fewest slots that holds
// its textures (1, 2, 4 or 8). The gradients are taken outside the branches, where they are
// defined, so mipmaps still apply.
constexpr std::array<int, 4> kScreenSlots = {1, 2, 4, GlQuadBatch::kTextureSlots};

std::string ScreenFragment(int slots) {
    std::string source = "in vec2 vUv;\nin vec4 vColor;\nflat in float vSlot;\nuniform sampler2D uTextures[" +
                         std::to_string(slots) + "];\nout vec4 fragColor;\nvoid main() {\n";
    if (slots == 1) return source + "    fragColor = vColor * texture(uTextures[0], vUv);\n}\n";
    source += "    vec2 dx = dFdx(vUv), dy = dFdy(vUv);\n    int slot = int(vSlot + 0.5);\n"
              "    vec4 texel = textureGrad(uTextures[0], vUv, dx, dy);\n";
    for (int i = 1; i < slots; ++i)
        source += "    if (slot == " + std::to_string(i) + ") texel = textureGrad(uTextures[" +
                  std::to_string(i) + "], vUv, dx, dy);\n";
    return source + "    fragColor = vColor * texel;\n}\n";
}

// The world target's used corner onto the frame. Sampling stays inside it as clamping to the edge
// would for a texture of just that size: the rest of the target holds an older, larger world.
constexpr const char* kPresentFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform vec4 uUvBounds;
out vec4 fragColor;
void main() {
    fragColor = vColor * texture(uTexture, clamp(vUv, uUvBounds.xy, uUvBounds.zw));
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

// Whether a buffer holding `held` holds `data` already, byte for byte.
template <typename T> bool Holds(const std::vector<T>& held, const std::vector<T>& data) {
    return held.size() == data.size() && std::memcmp(held.data(), data.data(), data.size() * sizeof(T)) == 0;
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
    glDeleteBuffers(1, &instanceBuffer_);
    glDeleteVertexArrays(1, &mergedVao_);
    glDeleteBuffers(1, &mergedVbo_);
    glDeleteBuffers(1, &mergedEbo_);
    glDeleteBuffers(1, &identityBuffer_);
    ReleaseWorldTarget();
}

bool GlRenderer::Initialize() {
    const std::string header = GlProgram::HeaderForCurrentContext();
    if (!lit_.Build(header, kLitVertex, kLitFragment, kLitAttributes, lastError_)) return false;
    if (!unlit_.Build(header, kUnlitVertex, kUnlitFragment, {"aPosition", "aUv", "aColor", "aSlot"},
                      lastError_))
        return false;
    // The sky's own copy of the unlit program, so its matrix stays put while the lines and sprites
    // set theirs every frame.
    if (!sky_.Build(header, kUnlitVertex, kUnlitFragment, {"aPosition", "aUv", "aColor", "aSlot"},
                    lastError_))
        return false;
    if (!outline_.Build(header, kOutlineVertex, kOutlineFragment, {"aPosition", "aNormal"}, lastError_))
        return false;
    if (!present_.Build(header, kUnlitVertex, kPresentFragment, {"aPosition", "aUv", "aColor", "aSlot"},
                        lastError_))
        return false;
    for (size_t i = 0; i < kScreenSlots.size(); ++i)
        if (!screenPrograms_[i].Build(header, kUnlitVertex, ScreenFragment(kScreenSlots[i]).c_str(),
                                      {"aPosition", "aUv", "aColor", "aSlot"}, lastError_))
            return false;
    state_.Forget();
    batch_.Initialize(state_);
    if (!particleBatch_.Initialize(state_, header, lastError_) ||
        !water_.Initialize(state_, header, lastError_))
        return false;
    GLint frameFramebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &frameFramebuffer);
    frameFramebuffer_ = static_cast<GLuint>(frameFramebuffer);

    const uint8_t white[4] = {255, 255, 255, 255};
    whiteTexture_ = MakeTexture(1, 1, white, false);
    // Storage from the start: every mesh's instance attributes point into it, drawn or not.
    glGenBuffers(1, &instanceBuffer_);
    state_.BindArrayBuffer(instanceBuffer_);
    instanceCapacity_ = 64 * sizeof(Instance);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr, GL_STREAM_DRAW);
    // The merged geometry feeds the lit shader per vertex what instances feed it per copy; its
    // model and normal matrix come from one identity instance, which a draw that is not
    // instanced reads as instance 0.
    glGenVertexArrays(1, &mergedVao_);
    glGenBuffers(1, &mergedVbo_);
    glGenBuffers(1, &mergedEbo_);
    state_.BindVertexArray(mergedVao_);
    state_.BindArrayBuffer(mergedVbo_);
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
        state_.BindArrayBuffer(identityBuffer_);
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
    // No pass masks colour.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    litUniforms_ = {lit_.Uniform("uViewProjection"), lit_.Uniform("uToLight"), lit_.Uniform("uLightColor"),
                    lit_.Uniform("uAmbient"), lit_.Uniform("uEye")};
    presentUniforms_ = {present_.Uniform("uMvp"), present_.Uniform("uUvBounds")};
    outlineUniforms_ = {outline_.Uniform("uModel"), outline_.Uniform("uViewProjection"),
                        outline_.Uniform("uViewport"), outline_.Uniform("uPixels"),
                        outline_.Uniform("uColor")};
    unlitUniforms_ = {unlit_.Uniform("uMvp")};
    skyUniforms_ = {sky_.Uniform("uMvp")};

    unlit_.Use(state_);
    glUniform1i(unlit_.Uniform("uTexture"), 0);
    sky_.Use(state_);
    glUniform1i(sky_.Uniform("uTexture"), 0);
    present_.Use(state_);
    glUniform1i(present_.Uniform("uTexture"), 0);
    std::array<GLint, GlQuadBatch::kTextureSlots> units{};
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<GLint>(i);
    for (size_t i = 0; i < kScreenSlots.size(); ++i) {
        screenPrograms_[i].Use(state_);
        screenMvp_[i] = screenPrograms_[i].Uniform("uMvp");
        glUniform1iv(screenPrograms_[i].Uniform("uTextures"), kScreenSlots[i], units.data());
    }
    lit_.Use(state_);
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
    batch_.BeginFrame();
    const size_t batchDraws = batch_.draws();
    const glm::ivec2 frame{widthPx, heightPx};
    glm::ivec2 world = frame;
    if (std::isfinite(renderScale) && renderScale > 0.f && renderScale != 1.f)
        world = glm::max(glm::ivec2(glm::round(glm::vec2(frame) * renderScale)), glm::ivec2(1));
    Camera* camera = Camera::main();
    // Water that fades by scene depth needs the world in a target whose depth it can sample.
    const bool wantsDepth = camera && camera->depthTextureMode == DepthTextureMode::Depth;
    const bool offscreen = (world != frame || wantsDepth) && PrepareWorldTarget(world, frame);
    offscreen_ = offscreen;
    if (offscreen)
        state_.BindFramebuffer(WorldFramebuffer());
    else
        world = frame;
    worldSize_ = world;
    if (!offscreen) state_.BindFramebuffer(frameFramebuffer_);

    state_.Viewport(0, 0, world.x, world.y);
    viewportPx_ = world;
    // Only the target's used corner is cleared and drawn; the rest is never shown.
    state_.Enable(GL_SCISSOR_TEST, offscreen);
    if (offscreen) state_.Scissor(0, 0, world.x, world.y);
    state_.Enable(GL_BLEND, true);
    state_.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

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
        ResolveWorldTarget(GL_COLOR_BUFFER_BIT);
        state_.Enable(GL_SCISSOR_TEST, false);
        state_.BindFramebuffer(frameFramebuffer_);
        state_.Viewport(0, 0, widthPx, heightPx);
        viewportPx_ = frame;
        PresentWorldTarget(widthPx, heightPx);
    }
    DrawScreen(screen, widthPx, heightPx);
    drawCalls_ = meshDraws_ + static_cast<int>(batch_.draws() - batchDraws);
    frameCpuSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

bool GlRenderer::PrepareWorldTarget(glm::ivec2 size, glm::ivec2 frame) {
    const bool sameFrame = target_.framebuffer && target_.frame == frame;
    if (sameFrame && size.x <= target_.capacity.x && size.y <= target_.capacity.y) {
        target_.size = size;
        return true;
    }
    const glm::ivec2 capacity = sameFrame ? glm::max(size, target_.capacity) : size;
    ReleaseWorldTarget();
    // A colour texture and a depth texture of formats GL ES 3.0 renders to, drawn onto the frame
    // as a quad rather than blitted: a blit cannot write to a multisampled window.
    glGenTextures(1, &target_.color);
    glBindTexture(GL_TEXTURE_2D, target_.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, capacity.x, capacity.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenTextures(1, &target_.depth);
    glBindTexture(GL_TEXTURE_2D, target_.depth);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, capacity.x, capacity.y, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    // GL ES filters no depth texture, and the water reads it texel for texel.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);

    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &target_.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_.color, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, target_.depth, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        glGenFramebuffers(1, &target_.waterFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, target_.waterFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_.color, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            glDeleteFramebuffers(1, &target_.waterFramebuffer);
            target_.waterFramebuffer = 0;
        }
    }
    if (complete) PrepareMultisampledTarget(capacity);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    // Made outside the mirror of the state.
    state_.Forget();
    if (!complete) {
        ReleaseWorldTarget();
        return false;
    }
    target_.size = size;
    target_.capacity = capacity;
    target_.frame = frame;
    return true;
}

void GlRenderer::PrepareMultisampledTarget(glm::ivec2 capacity) {
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    const int samples = std::min(kWorldSamples, static_cast<int>(most));
    if (samples < 2) return;
    glGenRenderbuffers(1, &target_.msaaColor);
    glBindRenderbuffer(GL_RENDERBUFFER, target_.msaaColor);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, capacity.x, capacity.y);
    glGenRenderbuffers(1, &target_.msaaDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, target_.msaaDepth);
    // The depth texture's format, as a resolving blit of depth asks both sides to match.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, capacity.x, capacity.y);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &target_.msaaFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target_.msaaFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target_.msaaColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target_.msaaDepth);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete && target_.waterFramebuffer) {
        glGenFramebuffers(1, &target_.msaaWaterFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, target_.msaaWaterFramebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target_.msaaColor);
        complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    if (!complete) {
        if (target_.msaaWaterFramebuffer) glDeleteFramebuffers(1, &target_.msaaWaterFramebuffer);
        glDeleteFramebuffers(1, &target_.msaaFramebuffer);
        glDeleteRenderbuffers(1, &target_.msaaDepth);
        glDeleteRenderbuffers(1, &target_.msaaColor);
        target_.msaaWaterFramebuffer = target_.msaaFramebuffer = target_.msaaDepth = target_.msaaColor = 0;
        return;
    }
    target_.samples = samples;
}

void GlRenderer::ResolveWorldTarget(GLbitfield mask) {
    if (!target_.msaaFramebuffer) return;
    state_.BindFramebuffers(target_.msaaFramebuffer, target_.framebuffer);
    const glm::ivec2 size = target_.size;
    // A multisampled source is resolved only into a rectangle of its own size and place.
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, mask, GL_NEAREST);
}

void GlRenderer::ReleaseWorldTarget() {
    if (target_.msaaWaterFramebuffer) glDeleteFramebuffers(1, &target_.msaaWaterFramebuffer);
    if (target_.msaaFramebuffer) glDeleteFramebuffers(1, &target_.msaaFramebuffer);
    if (target_.msaaDepth) glDeleteRenderbuffers(1, &target_.msaaDepth);
    if (target_.msaaColor) glDeleteRenderbuffers(1, &target_.msaaColor);
    if (target_.waterFramebuffer) glDeleteFramebuffers(1, &target_.waterFramebuffer);
    if (target_.framebuffer) glDeleteFramebuffers(1, &target_.framebuffer);
    if (target_.depth) glDeleteTextures(1, &target_.depth);
    if (target_.color) glDeleteTextures(1, &target_.color);
    target_ = {};
    state_.Forget();
}

void GlRenderer::PresentWorldTarget(int widthPx, int heightPx) {
    // The target's pixels replace the frame's, alpha and all, as a full-size world would have.
    state_.Enable(GL_BLEND, false);
    state_.Enable(GL_DEPTH_TEST, false);
    state_.Enable(GL_CULL_FACE, false);
    present_.Use(state_);
    const auto w = static_cast<float>(widthPx), h = static_cast<float>(heightPx);
    present_.Set(presentUniforms_.mvp, glm::ortho(0.f, w, 0.f, h, -1.f, 1.f));
    const glm::vec2 texels(target_.capacity), used = glm::vec2(target_.size) / texels, half = 0.5f / texels;
    present_.Set(presentUniforms_.uvBounds, glm::vec4(half.x, half.y, used.x - half.x, used.y - half.y));
    const glm::vec4 white(1);
    batch_.SetTexture(target_.color);
    batch_.AddQuad(V(glm::vec2(0, 0), {0, 0}, white), V(glm::vec2(w, 0), {used.x, 0}, white),
                   V(glm::vec2(w, h), used, white), V(glm::vec2(0, h), {0, used.y}, white));
    batch_.Flush();
}

void GlRenderer::Clear(const Camera* camera) {
    state_.DepthMask(true);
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
    // With the depth test off nothing writes depth, whatever the mask says.
    state_.Enable(GL_DEPTH_TEST, false);
    state_.Enable(GL_CULL_FACE, false);
    state_.Enable(GL_BLEND, true);
    state_.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    DrawScreenQuad(widthPx, heightPx, whiteTexture_, background->bottomColor(), background->topColor());
}

void GlRenderer::DrawScreenQuad(int widthPx, int heightPx, GLuint texture, const glm::vec4& bottom,
                                const glm::vec4& top) {
    sky_.Use(state_);
    const auto w = static_cast<float>(widthPx), h = static_cast<float>(heightPx);
    sky_.Set(skyUniforms_.mvp, glm::ortho(0.f, w, 0.f, h, -1.f, 1.f));
    batch_.SetTexture(texture);
    batch_.AddQuad(V(glm::vec2(0, 0), {0, 0}, bottom), V(glm::vec2(w, 0), {1, 0}, bottom),
                   V(glm::vec2(w, h), {1, 1}, top), V(glm::vec2(0, h), {0, 1}, top));
    batch_.Flush();
}

void GlRenderer::DrawMeshes(const Camera& camera, const glm::mat4& viewProjection,
                            const std::vector<MeshRenderer*>& renderers,
                            const std::vector<LineRenderer*>& lines) {
    opaque_.clear();
    transparent_.clear();
    waterMeshes_.clear();
    const glm::mat4 view = camera.ViewMatrix();
    uint32_t sceneIndex = 0;
    for (MeshRenderer* r : renderers) {
        const Mesh* mesh = r->sharedMesh();
        if (!mesh) continue;
        const Material* material = r->sharedMaterial();
        if (GlWaterPass::IsWater(material)) {
            waterMeshes_.push_back(r);
            continue;
        }
        MeshBuffers& buffers = Buffers(*mesh);
        if (buffers.indexCount == 0) continue;
        const glm::mat4& model = r->transform().localToWorldMatrix();
        const glm::mat3 linear(model);
        const glm::vec4 color = MaterialColor(material);
        const bool outlined = material && material->GetFloat(kOutlineWidth) > 0.f;
        MeshItem item{&buffers,
                      TextureFor(material ? material->mainTexture() : nullptr),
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
    const size_t opaqueBatches = batches_.size();
    AppendBatches(transparent_);
    UploadInstances();
    MergeSmallBatches(opaqueBatches);

    // Every pass sets the state it draws with, and leaves it for the next to change as it needs.
    lit_.Use(state_);
    lit_.Set(litUniforms_.viewProjection, viewProjection);
    lit_.Set(litUniforms_.toLight, -glm::normalize(lightDirection));
    lit_.Set(litUniforms_.lightColor, lightColor);
    lit_.Set(litUniforms_.ambient, ambientColor);
    lit_.Set(litUniforms_.eye, camera.transform().position());
    viewProjection_ = viewProjection;
    state_.Enable(GL_DEPTH_TEST, true);
    state_.DepthFunc(GL_LEQUAL);
    state_.Enable(GL_CULL_FACE, true);
    state_.CullFace(GL_BACK);
    state_.Enable(GL_BLEND, true);
    state_.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    state_.DepthMask(true);
    DrawMerged();
    for (size_t i = 0; i < opaqueBatches; ++i)
        if (!batches_[i].merged) DrawMeshBatch(batches_[i]);
    if (!lines.empty()) {
        state_.Enable(GL_CULL_FACE, false);
        DrawLines(camera, viewProjection, lines);
    }
    if (!waterMeshes_.empty()) DrawWater(camera, viewProjection);
    if (batches_.size() == opaqueBatches) return;
    state_.Enable(GL_DEPTH_TEST, true);
    state_.DepthMask(false);
    state_.Enable(GL_CULL_FACE, true);
    for (size_t i = opaqueBatches; i < batches_.size(); ++i)
        DrawMeshBatch(batches_[i]);
}

void GlRenderer::AppendBatches(const std::vector<MeshItem>& items) {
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

void GlRenderer::UploadInstances() {
    if (instances_.empty()) return;
    const size_t bytes = instances_.size() * sizeof(Instance);
    const bool grown = bytes > instanceCapacity_;
    if (!grown && Holds(heldInstances_, instances_)) return;
    state_.BindArrayBuffer(instanceBuffer_);
    // The buffer only grows, so a steady frame re-specifies nothing and just streams its data.
    if (grown) {
        instanceCapacity_ = bytes * 2;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances_.data());
    heldInstances_ = instances_;
}

void GlRenderer::MergeSmallBatches(size_t opaqueBatches) {
    mergedVertices_.clear();
    mergedIndices_.clear();
    mergedRuns_.clear();
    for (size_t b = 0; b < opaqueBatches; ++b) {
        MeshBatch& batch = batches_[b];
        const Mesh* mesh = batch.buffers->owner.Get();
        if (batch.outline || !mesh || batch.instanceCount * mesh->vertices.size() > kMostMergedVertices)
            continue;
        batch.merged = true;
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
                    {glm::vec3(instance.model * glm::vec4(mesh->vertices[i], 1)),
                     normalMatrix * (i < mesh->normals.size() ? mesh->normals[i] : glm::vec3(0)),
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
    // The props rarely move, so most frames find the merged geometry as it was.
    const size_t vertexBytes = mergedVertices_.size() * sizeof(MergedVertex);
    if (vertexBytes > mergedVertexCapacity_ || !Holds(heldMergedVertices_, mergedVertices_)) {
        state_.BindArrayBuffer(mergedVbo_);
        if (vertexBytes > mergedVertexCapacity_) {
            mergedVertexCapacity_ = vertexBytes * 2;
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mergedVertexCapacity_), nullptr,
                         GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertexBytes), mergedVertices_.data());
        heldMergedVertices_ = mergedVertices_;
    }
    const size_t indexBytes = mergedIndices_.size() * sizeof(uint32_t);
    if (indexBytes > mergedIndexCapacity_ || !Holds(heldMergedIndices_, mergedIndices_)) {
        // The index buffer is the vertex array's.
        state_.BindVertexArray(mergedVao_);
        if (indexBytes > mergedIndexCapacity_) {
            mergedIndexCapacity_ = indexBytes * 2;
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mergedIndexCapacity_), nullptr,
                         GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(indexBytes),
                        mergedIndices_.data());
        heldMergedIndices_ = mergedIndices_;
    }
}

void GlRenderer::DrawMerged() {
    if (mergedRuns_.empty()) return;
    lit_.Use(state_);
    state_.FrontFace(GL_CCW);
    state_.BindVertexArray(mergedVao_);
    for (const MergedRun& run : mergedRuns_) {
        state_.BindTexture(0, run.texture);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(run.firstIndex * sizeof(uint32_t)));
        ++meshDraws_;
    }
}

void GlRenderer::PointInstancesAt(MeshBuffers& buffers, size_t first) {
    buffers.instancesAt = first;
    state_.BindArrayBuffer(instanceBuffer_);
    const auto stride = static_cast<GLsizei>(sizeof(Instance));
    const size_t base = first * sizeof(Instance);
    const auto at = [base](size_t offset) { return reinterpret_cast<const void*>(base + offset); };
    GLuint location = kFirstInstanceAttribute;
    for (size_t column = 0; column < 4; ++column)
        glVertexAttribPointer(location++, 4, GL_FLOAT, GL_FALSE, stride,
                              at(offsetof(Instance, model) + column * sizeof(glm::vec4)));
    for (size_t column = 0; column < 3; ++column)
        glVertexAttribPointer(location++, 3, GL_FLOAT, GL_FALSE, stride,
                              at(offsetof(Instance, normalMatrix) + column * sizeof(glm::vec3)));
    glVertexAttribPointer(location++, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, color)));
    glVertexAttribPointer(location++, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, rim)));
}

void GlRenderer::DrawMeshBatch(const MeshBatch& batch) {
    MeshBuffers& buffers = *batch.buffers;
    state_.FrontFace(batch.mirrored ? GL_CW : GL_CCW);
    if (batch.outline) DrawOutline(buffers, *batch.outline, instances_[batch.firstInstance].model);
    lit_.Use(state_);
    state_.BindVertexArray(buffers.vao);
    if (buffers.instancesAt != batch.firstInstance) PointInstancesAt(buffers, batch.firstInstance);
    state_.BindTexture(0, batch.texture);
    glDrawElementsInstanced(GL_TRIANGLES, buffers.indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(batch.instanceCount));
    ++meshDraws_;
}

void GlRenderer::DrawWater(const Camera& camera, const glm::mat4& viewProjection) {
    const bool withDepth =
        offscreen_ && target_.waterFramebuffer && camera.depthTextureMode == DepthTextureMode::Depth;
    // Viewport and scissor belong to the context, so the water lands in the same corner. The
    // opaque depth is read from the texture, so a multisampled world hands its depth over first.
    if (withDepth) {
        ResolveWorldTarget(GL_DEPTH_BUFFER_BIT);
        state_.BindFramebuffer(target_.msaaFramebuffer ? target_.msaaWaterFramebuffer
                                                       : target_.waterFramebuffer);
    }
    water_.Begin(camera, viewProjection, lightDirection, lightColor, Time::time(),
                 withDepth ? target_.depth : 0);
    for (const MeshRenderer* r : waterMeshes_) {
        const MeshBuffers& buffers = Buffers(*r->sharedMesh());
        if (buffers.indexCount == 0) continue;
        water_.Draw(buffers.vao, buffers.indexCount, r->transform().localToWorldMatrix(),
                    *r->sharedMaterial());
        ++meshDraws_;
    }
    water_.End();
    // Back to the opaque depth for the sprites and particles; the water never wrote any.
    if (withDepth) state_.BindFramebuffer(WorldFramebuffer());
}

void GlRenderer::DrawOutline(const MeshBuffers& buffers, const Material& material, const glm::mat4& model) {
    outline_.Use(state_);
    outline_.Set(outlineUniforms_.model, model);
    outline_.Set(outlineUniforms_.viewProjection, viewProjection_);
    outline_.Set(outlineUniforms_.viewport, glm::vec2(viewportPx_));
    outline_.Set(outlineUniforms_.pixels, material.GetFloat(kOutlineWidth) *
                                              static_cast<float>(viewportPx_.y) / kOutlineReferenceHeight);
    outline_.Set(outlineUniforms_.color, material.GetColor(kOutlineColor));
    // Only the hull's far side is drawn, so the mesh drawn next covers all of it but the rim.
    state_.CullFace(GL_FRONT);
    state_.BindVertexArray(buffers.vao);
    glDrawElements(GL_TRIANGLES, buffers.indexCount, GL_UNSIGNED_INT, nullptr);
    ++meshDraws_;
    state_.CullFace(GL_BACK);
}

void GlRenderer::DrawLines(const Camera& camera, const glm::mat4& viewProjection,
                           const std::vector<LineRenderer*>& lines) {
    unlit_.Use(state_);
    unlit_.Set(unlitUniforms_.mvp, viewProjection);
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
            items.push_back({s->sortingOrder, ViewDepth(view, s->transform().position()), s,
                             static_cast<uint32_t>(items.size())});
    // Particles go after every sprite, one draw per material (GlParticleBatch).
    if (items.empty()) {
        meshDraws_ += particleBatch_.Draw(drawables.particles, view, viewProjection);
        return;
    }
    // Sorting order first, as authored; within one order the farther thing is drawn first.
    // Ties keep scene order through the index; a stable sort would borrow a buffer every frame.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.order != b.order) return a.order < b.order;
        return a.depth != b.depth ? a.depth > b.depth : a.sceneIndex < b.sceneIndex;
    });

    unlit_.Use(state_);
    unlit_.Set(unlitUniforms_.mvp, viewProjection);
    state_.Enable(GL_DEPTH_TEST, true);
    state_.DepthMask(false);
    state_.Enable(GL_CULL_FACE, false);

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
        }
    }
    batch_.Flush();
    meshDraws_ += particleBatch_.Draw(drawables.particles, view, viewProjection);
}

void GlRenderer::DrawScreen(const ScreenDrawList& screen, int widthPx, int heightPx) {
    // The screen is many small quads in a handful of textures, so its programs pick the texture
    // per vertex and the whole screen goes in a call or two; the world's full-frame passes keep a
    // program of one texture, whose fragments sample just that one.
    batch_.Flush();
    state_.Enable(GL_DEPTH_TEST, false);
    state_.Enable(GL_CULL_FACE, false);
    state_.Enable(GL_BLEND, true);
    state_.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    screenPixels_ =
        glm::ortho(0.f, static_cast<float>(widthPx), 0.f, static_cast<float>(heightPx), -1.f, 1.f);
    batch_.SetTextureSlots(GlQuadBatch::kTextureSlots, [this](int used) {
        size_t p = 0;
        while (kScreenSlots[p] < used)
            ++p;
        screenPrograms_[p].Use(state_);
        screenPrograms_[p].Set(screenMvp_[p], screenPixels_);
    });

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
    batch_.SetTextureSlots(1);
}

void GlRenderer::DrawText(const ScreenDrawList::TextRun& run) {
    const Rect& rect = run.rect;
    const float pixelSize = run.pixelSize;
    const glm::vec4& color = run.color;
    if (run.text.empty() || pixelSize <= 0.f || color.a <= 0.f) return;
    const GlFontAtlas* atlas = Atlas(run.font, pixelSize);
    if (!atlas) return;
    const float s = pixelSize / atlas->bakedSize();
    GlFontAtlas::DecodeUtf8(run.text, textScratch_);
    LayOutLines(*atlas, run.wrap && rect.width() > 0 ? rect.width() / s : 0.f);
    const std::u32string_view text = textScratch_;
    const auto lineCount = static_cast<float>(lineSpans_.size());

    const float lineHeight = atlas->lineHeight() * s, ascent = atlas->ascent() * s,
                descent = atlas->descent() * s;
    const float blockHeight = ascent - descent + lineHeight * (lineCount - 1);
    const int a = static_cast<int>(run.alignment);
    const int vertical = a / 3, horizontal = a % 3;
    float baseline = vertical == 0   ? rect.max().y - ascent
                     : vertical == 1 ? rect.center().y + blockHeight * 0.5f - ascent
                                     : rect.min().y - descent + lineHeight * (lineCount - 1);

    batch_.SetTexture(atlas->texture());
    for (const LineSpan& span : lineSpans_) {
        const std::u32string_view line = text.substr(span.start, span.length);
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

void GlRenderer::LayOutLines(const GlFontAtlas& atlas, float maxWidth) {
    // A carriage return draws nothing; taking it out keeps every line one stretch of the text.
    std::erase(textScratch_, U'\r');
    const std::u32string_view text = textScratch_;
    lineSpans_.clear();
    size_t lineStart = 0;
    while (true) {
        size_t lineEnd = text.find(U'\n', lineStart);
        if (lineEnd == std::u32string_view::npos) lineEnd = text.size();
        if (maxWidth <= 0.f) {
            lineSpans_.push_back({lineStart, lineEnd - lineStart});
        } else {
            // Greedy: words join the line while it fits. The line so far and the next word are
            // neighbours in the text, one space apart, so each candidate is a stretch of it.
            size_t current = lineStart, currentEnd = lineStart;
            bool empty = true;
            for (size_t start = lineStart; start <= lineEnd;) {
                size_t end = text.find(U' ', start);
                if (end == std::u32string_view::npos || end > lineEnd) end = lineEnd;
                const size_t from = empty ? start : current;
                if (!empty && atlas.LineWidth(text.substr(from, end - from)) > maxWidth) {
                    lineSpans_.push_back({current, currentEnd - current});
                    current = start;
                } else {
                    current = from;
                }
                currentEnd = end;
                empty = currentEnd == current;
                start = end + 1;
            }
            lineSpans_.push_back({current, currentEnd - current});
        }
        if (lineEnd == text.size()) break;
        lineStart = lineEnd + 1;
    }
}

GlRenderer::MeshBuffers& GlRenderer::Buffers(const Mesh& mesh) {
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
    state_.BindVertexArray(b.vao);
    state_.BindArrayBuffer(b.vbo);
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
    for (GLuint a = kFirstInstanceAttribute; a < kFirstInstanceAttribute + kInstanceAttributeCount; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    PointInstancesAt(b, 0);
    b.indexCount = static_cast<GLsizei>(mesh.triangles.size());
    b.order = meshUploads_++;
    const_cast<Mesh&>(mesh).gpuHandle = b.vao;
    b.owner = Ref<Mesh>(const_cast<Mesh*>(&mesh));
    return meshes_.emplace(&mesh, b).first->second;
}

void GlRenderer::DeleteBuffers(MeshBuffers& buffers) {
    glDeleteVertexArrays(1, &buffers.vao);
    glDeleteBuffers(1, &buffers.vbo);
    glDeleteBuffers(1, &buffers.ebo);
    state_.Forget();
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
        state_.Forget();
    }
}

const GlFontAtlas* GlRenderer::Atlas(std::string_view font, float pixelSize) {
    const int bake = pixelSize <= 48.f ? kSmallBake : kLargeBake;
    for (const FontBake& baked : fonts_)
        if (baked.bake == bake && baked.font == font) return baked.atlas.get();
    // Fonts are named as the game authors them; an unknown name falls back rather than hiding text.
    const std::string name(font);
    auto atlas = GlFontAtlas::Bake(kFontFolder + name + ".ttf", static_cast<float>(bake));
    if (!atlas && name != kFallbackFont)
        atlas =
            GlFontAtlas::Bake(std::string(kFontFolder) + kFallbackFont + ".ttf", static_cast<float>(bake));
    // The bake bound its texture outside the mirror.
    state_.Forget();
    fonts_.push_back({name, bake, std::move(atlas)});
    return fonts_.back().atlas.get();
}

GLuint GlRenderer::MakeTexture(int width, int height, const uint8_t* rgba, bool smooth) {
    GLuint handle = 0;
    glGenTextures(1, &handle);
    state_.BindTexture(0, handle);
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
    // Encoded in memory and written here, so a write or close that fails (a full disk, /dev/full)
    // is seen: the encoder's own file writing does not check its close.
    std::vector<unsigned char> png;
    const auto append = [](void* out, void* data, int size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        static_cast<std::vector<unsigned char>*>(out)->insert(
            static_cast<std::vector<unsigned char>*>(out)->end(), bytes, bytes + size);
    };
    if (!stbi_write_png_to_func(append, &png, widthPx, heightPx, 4, rgba.data(), widthPx * 4)) return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    return std::fclose(file) == 0 && written;
}

} // namespace Engine
