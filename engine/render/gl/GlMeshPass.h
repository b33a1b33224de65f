#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/gl/GlApi.h"
#include "engine/render/gl/GlProgram.h"
#include "engine/render/gl/GlResources.h"
#include "engine/render/gl/GlState.h"
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace Engine {

class Camera;
class Material;
class MeshRenderer;

// The world's lit meshes. Opaque ones are sorted by texture and mesh, and each run of one mesh and
// texture is one instanced draw; opaque batches of few vertices in all go into one merged draw per
// texture instead, placed in the world on the CPU: a level's props are many meshes of one or a few
// copies, while its coins are many copies of one mesh, which instancing serves. See-through ones
// keep their order, farthest first, and only neighbours in it share a draw. A material whose
// "_OutlineWidth" is above 0 gets an outline: the mesh's back faces pushed out on screen by that
// width, drawn before the mesh so only the rim beyond its edge shows.
class GlMeshPass {
public:
    GlMeshPass() = default;
    // The context must still be current, as GL objects are released here.
    ~GlMeshPass();
    GlMeshPass(const GlMeshPass&) = delete;
    GlMeshPass& operator=(const GlMeshPass&) = delete;

    // Needs a current context; false with `error` set when a shader does not build. Binds through
    // `state` and uploads through `resources`, which must outlive this.
    bool Initialize(GlState& state, GlResources& resources, const std::string& header, std::string& error);

    // The frame's meshes, seen from `camera`: sorted into batches, their instances uploaded. Those
    // of "Water" material are left out, into `water`, for the water's own pass.
    void Prepare(const Camera& camera, const std::vector<MeshRenderer*>& renderers,
                 std::vector<MeshRenderer*>& water);
    // The opaque batches, writing depth, lit by the light given as the direction it shines in;
    // `viewportPx` is the size of the picture drawn into, which outlines are measured in.
    void DrawOpaque(const Camera& camera, const glm::mat4& viewProjection, glm::ivec2 viewportPx,
                    const glm::vec3& lightDirection, const glm::vec3& lightColor,
                    const glm::vec3& ambientColor);
    // The see-through batches over what is drawn, depth-tested but leaving the depth alone.
    void DrawTransparent();
    // The draw calls made since Prepare.
    int draws() const { return draws_; }

private:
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
        GlResources::MeshBuffers* buffers;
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
        GlResources::MeshBuffers* buffers;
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
    // What one batch brings to the merged geometry, but for its instances.
    struct MergedSource {
        // The mesh, by its upload.
        uint32_t meshOrder;
        GLuint texture;
        bool mirrored;
        size_t instanceCount;
        bool operator==(const MergedSource&) const = default;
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
    struct OutlineUniforms {
        GLint model = -1, viewProjection = -1, viewport = -1, pixels = -1, color = -1;
    };

    // Appends the batches of sorted `items` to batches_, their instances to instances_.
    void AppendBatches(const std::vector<MeshItem>& items);
    // Uploads instances_ to the instance buffer, which only grows.
    void UploadInstances();
    void MergeSmallBatches(size_t opaqueBatches);
    void DrawMerged();
    // Points the per-instance attributes of `buffers`' vertex array, bound now, at instance `first`.
    void PointInstancesAt(GlResources::MeshBuffers& buffers, size_t first);
    void DrawMeshBatch(const MeshBatch& batch);
    void DrawOutline(const GlResources::MeshBuffers& buffers, const Material& material,
                     const glm::mat4& model);

    GlState* state_ = nullptr;
    GlResources* resources_ = nullptr;
    GlProgram lit_;
    GlProgram outline_;
    LitUniforms litUniforms_;
    OutlineUniforms outlineUniforms_;
    GLuint instanceBuffer_ = 0;
    size_t instanceCapacity_ = 0;
    GLuint mergedVao_ = 0;
    GLuint mergedVbo_ = 0;
    GLuint mergedEbo_ = 0;
    GLuint identityBuffer_ = 0;
    size_t mergedVertexCapacity_ = 0;
    size_t mergedIndexCapacity_ = 0;
    glm::mat4 viewProjection_{1};
    glm::ivec2 viewportPx_{0};
    int draws_ = 0;
    // Where the see-through batches begin in batches_.
    size_t opaqueBatches_ = 0;
    // Scratch kept from frame to frame so a steady frame does not allocate for it.
    std::vector<MeshItem> opaque_;
    std::vector<MeshItem> transparent_;
    std::vector<MeshBatch> batches_;
    std::vector<Instance> instances_;
    std::vector<MergedVertex> mergedVertices_;
    std::vector<uint32_t> mergedIndices_;
    std::vector<MergedRun> mergedRuns_;
    // What this frame's merged geometry is made of, and what the geometry built last was made of.
    std::vector<MergedSource> mergedSources_;
    std::vector<Instance> mergedInstances_;
    std::vector<MergedSource> heldMergedSources_;
    std::vector<Instance> heldMergedInstances_;
    // What the instance buffer holds: a frame where nothing moved uploads none of it.
    std::vector<Instance> heldInstances_;
};

} // namespace Engine
