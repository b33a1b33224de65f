/*
 * Builds a glTF model in memory from materials, meshes and nodes, then writes it as one binary
 * file. The Add methods return indices that later calls refer to, so materials come before the
 * pieces that use them, and parents before their children. Geometry goes into a single shared
 * buffer through AddAccessor. Positions, normals, triangle winding and node poses are all mirrored
 * in Z on the way in, and must stay in agreement.
 */
#include "engine/render/GltfBuilder.h"

#include <cstring>

#include <tiny_gltf.h>

namespace Engine {
namespace {

// Appends `bytes` to the file's one buffer as a view and an accessor of `count` elements; returns
// the accessor.
int AddAccessor(tinygltf::Model& model, const void* bytes, size_t size, size_t count, int componentType,
                int type, int target) {
    std::vector<unsigned char>& data = model.buffers[0].data;
    // Views start on four-byte boundaries, as the format asks.
    while (data.size() % 4 != 0)
        data.push_back(0);
    tinygltf::BufferView view;
    view.buffer = 0;
    // Taken after the padding and before the bytes go in: with 10 bytes already stored, two zeros
    // are added and the view starts at 12.
    view.byteOffset = data.size();
    view.byteLength = size;
    view.target = target;
    data.insert(data.end(), static_cast<const unsigned char*>(bytes),
                static_cast<const unsigned char*>(bytes) + size);
    model.bufferViews.push_back(view);
    tinygltf::Accessor accessor;
    accessor.bufferView = static_cast<int>(model.bufferViews.size()) - 1;
    accessor.componentType = componentType;
    accessor.type = type;
    accessor.count = count;
    model.accessors.push_back(accessor);
    return static_cast<int>(model.accessors.size()) - 1;
}

// Negating Z is its own inverse, so applying it twice gives back the original vector.
glm::vec3 Mirror(glm::vec3 v) { return {v.x, v.y, -v.z}; }

} // namespace

struct GltfBuilder::Data {
    tinygltf::Model model;
};

GltfBuilder::GltfBuilder() : data_(std::make_unique<Data>()) {
    // AddAccessor relies on buffer 0 and AddNode on scene 0, so both exist from the start.
    data_->model.buffers.emplace_back();
    data_->model.scenes.emplace_back();
    data_->model.defaultScene = 0;
    data_->model.asset.version = "2.0";
    data_->model.asset.generator = "Tidewick";
}

// Defined here, where Data is complete, because unique_ptr needs the full type to delete it.
GltfBuilder::~GltfBuilder() = default;

int GltfBuilder::AddMaterial(const std::string& name, const glm::vec4& baseColor) {
    tinygltf::Material m;
    m.name = name;
    m.pbrMetallicRoughness.baseColorFactor = {baseColor.r, baseColor.g, baseColor.b, baseColor.a};
    // Non-metallic and fully rough. The format's default for metallic is 1, so it has to be set.
    m.pbrMetallicRoughness.metallicFactor = 0;
    m.pbrMetallicRoughness.roughnessFactor = 1;
    data_->model.materials.push_back(m);
    return static_cast<int>(data_->model.materials.size()) - 1;
}

int GltfBuilder::AddMesh(const std::string& name, const std::vector<Piece>& pieces) {
    tinygltf::Model& model = data_->model;
    tinygltf::Mesh mesh;
    mesh.name = name;
    for (const Piece& piece : pieces) {
        std::vector<glm::vec3> positions, normals;
        glm::vec3 lo(0), hi(0);
        for (size_t i = 0; i < piece.mesh->vertices.size(); ++i) {
            positions.push_back(Mirror(piece.mesh->vertices[i]));
            // The first vertex seeds both bounds. Starting from zero would stretch them: heights
            // from 2 to 5 would get a minimum of 0. A piece without vertices keeps zero bounds.
            lo = i == 0 ? positions.back() : glm::min(lo, positions.back());
            hi = i == 0 ? positions.back() : glm::max(hi, positions.back());
        }
        for (const glm::vec3& n : piece.mesh->normals)
            normals.push_back(Mirror(n));
        // The mirror turns the winding round; the reader turns it back.
        std::vector<uint32_t> indices;
        // A triangle (0, 1, 2) is stored as (0, 2, 1). One or two indices left over at the end are
        // dropped.
        for (size_t i = 0; i + 2 < piece.mesh->triangles.size(); i += 3)
            indices.insert(indices.end(), {piece.mesh->triangles[i], piece.mesh->triangles[i + 2],
                                           piece.mesh->triangles[i + 1]});
        tinygltf::Primitive p;
        p.mode = TINYGLTF_MODE_TRIANGLES;
        p.material = piece.material;
        p.attributes["POSITION"] =
            AddAccessor(model, positions.data(), positions.size() * sizeof(glm::vec3), positions.size(),
                        TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, TINYGLTF_TARGET_ARRAY_BUFFER);
        // Readers size their bounds from these; the format asks for them on positions.
        model.accessors.back().minValues = {lo.x, lo.y, lo.z};
        // The last accessor is still the one for positions here; adding normals or indices first
        // would put the bounds on the wrong one.
        model.accessors.back().maxValues = {hi.x, hi.y, hi.z};
        // The format wants as many normals as positions, so a piece whose counts differ is written
        // without normals.
        if (normals.size() == positions.size())
            p.attributes["NORMAL"] =
                AddAccessor(model, normals.data(), normals.size() * sizeof(glm::vec3), normals.size(),
                            TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, TINYGLTF_TARGET_ARRAY_BUFFER);
        // Indices stay relative to the piece's own vertices, since each primitive has its own
        // position accessor.
        p.indices = AddAccessor(model, indices.data(), indices.size() * sizeof(uint32_t), indices.size(),
                                TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR,
                                TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
        mesh.primitives.push_back(p);
    }
    model.meshes.push_back(mesh);
    return static_cast<int>(model.meshes.size()) - 1;
}

int GltfBuilder::AddNode(const std::string& name, int parent, int mesh, const glm::vec3& position,
                         const glm::quat& rotation, const glm::vec3& scale) {
    tinygltf::Model& model = data_->model;
    tinygltf::Node node;
    node.name = name;
    node.mesh = mesh;
    const glm::vec3 p = Mirror(position);
    node.translation = {p.x, p.y, p.z};
    // Mirroring Z reverses turns about X and Y but keeps those about Z. A quarter turn about Y,
    // (0, 0.707, 0, 0.707), becomes (0, -0.707, 0, 0.707), in the format's x, y, z, w order.
    node.rotation = {-rotation.x, -rotation.y, rotation.z, rotation.w};
    // Scale along the axes is the same on both sides of the mirror.
    node.scale = {scale.x, scale.y, scale.z};
    model.nodes.push_back(node);
    const int index = static_cast<int>(model.nodes.size()) - 1;
    // A parent must already have been added; a negative or later index makes the node a root of
    // the scene.
    if (parent >= 0 && parent < index)
        model.nodes[static_cast<size_t>(parent)].children.push_back(index);
    else
        model.scenes[0].nodes.push_back(index);
    return index;
}

bool GltfBuilder::Write(const std::string& path, std::string& error) const {
    tinygltf::TinyGLTF writer;
    tinygltf::Model model = data_->model;
    // Padded on a copy, so the builder stays unchanged and can be added to and written again. The
    // length rounds up to a multiple of four: 10 becomes 12, and 12 stays 12.
    model.buffers[0].data.resize((model.buffers[0].data.size() + 3) / 4 * 4, 0);
    // The last flag selects the binary form, which holds the JSON and the buffer in one file.
    if (!writer.WriteGltfSceneToFile(&model, path, false, false, false, true)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace Engine
