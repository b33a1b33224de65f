#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/Mesh.h"

namespace Engine {

// Writes a binary glTF 2.0 file (.glb) from meshes, colours and nodes given in the engine's axes;
// GltfModel reads it back as it was given (both mirror along Z the same way). Content tools build
// models with it, and tests make the files they read.
class GltfBuilder {
public:
    GltfBuilder();
    ~GltfBuilder();
    GltfBuilder(const GltfBuilder&) = delete;
    GltfBuilder& operator=(const GltfBuilder&) = delete;

    // A material of one base colour; returns its index.
    int AddMaterial(const std::string& name, const glm::vec4& baseColor);
    // A mesh of one piece per (triangles, material) pair; returns its index.
    struct Piece {
        const Mesh* mesh;
        int material;
    };
    int AddMesh(const std::string& name, const std::vector<Piece>& pieces);
    // A node under `parent` (-1 for a root of the scene), drawing `mesh` (-1 for none); returns its
    // index.
    int AddNode(const std::string& name, int parent, int mesh, const glm::vec3& position = glm::vec3(0),
                const glm::quat& rotation = glm::quat(1, 0, 0, 0), const glm::vec3& scale = glm::vec3(1));

    // False with `error` set when the file cannot be written.
    bool Write(const std::string& path, std::string& error) const;

private:
    struct Data;
    std::unique_ptr<Data> data_;
};

} // namespace Engine
