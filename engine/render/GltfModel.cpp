/*
 * Turns a glTF binary into meshes, materials and nodes in the engine's axes, then builds scene
 * objects from them as often as asked. Load reads materials first, then meshes, nodes and roots,
 * because each step stores pointers or indices into what came before. The helpers report bad data
 * by throwing, and Load turns whatever they throw into a null result with a message. Instantiate
 * and Build index the stored lists without checks of their own, so they depend on the ranges Load
 * has checked.
 */
#include "engine/render/GltfModel.h"

#include <cstring>
#include <stdexcept>

#include <glm/gtx/matrix_decompose.hpp>
#include <tiny_gltf.h>

#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace Engine {
namespace {

// glTF to engine axes: a mirror along Z.
glm::vec3 Mirror(glm::vec3 v) { return {v.x, v.y, -v.z}; }
// A mirror along Z leaves a turn about Z as it was and reverses turns about X and Y, so x and y
// change sign while w and z stay. The arguments are in glm's order, w first.
glm::quat Mirror(const glm::quat& q) { return {q.w, -q.x, -q.y, q.z}; }

// The accessor's elements as floats, `width` to an element; throws for data that is not there.
std::vector<float> ReadFloats(const tinygltf::Model& model, int index, int width) {
    if (index < 0 || index >= static_cast<int>(model.accessors.size()))
        throw std::runtime_error("accessor " + std::to_string(index) + " does not exist");
    // The data is found through a chain: the accessor names a buffer view, and the view names a
    // buffer. Both byte offsets add up to the start of the first element.
    const tinygltf::Accessor& a = model.accessors[static_cast<size_t>(index)];
    if (a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || tinygltf::GetNumComponentsInType(a.type) != width)
        throw std::runtime_error("accessor " + std::to_string(index) + " is not " + std::to_string(width) +
                                 " floats an element");
    // An accessor may leave out its buffer view, which glTF takes to mean zeros; here it counts as
    // an error.
    if (a.bufferView < 0 || a.bufferView >= static_cast<int>(model.bufferViews.size()))
        throw std::runtime_error("accessor " + std::to_string(index) + " has no data");
    const tinygltf::BufferView& view = model.bufferViews[static_cast<size_t>(a.bufferView)];
    const std::vector<unsigned char>& data = model.buffers.at(static_cast<size_t>(view.buffer)).data;
    const size_t element = static_cast<size_t>(width) * sizeof(float);
    // A stride of zero means the elements are packed tightly. Otherwise it is the distance between
    // the starts of two elements, as in a buffer that interleaves positions with normals.
    const size_t stride = view.byteStride ? view.byteStride : element;
    const size_t start = view.byteOffset + a.byteOffset;
    // The last element needs only its own bytes, not a whole stride. Four elements of 12 bytes at
    // a stride of 32 need 3 * 32 + 12 = 108 bytes after the start. The count is tested first
    // because count - 1 would wrap round at zero.
    if (a.count > 0 && start + (a.count - 1) * stride + element > data.size())
        throw std::runtime_error("accessor " + std::to_string(index) + " runs past its buffer");
    std::vector<float> out(a.count * static_cast<size_t>(width));
    for (size_t i = 0; i < a.count; ++i)
        std::memcpy(out.data() + i * static_cast<size_t>(width), data.data() + start + i * stride, element);
    return out;
}

// Widens indices of one, two or four bytes to 32 bits, with the same stride and end-of-buffer
// rules as ReadFloats. A negative accessor, view or buffer number becomes a huge size_t, so at()
// throws for it as for one that is too large.
std::vector<uint32_t> ReadIndices(const tinygltf::Model& model, int index) {
    const tinygltf::Accessor& a = model.accessors.at(static_cast<size_t>(index));
    const tinygltf::BufferView& view = model.bufferViews.at(static_cast<size_t>(a.bufferView));
    const std::vector<unsigned char>& data = model.buffers.at(static_cast<size_t>(view.buffer)).data;
    const size_t size =
        static_cast<size_t>(tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType)));
    const size_t stride = view.byteStride ? view.byteStride : size;
    const size_t start = view.byteOffset + a.byteOffset;
    if (a.type != TINYGLTF_TYPE_SCALAR || (size != 1 && size != 2 && size != 4))
        throw std::runtime_error("accessor " + std::to_string(index) + " does not hold indices");
    if (a.count > 0 && start + (a.count - 1) * stride + size > data.size())
        throw std::runtime_error("accessor " + std::to_string(index) + " runs past its buffer");
    std::vector<uint32_t> out(a.count);
    for (size_t i = 0; i < a.count; ++i) {
        const unsigned char* p = data.data() + start + i * stride;
        if (size == 1) out[i] = *p;
        // The bytes are copied out rather than read through a cast pointer, since nothing here
        // ensures that they are aligned for the wider type.
        if (size == 2) {
            uint16_t v;
            std::memcpy(&v, p, 2);
            out[i] = v;
        }
        if (size == 4) std::memcpy(&out[i], p, 4);
    }
    return out;
}

} // namespace

