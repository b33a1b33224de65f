#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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
#include "engine/render/gl/GlParticleBatch.h"
#include "engine/render/gl/GlProgram.h"
#include "engine/render/gl/GlQuadBatch.h"
#include "engine/render/gl/GlState.h"
#include "engine/render/gl/GlWaterPass.h"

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
        // Counts uploads, so draws sorted by mesh come out in the same order on every run.
        uint32_t order = 0;
        // The mesh uploaded: a model's meshes can be freed, and a new one made at the same address.
        Ref<Mesh> owner;
        // The instance its vertex array's per-instance attributes point at. A steady frame puts a
        // mesh's batch at the same place in the instance buffer, so they are pointed again only
        // when it moves.
        size_t instancesAt = 0;
    };

    // What one lit mesh draw needs of its renderer, read by the instanced lit shader per instance.
    struct Instance {
        glm::mat4 model;
        glm::vec3 normalMatrix[3];
        glm::vec4 color;
        // rgb the glow's colour, a the exponent that narrows it towards the silhouette; 0 for none.
        glm::vec4 rim;
    };
    // A lit mesh of this frame, sorted before it is drawn.
    struct MeshItem {
        MeshBuffers* buffers;
        GLuint texture;
        bool mirrored;
        // The material, when it asks for an outline.
        const Material* outline;
        // Scene order, which draws that sort equal keep.
        uint32_t sceneIndex;
        float depth;
        Instance instance;
    };
    // Neighbouring items of one mesh, texture and winding, drawn in one instanced call.
    struct MeshBatch {
        MeshBuffers* buffers;
        GLuint texture;
        bool mirrored;
        const Material* outline;
        size_t firstInstance;
        size_t instanceCount;
        // Drawn in the merged geometry of its texture instead of a call of its own.
        bool merged = false;
    };
    // A vertex of the merged geometry: placed in the world on the CPU, with what an instance
    // would carry, so the lit shader draws it with an identity model.
    struct MergedVertex {
        glm::vec3 position;
        glm::vec3 normal;
        glm::vec2 uv;
        glm::vec4 color;
        glm::vec4 rim;
    };
    // The merged geometry of one texture: a stretch of the merged indices.
    struct MergedRun {
        GLuint texture;
        size_t firstIndex;
        size_t indexCount;
    };

    // Locations read once when the programs are built.
    struct LitUniforms {
        GLint viewProjection = -1, toLight = -1, lightColor = -1, ambient = -1, eye = -1;
    };
    struct PresentUniforms {
        GLint mvp = -1, uvBounds = -1;
    };
    struct OutlineUniforms {
        GLint model = -1, viewProjection = -1, viewport = -1, pixels = -1, color = -1;
    };
    struct UnlitUniforms {
        GLint mvp = -1;
    };

    // The off-screen target the world is drawn into at a render scale other than 1. It is made at
    // the largest world size asked for at one frame size, and the world is drawn into its
    // lower-left corner: the resolution governor moves the scale a step at a time, and re-making
    // the target at every step would cost the driver a new texture and depth buffer each frame.
    struct WorldTarget {
        GLuint framebuffer = 0;
        GLuint color = 0;
        // A texture, so the water can read the opaque depth where it lies without a copy.
        GLuint depth = 0;
        // The same colour and no depth, for the water: drawing into `framebuffer` while sampling
        // its depth is a feedback loop. 0 where the driver cannot complete it, and the water then
        // has no band.
        GLuint waterFramebuffer = 0;
        // Where the world is drawn when the driver multisamples: colour and depth renderbuffers
        // of `samples` samples, resolved into the textures above before the water reads the depth
        // and before the frame is stretched, so edges come out smooth at any render scale. All 0
        // where multisampling is not to be had, and the world is drawn into the textures directly.
        GLuint msaaFramebuffer = 0;
        GLuint msaaColor = 0;
        GLuint msaaDepth = 0;
        // The multisampled colour and no depth, for the water as `waterFramebuffer` is.
        GLuint msaaWaterFramebuffer = 0;
        int samples = 0;
        // The corner the world is drawn into this frame, in pixels.
        glm::ivec2 size{0};
        // The pixels made, and the frame size they were made for.
        glm::ivec2 capacity{0};
        glm::ivec2 frame{0};
    };

    // The world target holding `size` for a frame of `frame`; made again only to grow at one frame
    // size, or when the frame size changes. False (and nothing kept) when the driver cannot
    // complete it, and the world is then drawn at full size.
    bool PrepareWorldTarget(glm::ivec2 size, glm::ivec2 frame);
    void ReleaseWorldTarget();
    // Adds the multisampled framebuffers to a complete world target; leaves none when the driver
    // cannot complete them.
    void PrepareMultisampledTarget(glm::ivec2 capacity);
    // The framebuffer the world is drawn into while the target is used.
    GLuint WorldFramebuffer() const {
        return target_.msaaFramebuffer ? target_.msaaFramebuffer : target_.framebuffer;
    }
    // Resolves the multisampled world's `mask` (colour or depth) into the target's textures. Leaves
    // the target's framebuffers bound: the caller binds the one it draws into next.
    void ResolveWorldTarget(GLbitfield mask);
    // The world target's used corner stretched over the whole frame bound now.
    void PresentWorldTarget(int widthPx, int heightPx);
    void Clear(const Camera* camera);
    // The enabled GradientBackground over the whole frame, before anything else, so the world is
    // drawn over its sky.
    void DrawBackground(int widthPx, int heightPx);
    // One textured quad over the whole frame in pixels, its colours blended from bottom to top.
    void DrawScreenQuad(int widthPx, int heightPx, GLuint texture, const glm::vec4& bottom,
                        const glm::vec4& top);
    // Opaque meshes, then the lines (so see-through water still tints what lies under it), then
    // see-through meshes. Opaque ones are sorted by texture and mesh, and each run of one mesh and
    // texture is one instanced draw; see-through ones keep their order, farthest first, and only
    // neighbours in it share a draw.
    void DrawMeshes(const Camera& camera, const glm::mat4& viewProjection,
                    const std::vector<MeshRenderer*>& renderers, const std::vector<LineRenderer*>& lines);
    // Appends the batches of sorted `items` to batches_, their instances to instances_.
    void AppendBatches(const std::vector<MeshItem>& items);
    // Uploads instances_ to the instance buffer, which only grows.
    void UploadInstances();
    // Opaque batches of few vertices in all go into one merged draw per texture instead of a call
    // each: a level's props are many meshes of one or a few copies, while its coins are many
    // copies of one mesh, which instancing serves.
    void MergeSmallBatches(size_t opaqueBatches);
    void DrawMerged();
    // Points the per-instance attributes of `buffers`' vertex array, bound now, at instance `first`.
    void PointInstancesAt(MeshBuffers& buffers, size_t first);
    void DrawMeshBatch(const MeshBatch& batch);
    // The outline of a material whose "_OutlineWidth" is above 0: the mesh's back faces pushed out
    // on screen by that width, drawn before the mesh so only the rim beyond its edge shows.
    void DrawOutline(const MeshBuffers& buffers, const Material& material, const glm::mat4& model);
    // The meshes of "Water" material after the opaque ones, reading the opaque depth from the
    // world target's depth texture when the world is drawn off screen and the camera asks for it.
    void DrawWater(const Camera& camera, const glm::mat4& viewProjection);
    void DrawLines(const Camera& camera, const glm::mat4& viewProjection,
                   const std::vector<LineRenderer*>& lines);
    void DrawSpritesAndParticles(const Camera& camera, const glm::mat4& viewProjection,
                                 const RendererRegistry::Drawables& drawables);
    void DrawScreen(const ScreenDrawList& screen, int widthPx, int heightPx);
    void DrawText(const ScreenDrawList::TextRun& run);
    // The lines of textScratch_ into lineSpans_, broken at '\n' and, with `maxWidth` above 0,
    // between words; a word wider than that alone keeps a line of its own rather than being cut.
    void LayOutLines(const GlFontAtlas& atlas, float maxWidth);

    MeshBuffers& Buffers(const Mesh& mesh);
    // The GL texture for `texture`, uploaded the first time it is asked for; white for none.
    GLuint TextureFor(Texture2D* texture);
    // Forgets uploads whose texture has been destroyed, so their GL textures go too.
    void ReleaseDeadTextures();
    // Forgets the buffers of meshes that have been destroyed.
    void ReleaseDeadMeshes();
    void DeleteBuffers(MeshBuffers& buffers);
    // The bake nearest `pixelSize` for the font, made on first use; null if the font is missing.
    const GlFontAtlas* Atlas(std::string_view font, float pixelSize);

    GLuint MakeTexture(int width, int height, const uint8_t* rgba, bool smooth);

    // Every pass binds and switches through it; declared first, as the batches keep it.
    GlState state_;
    GlProgram lit_;
    GlProgram unlit_;
    GlProgram sky_;
    GlProgram outline_;
    GlProgram present_;
    // The screen's programs of 1, 2, 4 and 8 texture slots, and where each takes its matrix.
    std::array<GlProgram, 4> screenPrograms_;
    std::array<GLint, 4> screenMvp_{};
    LitUniforms litUniforms_;
    PresentUniforms presentUniforms_;
    OutlineUniforms outlineUniforms_;
    UnlitUniforms unlitUniforms_;
    UnlitUniforms skyUniforms_;
    GlQuadBatch batch_;
    GlParticleBatch particleBatch_;
    GlWaterPass water_;
    GLuint whiteTexture_ = 0;
    GLuint instanceBuffer_ = 0;
    size_t instanceCapacity_ = 0;
    GLuint mergedVao_ = 0;
    GLuint mergedVbo_ = 0;
    GLuint mergedEbo_ = 0;
    GLuint identityBuffer_ = 0;
    size_t mergedVertexCapacity_ = 0;
    size_t mergedIndexCapacity_ = 0;
    uint32_t meshUploads_ = 0;
    // The framebuffer bound when the renderer was made, which the frame goes to: the window's is
    // not always 0 (a browser canvas, a test's own target). Read once, as a query of GL state
    // waits for the driver (and in the browser crosses into JavaScript) every time.
    GLuint frameFramebuffer_ = 0;
    // Whether this frame's world is drawn into the world target.
    bool offscreen_ = false;
    // The screen's pixel matrix, for the screen programs as the batch puts them in place.
    glm::mat4 screenPixels_{1};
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
    // What DrawSpritesAndParticles sorts: one sprite.
    struct SortedItem {
        int order;
        float depth;
        const SpriteRenderer* sprite;
        uint32_t sceneIndex;
    };
    // Scratch kept from frame to frame so a steady frame does not allocate for it.
    std::vector<glm::vec3> linePoints_;
    std::vector<glm::vec3> lineSides_;
    std::vector<MeshItem> opaque_;
    std::vector<MeshItem> transparent_;
    std::vector<MeshBatch> batches_;
    std::vector<Instance> instances_;
    std::vector<MergedVertex> mergedVertices_;
    std::vector<uint32_t> mergedIndices_;
    // What the instance and merged buffers hold: a frame where nothing moved uploads none of them.
    std::vector<Instance> heldInstances_;
    std::vector<MergedVertex> heldMergedVertices_;
    std::vector<uint32_t> heldMergedIndices_;
    std::vector<MergedRun> mergedRuns_;
    std::vector<MeshRenderer*> waterMeshes_;
    struct LineSpan {
        size_t start;
        size_t length;
    };
    std::u32string textScratch_;
    std::vector<LineSpan> lineSpans_;
    std::vector<SortedItem> items_;
    std::unordered_map<const Mesh*, MeshBuffers> meshes_;
    std::unordered_map<GLuint, Ref<Texture2D>> textures_;
    struct FontBake {
        std::string font;
        int bake;
        std::unique_ptr<GlFontAtlas> atlas;
    };
    // A handful at most: a list searched in place needs no key made for each lookup.
    std::vector<FontBake> fonts_;
};

} // namespace Engine
