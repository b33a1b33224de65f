#pragma once
#include <vector>

namespace Engine {

// The tinted, textured vertex stage of everything drawn through the quad batch (the sky, lines,
// sprites, the world target's picture, the screen): its attributes are the batch's vertex, its
// matrix "uMvp". The fragment stage here samples one texture at "uTexture".
inline constexpr const char* kUnlitVertex = R"(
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

inline constexpr const char* kUnlitFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    fragColor = vColor * texture(uTexture, vUv);
}
)";

// The quad batch's vertex attributes in the order GlProgram::Build binds them, 0 up.
inline const std::vector<const char*> kUnlitAttributes = {"aPosition", "aUv", "aColor", "aSlot"};

} // namespace Engine