std::unique_ptr<GltfModel> GltfModel::Load(const std::string& path, std::string& error) {
    tinygltf::TinyGLTF loader;
    tinygltf::Model file;
    std::string warning;
    if (!loader.LoadBinaryFromFile(&file, &error, &warning, path)) {
        error = path + ": " + (error.empty() ? "not a glTF binary" : error);
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot call it.
    std::unique_ptr<GltfModel> model(new GltfModel());
    try {
        // Every material in the file gets an entry, in file order, so a piece's material number
        // can be used directly as an index here.
        for (const tinygltf::Material& m : file.materials) {
            auto material = std::make_unique<Material>();
            material->SetName(m.name);
            const std::vector<double>& c = m.pbrMetallicRoughness.baseColorFactor;
            // Without four components no "_Color" is set, and Material then answers white.
            if (c.size() == 4)
                material->SetColor(glm::vec4(static_cast<float>(c[0]), static_cast<float>(c[1]),
                                             static_cast<float>(c[2]), static_cast<float>(c[3])));
            model->materials_.push_back(std::move(material));
        }
        for (size_t m = 0; m < file.meshes.size(); ++m) {
            std::vector<Part> parts;
            for (const tinygltf::Primitive& p : file.meshes[m].primitives) {
                if (p.mode != TINYGLTF_MODE_TRIANGLES)
                    throw std::runtime_error("mesh " + std::to_string(m) +
                                             " has a piece that is not triangles");
                const auto position = p.attributes.find("POSITION");
                if (position == p.attributes.end())
                    throw std::runtime_error("mesh " + std::to_string(m) + " has a piece without positions");
                const std::vector<float> xyz = ReadFloats(file, position->second, 3);
                Part part;
                part.mesh = std::make_unique<Mesh>();
                part.mesh->SetName(file.meshes[m].name);
                Mesh& mesh = *part.mesh;
                // Three floats make one vertex. This count is also the limit that the indices are
                // checked against below.
                const size_t count = xyz.size() / 3;
                for (size_t i = 0; i < count; ++i)
                    mesh.vertices.push_back(Mirror({xyz[i * 3], xyz[i * 3 + 1], xyz[i * 3 + 2]}));
                if (const auto normal = p.attributes.find("NORMAL"); normal != p.attributes.end()) {
                    const std::vector<float> n = ReadFloats(file, normal->second, 3);
                    for (size_t i = 0; i + 2 < n.size(); i += 3)
                        mesh.normals.push_back(Mirror({n[i], n[i + 1], n[i + 2]}));
                }
                if (const auto uv = p.attributes.find("TEXCOORD_0"); uv != p.attributes.end()) {
                    const std::vector<float> t = ReadFloats(file, uv->second, 2);
                    // The v coordinate is turned over, so 0.25 in the file becomes 0.75 in the
                    // mesh; u stays as it is.
                    for (size_t i = 0; i + 1 < t.size(); i += 2)
                        mesh.uv.push_back({t[i], 1.f - t[i + 1]});
                }
                std::vector<uint32_t> indices;
                if (p.indices >= 0) {
                    indices = ReadIndices(file, p.indices);
                } else {
                    // A piece without indices uses its vertices in order, three to a triangle.
                    for (uint32_t i = 0; i < count; ++i)
                        indices.push_back(i);
                }
                // The loop below reads three indices at a time, so a list of seven, for example,
                // would send it past the end.
                if (indices.size() % 3 != 0)
                    throw std::runtime_error("mesh " + std::to_string(m) + " has a triangle list cut short");
                // All three indices are checked before the triangle is stored. A triangle 0, 1, 2
                // in the file is kept as 0, 2, 1.
                for (size_t i = 0; i < indices.size(); i += 3) {
                    for (size_t k = 0; k < 3; ++k)
                        if (indices[i + k] >= count)
                            throw std::runtime_error("mesh " + std::to_string(m) + " names vertex " +
                                                     std::to_string(indices[i + k]) + " of " +
                                                     std::to_string(count));
                    // The mirror turns the winding round; turning it back keeps fronts in front.
                    mesh.triangles.insert(mesh.triangles.end(), {indices[i], indices[i + 2], indices[i + 1]});
                }
                // A missing or unknown material number leaves the pointer null. The pointer stays
                // good when the list grows or the model is handed over, because each material is
                // allocated on its own.
                if (p.material >= 0 && p.material < static_cast<int>(model->materials_.size()))
                    part.material = model->materials_[static_cast<size_t>(p.material)].get();
                parts.push_back(std::move(part));
            }
            // A mesh without pieces still takes its place in the list, so the mesh numbers in the
            // nodes keep their meaning.
            model->meshes_.push_back(std::move(parts));
        }
        for (const tinygltf::Node& n : file.nodes) {
            Node node;
            node.name = n.name;
            // A number past the last mesh becomes -1, and the node then only groups others.
            node.mesh = n.mesh < static_cast<int>(model->meshes_.size()) ? n.mesh : -1;
            if (n.matrix.size() == 16) {
                glm::mat4 m;
                // The sixteen numbers run column by column, as glm stores them: number 13 goes to
                // column 3, row 1, which is the y of the translation.
                for (int i = 0; i < 16; ++i)
                    m[i / 4][i % 4] = static_cast<float>(n.matrix[static_cast<size_t>(i)]);
                glm::vec3 skew;
                glm::vec4 perspective;
                glm::decompose(m, node.scale, node.rotation, node.position, skew, perspective);
            }
            // A separate translation, rotation or scale replaces only its own part of the pose;
            // what the file omits keeps its default or the value taken from the matrix.
            if (n.translation.size() == 3)
                node.position = {static_cast<float>(n.translation[0]), static_cast<float>(n.translation[1]),
                                 static_cast<float>(n.translation[2])};
            // The file stores x, y, z, w, while glm's constructor takes w first.
            if (n.rotation.size() == 4)
                node.rotation =
                    glm::quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                              static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2]));
            if (n.scale.size() == 3)
                node.scale = {static_cast<float>(n.scale[0]), static_cast<float>(n.scale[1]),
                              static_cast<float>(n.scale[2])};
            // Mirroring waits until here so that it is applied once, whichever way the pose was
            // given. Scale needs no change, since its factors along the axes are the same in a
            // mirror.
            node.position = Mirror(node.position);
            node.rotation = Mirror(node.rotation);
            for (int child : n.children) {
                // Children are checked against the file's node count, not the nodes read so far,
                // because a child may come later in the list than its parent.
                if (child < 0 || child >= static_cast<int>(file.nodes.size()))
                    throw std::runtime_error("node '" + n.name + "' has a child that does not exist");
                node.children.push_back(child);
            }
            model->nodes_.push_back(std::move(node));
        }
        if (file.defaultScene >= 0 && file.defaultScene < static_cast<int>(file.scenes.size())) {
            model->roots_ = file.scenes[static_cast<size_t>(file.defaultScene)].nodes;
        } else {
            // With no usable default scene, each node that is nobody's child becomes a root, in
            // file order.
            std::vector<bool> isChild(model->nodes_.size(), false);
            for (const Node& node : model->nodes_)
                for (int child : node.children)
                    isChild[static_cast<size_t>(child)] = true;
            for (size_t i = 0; i < isChild.size(); ++i)
                if (!isChild[i]) model->roots_.push_back(static_cast<int>(i));
        }
        // Roots taken from a scene have not been checked yet, and Instantiate uses them as
        // indices.
        for (int root : model->roots_)
            if (root < 0 || root >= static_cast<int>(model->nodes_.size()))
                throw std::runtime_error("the scene names a node that does not exist");
    } catch (const std::exception& e) {
        // The half-built model is freed on return, so a caller gets a complete model or none.
        error = path + ": " + e.what();
        return nullptr;
    }
    return model;
}

