/*
 * Draws water meshes whose waves exist only in the shading: the fragment stage tilts the normal,
 * and the vertices stay where the mesh puts them. Begin sets what all the frame's water shares and
 * chooses who tests depth, the shader when it gets a scene depth texture or GL when it gets 0.
 * Each Draw then adds one mesh's matrix and material, relying on the program and state Begin left
 * in place. End must follow the last Draw to release texture unit 1. Nothing here restores the
 * depth, cull or blend state.
 */
#include "engine/render/gl/GlWaterPass.h"

#include <string>

#include <glm/gtc/type_ptr.hpp>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/scene/Transform.h"

namespace Engine {
namespace {

// The world position goes on to the fragment stage because the ripples are laid out over world x
// and z, so meshes side by side continue one another's waves.
constexpr const char* kVertex = R"(
in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uViewProjection;
out vec3 vWorld;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    gl_Position = uViewProjection * world;
}
)";

// Depth arithmetic is highp: mediump, the ES default here, cannot tell two far depths apart.
constexpr const char* kFragment = R"(
in vec3 vWorld;
uniform highp sampler2D uDepth;
uniform highp vec2 uClip;
uniform float uOrthographic;
uniform float uHasDepth;
uniform vec3 uEye;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform highp float uTime;
uniform vec4 uShallow;
uniform vec4 uDeep;
uniform vec4 uEdge;
uniform vec4 uHorizon;
uniform float uWaveSpeed;
uniform float uWaveScale;
uniform float uWaveStrength;
uniform float uEdgeWidth;
uniform float uDepthDistance;
out vec4 fragColor;

highp float ViewDistance(highp float depth) {
    highp float n = uClip.x, f = uClip.y;
    if (uOrthographic > 0.5) return n + depth * (f - n);
    highp float z = depth * 2.0 - 1.0;
    return 2.0 * n * f / (f + n - z * (f - n));
}

// One travelling ripple: its height, and its slope along x and z.
vec3 Ripple(highp vec2 p, vec2 direction, float frequency, float speed, float amplitude) {
    highp float phase = dot(direction, p) * frequency + uTime * uWaveSpeed * speed;
    return vec3(sin(phase) * amplitude, direction * (cos(phase) * amplitude * frequency));
}

void main() {
    // Water between the surface and the nearest opaque thing behind it, along the view. The world
    // is drawn into the lower-left corner of its target from the origin, so the fragment's window
    // position is the texel under it whatever part of the target the render scale uses.
    highp float thickness = uDepthDistance;
    if (uHasDepth > 0.5) {
        highp float sceneDepth = texelFetch(uDepth, ivec2(gl_FragCoord.xy), 0).r;
        // The depth test the target without a depth buffer cannot do, as GL_LEQUAL would, made
        // before the waves so a hidden fragment costs no more than the test would have.
        if (sceneDepth < gl_FragCoord.z) discard;
        thickness = max(ViewDistance(sceneDepth) - ViewDistance(gl_FragCoord.z), 0.0);
    }

    highp vec2 p = vWorld.xz * uWaveScale;
    vec3 waves = Ripple(p, vec2(0.8, 0.6), 1.0, 1.0, 0.5) + Ripple(p, vec2(-0.4, 0.92), 1.7, 1.3, 0.3) +
                 Ripple(p, vec2(0.97, -0.26), 2.9, 1.9, 0.15) + Ripple(p, vec2(-0.7, -0.71), 4.3, 2.3, 0.08);
    vec3 normal = normalize(vec3(-waves.y * uWaveStrength, 1.0, -waves.z * uWaveStrength));
    vec3 toEye = normalize(uEye - vWorld);
    float facing = max(dot(normal, toEye), 0.0);
    float fresnel = pow(1.0 - facing, 3.0);

    float deep = clamp(thickness / max(uDepthDistance, 1e-3), 0.0, 1.0);
    vec4 water = mix(uShallow, uDeep, deep);
    water.rgb = mix(water.rgb, uHorizon.rgb, clamp(fresnel * uHorizon.a, 0.0, 1.0));
    water.a = mix(water.a, 1.0, fresnel * uHorizon.a);

    // The band wobbles with the waves, so it reads as lapping water rather than a drawn ring.
    float edge = 0.0;
    if (uHasDepth > 0.5 && uEdgeWidth > 0.0) {
        float width = uEdgeWidth * (1.0 + 0.35 * waves.x);
        edge = (1.0 - smoothstep(0.0, width, thickness)) * uEdge.a;
    }
    vec3 halfway = normalize(uToLight + toEye);
    float glint = pow(max(dot(normal, halfway), 0.0), 80.0) * 0.6;

    vec3 color = mix(water.rgb, uEdge.rgb, edge) + uLightColor * glint;
    fragColor = vec4(min(color, vec3(1.0)), clamp(max(water.a, edge) + glint, 0.0, 1.0));
}
)";

// The material's property names, made once rather than for every draw.
const std::string kShallowColor = "_ShallowColor";
const std::string kDeepColor = "_DeepColor";
const std::string kEdgeColor = "_EdgeColor";
const std::string kHorizonColor = "_HorizonColor";
const std::string kWaveSpeed = "_WaveSpeed";
const std::string kWaveScale = "_WaveScale";
const std::string kWaveStrength = "_WaveStrength";
const std::string kEdgeWidth = "_EdgeWidth";
const std::string kDepthDistance = "_DepthDistance";

} // namespace

// No material counts as not water, so callers need no null check.
bool GlWaterPass::IsWater(const Material* material) { return material && material->shader() == kShader; }

