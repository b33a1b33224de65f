#include "engine/render/gl/GlParticleBatch.h"

#include <algorithm>
#include <cstddef>

#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>

#include "engine/render/ParticleSystem.h"

namespace Engine {
namespace {

// Corners run from -1 to 1, so the offset is scaled by half the size: a particle of size 2 reaches
// one world unit each way from its centre.
constexpr const char* kVertex = R"(
in vec2 aCorner;
in vec4 aCenterSize;
in vec4 aColor;
uniform mat4 uViewProjection;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
out vec4 vColor;
void main() {
    vCorner = aCorner;
    vColor = aColor;
    vec3 world = aCenterSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * (aCenterSize.w * 0.5);
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// The disc is drawn from the quad's own coordinates, so no texture is needed: full strength
// inside `uHardness` of the radius, fading to nothing at the rim.
constexpr const char* kFragment = R"(
in vec2 vCorner;
in vec4 vColor;
uniform vec4 uTint;
uniform float uHardness;
out vec4 fragColor;
void main() {
    float d = length(vCorner);
    if (d >= 1.0) discard;
    float a = 1.0 - smoothstep(uHardness, 1.0, d);
    vec4 c = vColor * uTint;
    fragColor = vec4(c.rgb, c.a * a);
}
)";

// Two triangles making one quad; DrawGroup's vertex count of 6 has to match.
constexpr float kCorners[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
constexpr float kDefaultSoftness = 0.5f;
const std::string kSoftness = "_Softness";

// The distance in front of the eye, for the sort: the view's third row alone, summed as the whole
// matrix product would be, where a frame of many particles would otherwise work out the other
// three rows for each.
float ViewDepth(const glm::mat4& view, const glm::vec3& p) {
    return -((view[0][2] * p.x + view[1][2] * p.y) + (view[2][2] * p.z + view[3][2]));
}

} // namespace

GlParticleBatch::~GlParticleBatch() {
    if (cornerBuffer_) glDeleteBuffers(1, &cornerBuffer_);
    if (instanceBuffer_) glDeleteBuffers(1, &instanceBuffer_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

bool GlParticleBatch::Initialize(GlState& state, const std::string& header, std::string& error) {
    state_ = &state;
    if (!program_.Build(header, kVertex, kFragment, {"aCorner", "aCenterSize", "aColor"}, error))
        return false;
    viewProjection_ = program_.Uniform("uViewProjection");
    right_ = program_.Uniform("uRight");
    up_ = program_.Uniform("uUp");
    tint_ = program_.Uniform("uTint");
    hardness_ = program_.Uniform("uHardness");

    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &cornerBuffer_);
    glGenBuffers(1, &instanceBuffer_);
    state.BindVertexArray(vao_);
    state.BindArrayBuffer(cornerBuffer_);
    glBufferData(GL_ARRAY_BUFFER, sizeof kCorners, kCorners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribDivisor(2, 1);
    return true;
}

// The flag tells a group made for no material from one whose material has since gone, as both hold
// a null reference.
GlParticleBatch::Group& GlParticleBatch::GroupFor(const Material* material) {
    for (Group& g : groups_)
        if (g.hasMaterial == (material != nullptr) && g.material.Get() == material) return g;
    Group& g = groups_.emplace_back();
    g.material = Ref<Material>(const_cast<Material*>(material));
    g.hasMaterial = material != nullptr;
    return g;
}

int GlParticleBatch::Draw(const std::vector<ParticleSystem*>& systems, const glm::mat4& view,
                          const glm::mat4& viewProjection) {
    // A group whose material is gone is dropped; the rest keep their storage for the next frame.
    std::erase_if(groups_, [](const Group& g) { return g.hasMaterial && !g.material; });
    for (Group& g : groups_)
        g.instances.clear();

    size_t total = 0;
    for (const ParticleSystem* system : systems) {
        if (system->particles().empty()) continue;
        const Material* material = system->material.Get();
        Group& group = GroupFor(material);
        group.additive = material && material->shader() == kAdditiveShader;
        group.tint = material ? material->color() : glm::vec4(1);
        const float softness =
            material && material->HasProperty(kSoftness) ? material->GetFloat(kSoftness) : kDefaultSoftness;
        group.hardness = 1.f - std::clamp(softness, 0.f, 1.f);
        for (const ParticleSystem::Particle& p : system->particles())
            group.instances.push_back({p.position, p.size, p.color, ViewDepth(view, p.position)});
        total += system->particles().size();
    }
    if (total == 0) return 0;

    // Blended groups first, so the light that additive ones add shows through them; all of them
    // go to the buffer in one upload, each group a stretch of it.
    upload_.clear();
    for (const bool additive : {false, true})
        for (Group& g : groups_) {
            if (g.additive != additive || g.instances.empty()) continue;
            if (!g.additive)
                std::sort(g.instances.begin(), g.instances.end(),
                          [](const Instance& a, const Instance& b) { return a.depth > b.depth; });
            upload_.insert(upload_.end(), g.instances.begin(), g.instances.end());
        }
    GlState& state = *state_;
    state.BindVertexArray(vao_);
    state.BindArrayBuffer(instanceBuffer_);
    const size_t bytes = total * sizeof(Instance);
    // The buffer only grows, so a steady frame re-specifies nothing and just streams its data.
    if (bytes > capacity_) {
        capacity_ = bytes * 2;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), upload_.data());

    program_.Use(state);
    program_.Set(viewProjection_, viewProjection);
    const glm::mat4 cameraToWorld = glm::inverse(view);
    program_.Set(right_, glm::normalize(glm::vec3(cameraToWorld[0])));
    program_.Set(up_, glm::normalize(glm::vec3(cameraToWorld[1])));
    state.Enable(GL_DEPTH_TEST, true);
    state.DepthMask(false);
    state.Enable(GL_CULL_FACE, false);
    state.Enable(GL_BLEND, true);

    int draws = 0;
    size_t first = 0;
    for (const bool additive : {false, true})
        for (const Group& g : groups_) {
            if (g.additive != additive || g.instances.empty()) continue;
            DrawGroup(g, first);
            first += g.instances.size();
            ++draws;
        }

    return draws;
}

void GlParticleBatch::DrawGroup(const Group& group, size_t firstInstance) {
    const auto stride = static_cast<GLsizei>(sizeof(Instance));
    const size_t base = firstInstance * sizeof(Instance);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + offsetof(Instance, position)));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + offsetof(Instance, color)));
    if (group.additive)
        // Light adds to the colour and leaves the frame's alpha as the world left it.
        state_->BlendFunc(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    else
        state_->BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    program_.Set(tint_, group.tint);
    program_.Set(hardness_, group.hardness);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(group.instances.size()));
}

} // namespace Engine