// The roots always go under one new object, even when there is just one, so the caller has a
// single object to move. Each call makes new objects that share this model's meshes and materials.
GameObject* GltfModel::Instantiate(const std::string& name, Transform* parent) const {
    GameObject* top = GameObject::Create(name);
    if (parent) top->transform().SetParent(parent, false);
    for (int root : roots_)
        Build(nodes_[static_cast<size_t>(root)], top->transform());
    return top;
}

// Makes the object for one node, then calls itself for the children with that object's transform
// as their parent, so parents exist before their children.
void GltfModel::Build(const Node& node, Transform& parent) const {
    GameObject* object = GameObject::Create(node.name.empty() ? "Node" : node.name);
    Transform& t = object->transform();
    t.SetParent(&parent, false);
    t.SetLocalPosition(node.position);
    t.SetLocalRotation(node.rotation);
    t.SetLocalScale(node.scale);
    if (node.mesh >= 0) {
        const std::vector<Part>& parts = meshes_[static_cast<size_t>(node.mesh)];
        for (size_t i = 0; i < parts.size(); ++i) {
            GameObject* holder = object;
            // A single piece is drawn by the node's own object. With three pieces, a node named
            // "Boat" gets child objects "Boat 0", "Boat 1" and "Boat 2", which keep their default
            // local pose.
            if (parts.size() > 1) {
                holder = GameObject::Create(object->name() + " " + std::to_string(i));
                holder->transform().SetParent(&t, false);
            }
            auto* renderer = holder->AddComponent<MeshRenderer>();
            // The renderer is given plain pointers to what the model owns; the material may be
            // null.
            renderer->SetSharedMesh(parts[i].mesh.get());
            renderer->SetSharedMaterial(parts[i].material);
        }
    }
    for (int child : node.children)
        Build(nodes_[static_cast<size_t>(child)], t);
}

} // namespace Engine
