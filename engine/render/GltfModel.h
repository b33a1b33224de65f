#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace Engine {

class GameObject;
class Transform;

// A model read from a binary glTF 2.0 file (.glb): its meshes with normals and one base colour per
// material, and its node hierarchy. glTF's axes are right-handed and ours left-handed, so
// everything is mirrored along Z as it is read (positions, normals, node poses) and the triangles
// turn round, which keeps their front faces in front. The model owns the meshes and materials
// that its instances draw with; they draw nothing once it is gone.
class GltfModel {
public:
    // One drawable piece of a glTF mesh: its triangles and its material (null for glTF's default,
    // which is white).
    struct Part {
        std::unique_ptr<Mesh> mesh;
        Material* material = nullptr;
    };
    struct Node {
        std::string name;
        glm::vec3 position{0};
        glm::quat rotation{1, 0, 0, 0};
        glm::vec3 scale{1};
        // Index into meshes(), or -1 for a node that only groups others.
        int mesh = -1;
        std::vector<int> children;
    };

    // Nodes nest at most this deep, as objects inside objects do in scenes.
    static constexpr size_t kMaxNodeDepth = 64;

    // Null, with `error` naming the file, the accessor, view, mesh or node and what is wrong, for a
    // file that cannot be read as a binary file, is not a glTF binary, has a JSON chunk past the
    // limits of JSON files, holds data that runs past its view or buffer, a mesh without positions
    // or with indices out of range, or nodes that are not a tree.
    static std::unique_ptr<GltfModel> Load(const std::string& path, std::string& error);
    // The same from a file's bytes held in memory; `path` names them in errors.
    static std::unique_ptr<GltfModel> Parse(std::span<const uint8_t> bytes, const std::string& path,
                                            std::string& error);

    const std::vector<std::vector<Part>>& meshes() const { return meshes_; }
    const std::vector<Node>& nodes() const { return nodes_; }
    // The nodes of the file's default scene (every parentless node when it names none).
    const std::vector<int>& roots() const { return roots_; }

    // The scene as objects under `parent` (or at the scene's root): one object per node, posed and
    // named as the node; a node's mesh is drawn by a MeshRenderer on it, or with several pieces
    // by one child object per piece. Returns the object made for the file, named `name`.
    GameObject* Instantiate(const std::string& name, Transform* parent = nullptr) const;

private:
    GltfModel() = default;
    void Build(const Node& node, Transform& parent) const;

    std::vector<std::unique_ptr<Material>> materials_;
    std::vector<std::vector<Part>> meshes_;
    std::vector<Node> nodes_;
    std::vector<int> roots_;
};

} // namespace Engine
