#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/render/gl/GlApi.h"
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Ref.h"
#include "engine/render/RendererRegistry.h"
#include "engine/render/ScreenDrawList.h"
#include "engine/render/Texture2D.h"
#include "engine/render/gl/GlFontAtlas.h"
#include "engine/render/gl/GlProgram.h"
#include "engine/render/gl/GlQuadBatch.h"

namespace Engine {

class Camera;
class LineRenderer;
class Material;
class Mesh;
class MeshRenderer;
class ParticleSystem;
class SpriteRenderer;

// Draws into the current GL context: the main camera's view of the meshes, sprites and particles
// listed in the RendererRegistry, then the screen draw list it is handed (the UI, built above this
// layer). It owns every GL object it makes; the window owns the context and presents the frame.
class GlRenderer {
public:
    GlRenderer() = default;
    // The context must still be current, as GL objects are released here.
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // With a GL 3.3 (or ES 3.0) context current: compiles shaders and makes buffers. False with
    // lastError() set when a shader does not build.
    bool Initialize();
    const std::string& lastError() const { return lastError_; }

    // One frame into the bound framebuffer, `widthPx` x `heightPx`: the world, then `screen`
    // over it in pixels. At a `renderScale` other than 1 the world is drawn off screen at that
    // fraction of the frame's size and stretched over it; the screen list stays at full size, so
    // the UI is sharp whatever the world costs.
    void RenderFrame(int widthPx, int heightPx, const ScreenDrawList& screen, float renderScale = 1.f);
    // The size in pixels the world was drawn at in the last frame.
    glm::ivec2 worldSize() const { return worldSize_; }
    // The draw calls the last frame made, for the debug overlay and the benchmarks.
    int drawCalls() const { return drawCalls_; }
    // The CPU time the last frame took to hand its work to the driver, in seconds.
    double frameCpuSeconds() const { return frameCpuSeconds_; }

    // The framebuffer as RGBA, top row first, as image files store it.
    std::vector<uint8_t> ReadPixels(int widthPx, int heightPx) const;
    static bool WritePng(const std::string& path, int widthPx, int heightPx,
                         const std::vector<uint8_t>& rgba);

    // The world's single directional light, as the direction it shines in, and the sky light.
    glm::vec3 lightDirection{-0.321f, -0.766f, 0.557f};
    glm::vec3 lightColor{0.7f};
    glm::vec3 ambientColor{0.45f};

private:
    struct MeshBuffers {
        GLuint vao = 0;
        GLuint vbo = 0;
        GLuint ebo = 0;
        GLsizei indexCount = 0;
        // The mesh uploaded: a model's meshes can be freed, and a new one made at the same address.
        Ref<Mesh> owner;
    };

    // Locations read once when the programs are built.
    struct LitUniforms {
        GLint model = -1, viewProjection = -1, normalMatrix = -1, color = -1, toLight = -1, lightColor = -1,
              ambient = -1, eye = -1, rim = -1;
    };
    struct OutlineUniforms {
        GLint model = -1, viewProjection = -1, viewport = -1, pixels = -1, color = -1;
    };
    struct UnlitUniforms {
        GLint mvp = -1;
    };

    // The off-screen target the world is drawn into at a render scale other than 1.
    struct WorldTarget {
        GLuint framebuffer = 0;
        GLuint color = 0;
        GLuint depth = 0;
        glm::ivec2 size{0};
    };

    // The world target at `size`, made again only when the size changes; false (and nothing
    // kept) when the driver cannot complete it, and the world is then drawn at full size.
    bool PrepareWorldTarget(glm::ivec2 size);
    void ReleaseWorldTarget();
    // The world target stretched over the whole frame bound now.
    void PresentWorldTarget(int widthPx, int heightPx);
    void Clear(const Camera* camera);
    // The enabled GradientBackground over the whole frame, before anything else, so the world is
    // drawn over its sky.
    void DrawBackground(int widthPx, int heightPx);
    // One textured quad over the whole frame in pixels, its colours blended from bottom to top.
    void DrawScreenQuad(int widthPx, int heightPx, GLuint texture, const glm::vec4& bottom,
                        const glm::vec4& top);
    // Opaque meshes, then the lines (so see-through water still tints what lies under it), then
    // see-through meshes.
    void DrawMeshes(const Camera& camera, const glm::mat4& viewProjection,
                    const std::vector<MeshRenderer*>& renderers, const std::vector<LineRenderer*>& lines);
    void DrawMesh(const MeshRenderer& renderer);
    // The outline of a material whose "_OutlineWidth" is above 0: the mesh's back faces pushed out
    // on screen by that width, drawn before the mesh so only the rim beyond its edge shows.
    void DrawOutline(const MeshBuffers& buffers, const Material& material, const glm::mat4& model);
    void DrawLines(const Camera& camera, const glm::mat4& viewProjection,
                   const std::vector<LineRenderer*>& lines);
    void DrawSpritesAndParticles(const Camera& camera, const glm::mat4& viewProjection,
                                 const RendererRegistry::Drawables& drawables);
    void DrawScreen(const ScreenDrawList& screen, int widthPx, int heightPx);
    void DrawText(const ScreenDrawList::TextRun& run);

    const MeshBuffers& Buffers(const Mesh& mesh);
    // The GL texture for `texture`, uploaded the first time it is asked for; white for none.
    GLuint TextureFor(Texture2D* texture);
    // Forgets uploads whose texture has been destroyed, so their GL textures go too.
    void ReleaseDeadTextures();
    // Forgets the buffers of meshes that have been destroyed.
    void ReleaseDeadMeshes();
    static void DeleteBuffers(MeshBuffers& buffers);
    // The bake nearest `pixelSize` for the font, made on first use; null if the font is missing.
    const GlFontAtlas* Atlas(const std::string& font, float pixelSize);

    static GLuint MakeTexture(int width, int height, const uint8_t* rgba, bool smooth);

    GlProgram lit_;
    GlProgram unlit_;
    GlProgram outline_;
    LitUniforms litUniforms_;
    OutlineUniforms outlineUniforms_;
    UnlitUniforms unlitUniforms_;
    GlQuadBatch batch_;
    GLuint whiteTexture_ = 0;
    GLuint particleTexture_ = 0;
    bool initialized_ = false;
    std::string lastError_;
    glm::ivec2 viewportPx_{0};
    glm::ivec2 worldSize_{0};
    int drawCalls_ = 0;
    double frameCpuSeconds_ = 0;
    // Draws made outside the batch this frame.
    int meshDraws_ = 0;
    WorldTarget target_;
    glm::mat4 viewProjection_{1};
    // What DrawSpritesAndParticles sorts: one sprite or particle system.
    struct SortedItem {
        int order;
        float depth;
        const SpriteRenderer* sprite;
        const ParticleSystem* particles;
    };
    // Scratch kept from frame to frame so a steady frame does not allocate for it.
    std::vector<glm::vec3> linePoints_;
    std::vector<glm::vec3> lineSides_;
    std::vector<MeshRenderer*> opaque_;
    std::vector<MeshRenderer*> transparent_;
    std::vector<SortedItem> items_;
    std::unordered_map<const Mesh*, MeshBuffers> meshes_;
    std::unordered_map<GLuint, Ref<Texture2D>> textures_;
    std::map<std::pair<std::string, int>, std::unique_ptr<GlFontAtlas>> fonts_;
};

} // namespace Engine
