/*
 * Registers a Mesh loader that splits a path at '#', reads the model file on first use and builds
 * a new mesh from the pieces of the one named. Parsed models stay in a map shared through the
 * loader's capture, so they live as long as the loader does. Failures leave as exceptions.
 */
#include "engine/render/GltfAssets.h"

#include <map>
#include <memory>
#include <stdexcept>

#include "engine/files/AssetDatabase.h"
#include "engine/render/GltfModel.h"

namespace Engine {

void RegisterModelLoaders(AssetDatabase& assets) {
    // A file holds several meshes that templates name one at a time; it is read once.
    auto files = std::make_shared<std::map<std::string, std::unique_ptr<GltfModel>>>();
    assets.RegisterLoader(
        typeid(Mesh), [files](const std::string& path, const std::string& full) -> std::unique_ptr<Asset> {
            const size_t hash = path.find('#');
            if (hash == std::string::npos || hash + 1 == path.size())
                throw std::runtime_error("name the mesh after '#' (\"Models/Wheel.glb#Tyre\")");
            const std::string file = path.substr(0, hash), name = path.substr(hash + 1);
            // This inserts an empty entry for a file not seen before. A failed load erases it
            // again, so the next request retries the file.
            auto& model = (*files)[file];
            if (!model) {
                std::string error;
                model = GltfModel::Load(full, error);
                if (!model) {
                    files->erase(file);
                    throw std::runtime_error(error);
                }
            }
            for (const std::vector<GltfModel::Part>& parts : model->meshes()) {
                // The first piece's name stands for the whole group; the first group that matches
                // wins.
                if (parts.empty() || parts.front().mesh->name() != name) continue;
                auto joined = std::make_unique<Mesh>();
                joined->SetName(name);
                for (const GltfModel::Part& part : parts) {
                    const Mesh& m = *part.mesh;
                    // Indices count from the start of their own piece. If 24 vertices are already
                    // joined, index 0 of the next piece becomes 24.
                    const auto first = static_cast<uint32_t>(joined->vertices.size());
                    joined->vertices.insert(joined->vertices.end(), m.vertices.begin(), m.vertices.end());
                    // Pieces without normals or coordinates get zeros, so the arrays stay in step.
                    auto normals = m.normals;
                    // Missing normals are filled with (0, 1, 0), straight up, and missing
                    // coordinates with (0, 0); surplus entries are cut off.
                    normals.resize(m.vertices.size(), glm::vec3(0, 1, 0));
                    joined->normals.insert(joined->normals.end(), normals.begin(), normals.end());
                    auto uv = m.uv;
                    uv.resize(m.vertices.size(), glm::vec2(0));
                    joined->uv.insert(joined->uv.end(), uv.begin(), uv.end());
                    for (uint32_t i : m.triangles)
                        joined->triangles.push_back(first + i);
                }
                return joined;
            }
            throw std::runtime_error(file + " has no mesh named '" + name + "'");
        });
}

} // namespace Engine