bool GlWaterPass::Initialize(GlState& state, const std::string& header, std::string& error) {
    state_ = &state;
    // The vertex stage reads only the position. The other two names keep the list in step with a
    // mesh layout of position, normal and uv.
    if (!program_.Build(header, kVertex, kFragment, {"aPosition", "aNormal", "aUv"}, error)) return false;
    const GlProgram& p = program_;
    // The values fill Uniforms by position, so this order must match its members exactly. They are
    // all GLint, so the compiler would not notice a swap.
    u_ = {p.Uniform("uModel"),        p.Uniform("uViewProjection"), p.Uniform("uDepth"),
          p.Uniform("uClip"),         p.Uniform("uOrthographic"),   p.Uniform("uHasDepth"),
          p.Uniform("uEye"),          p.Uniform("uToLight"),        p.Uniform("uLightColor"),
          p.Uniform("uTime"),         p.Uniform("uShallow"),        p.Uniform("uDeep"),
          p.Uniform("uEdge"),         p.Uniform("uHorizon"),        p.Uniform("uWaveSpeed"),
          p.Uniform("uWaveScale"),    p.Uniform("uWaveStrength"),   p.Uniform("uEdgeWidth"),
          p.Uniform("uDepthDistance")};
    program_.Use(state);
    // Unit 1, so the unit the other programs draw with keeps its binding.
    glUniform1i(u_.depth, 1);
    return true;
}

void GlWaterPass::Begin(const Camera& camera, const glm::mat4& viewProjection,
                        const glm::vec3& lightDirection, const glm::vec3& lightColor, float time,
                        GLuint sceneDepth) {
    GlState& state = *state_;
    program_.Use(state);
    program_.Set(u_.viewProjection, viewProjection);
    // The shader uses the clip planes to turn depth values into distances along the view. With
    // near 1 and far 3, a depth of 0.5 is 1.5 units away in perspective and 2 in orthographic, so
    // the projection flag below must agree with the matrix.
    program_.Set(u_.clip, glm::vec2(camera.nearClipPlane, camera.farClipPlane));
    program_.Set(u_.orthographic, camera.orthographic ? 1.f : 0.f);
    program_.Set(u_.hasDepth, sceneDepth ? 1.f : 0.f);
    program_.Set(u_.eye, camera.transform().position());
    // Turned around to point from the surface to the light, and made unit length so that it weighs
    // the same as the eye direction in the glint's halfway vector. The direction must not be zero,
    // as that can't be normalized.
    program_.Set(u_.toLight, -glm::normalize(lightDirection));
    program_.Set(u_.lightColor, lightColor);
    program_.Set(u_.time, time);
    // With 0 this leaves unit 1 empty, and the `hasDepth` flag set above keeps the shader from
    // fetching from it.
    state.BindTexture(1, sceneDepth);
    // Hidden behind what stands above it (by the shader's own test where it reads the scene's
    // depth), blended over what lies under it, and leaving the depth to the opaque things so the
    // particles and see-through meshes after it still meet them.
    state.Enable(GL_DEPTH_TEST, !sceneDepth);
    state.DepthMask(false);
    // The surface can be seen from below too. Its normal still points up there, so the shader
    // clamps the facing term at 0 and the horizon tint is at its strongest.
    state.Enable(GL_CULL_FACE, false);
    state.Enable(GL_BLEND, true);
    // Alpha gets its own factors so that coverage builds up: water of alpha 0.5 over a pixel of
    // alpha 0.5 leaves 0.75.
    state.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// The uniforms go to the program in use, so no other program may be bound between Begin and this
// call.
void GlWaterPass::Draw(GLuint vao, GLsizei indexCount, const glm::mat4& model, const Material& m) {
    program_.Set(u_.model, model);
    program_.Set(u_.shallow, m.GetColor(kShallowColor));
    program_.Set(u_.deep, m.GetColor(kDeepColor));
    program_.Set(u_.edge, m.GetColor(kEdgeColor));
    // The colour's alpha scales the tint, so the zero fallback turns it off for materials without
    // this property.
    program_.Set(u_.horizon, m.HasProperty(kHorizonColor) ? m.GetColor(kHorizonColor) : glm::vec4(0));
    program_.Set(u_.waveSpeed, m.GetFloat(kWaveSpeed));
    program_.Set(u_.waveScale, m.GetFloat(kWaveScale));
    // Scales only the tilt of the normal: at 0 the surface shades as flat, but the edge band still
    // wobbles, as it uses the wave height directly.
    program_.Set(u_.waveStrength, m.GetFloat(kWaveStrength));
    // At 0 or less there is no band. The four ripples add up to a height of at most 1.03, and the
    // shader takes 0.35 of that, so a width of 1 wobbles between about 0.64 and 1.36.
    program_.Set(u_.edgeWidth, m.GetFloat(kEdgeWidth));
    // With a distance of 2, water 0.5 deep is a quarter of the way from shallow to deep. Without
    // scene depth the shader takes this distance itself as the thickness, so the fallback of 1
    // gives the full deep colour.
    program_.Set(u_.depthDistance, m.HasProperty(kDepthDistance) ? m.GetFloat(kDepthDistance) : 1.f);
    state_->BindVertexArray(vao);
    // The null pointer is an offset of 0 into the element buffer recorded in the vertex array, so
    // the array must be bound first and its indices must be 32-bit.
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
}

void GlWaterPass::End() {
    // Unbound, so no later draw into the target it is attached to samples it.
    state_->BindTexture(1, 0);
}

} // namespace Engine
