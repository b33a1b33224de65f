/*
 * Turns the bytes of a binary glTF file into meshes, materials and a node tree in the engine's
 * axes, and builds game objects from them. Load reads the file and hands it to Parse, which
 * applies its own size, JSON and file-access limits around the library's parse. Parse then fills
 * materials, meshes, nodes and roots in that order, because the later ones refer to the earlier
 * ones by index. The helpers throw on bad data, and Parse turns that into a null result with the
 * error text set. Instantiate and Build index without checks, relying on what Parse has verified;
 * the model keeps owning the meshes and materials their renderers are given.
 */
#include "engine/render/GltfModel.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <glm/gtx/matrix_decompose.hpp>
#include <tiny_gltf.h>

#include "engine/core/FileError.h"
#include "engine/files/BinaryFile.h"
#include "engine/files/JsonFile.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace Engine {
namespace {

// glTF to engine axes: a mirror along Z.
glm::vec3 Mirror(glm::vec3 v) { return {v.x, v.y, -v.z}; }
// Under a mirror along Z a turn about Z stays as it is, while turns about X and Y reverse. A
// quarter turn about Y, (w 0.707, y 0.707), becomes (w 0.707, y -0.707). The constructor takes w
// first.
glm::quat Mirror(const glm::quat& q) { return {q.w, -q.x, -q.y, q.z}; }

// Names an array element for error messages: Index("accessors", 4) gives "accessors[4]".
std::string Index(const char* array, size_t index) {
    return std::string(array) + "[" + std::to_string(index) + "]";
}

// True when `length` bytes from `offset` lie within `size`; no sum can wrap round.
bool Within(size_t offset, size_t length, size_t size) { return offset <= size && length <= size - offset; }

// The byte the accessor's elements start at in their buffer, and the distance between them, once
// every offset, count, stride and length is checked against the accessor's view and the view's
// buffer, without overflow, so the copies that follow stay inside the file's bytes.
struct Span {
    // Points into the model's own buffer, so it is good only while that model lives and its
    // buffers are unchanged.
    const unsigned char* first = nullptr;
    size_t stride = 0;
};

// `index` must already have passed FindAccessor, as it is used here unchecked; `element` is the
// size in bytes of one tightly packed element.
Span CheckedSpan(const tinygltf::Model& model, const std::string& file, int index, size_t element) {
    const tinygltf::Accessor& a = model.accessors[static_cast<size_t>(index)];
    const std::string accessor = Index("accessors", static_cast<size_t>(index));
    // A sparse accessor lists replacements for some elements elsewhere; reading just its view
    // would silently give the wrong values.
    if (a.sparse.isSparse) throw FileError(file, accessor, "sparse", "sparse accessors are not read");
    // An accessor that names no view has -1 here and is refused too. The sign is tested first,
    // because a negative index cast to size_t would become huge.
    if (a.bufferView < 0 || static_cast<size_t>(a.bufferView) >= model.bufferViews.size())
        throw FileError(file, accessor, "bufferView",
                        "names buffer view " + std::to_string(a.bufferView) + ", which does not exist");
    const tinygltf::BufferView& view = model.bufferViews[static_cast<size_t>(a.bufferView)];
    const std::string viewName = Index("bufferViews", static_cast<size_t>(a.bufferView));
    if (view.buffer < 0 || static_cast<size_t>(view.buffer) >= model.buffers.size())
        throw FileError(file, viewName, "buffer",
                        "names buffer " + std::to_string(view.buffer) + ", which does not exist");
    const std::vector<unsigned char>& data = model.buffers[static_cast<size_t>(view.buffer)].data;
    // The view is held to its buffer first, so the accessor needs checking only against the view's
    // length below.
    if (!Within(view.byteOffset, view.byteLength, data.size()))
        throw FileError(file, viewName, "byteLength",
                        std::to_string(view.byteLength) + " bytes from byte " +
                            std::to_string(view.byteOffset) + " run past the end of buffer " +
                            std::to_string(view.buffer) + " (" + std::to_string(data.size()) + " bytes)");
    // A stride of 0 means the view gives none and its elements lie end to end.
    const size_t stride = view.byteStride ? view.byteStride : element;
    if (stride < element)
        throw FileError(file, viewName, "byteStride",
                        std::to_string(stride) + " is less than the " + std::to_string(element) +
                            " bytes of " + accessor + "'s elements");
    size_t span = 0;
    // The last element needs only its own bytes, not a whole stride: 3 elements of 12 bytes at
    // stride 16 take 2 * 16 + 12 = 44 bytes. An empty accessor skips the test, since count - 1
    // would wrap round to a huge number.
    if (a.count > 0 &&
        (__builtin_mul_overflow(a.count - 1, stride, &span) || __builtin_add_overflow(span, element, &span) ||
         !Within(a.byteOffset, span, view.byteLength)))
        throw FileError(file, accessor, "count",
                        std::to_string(a.count) + " elements from byte " + std::to_string(a.byteOffset) +
                            " run past the end of " + viewName + " (" + std::to_string(view.byteLength) +
                            " bytes)");
    // The accessor's offset counts from the start of its view and the view's from the start of its
    // buffer, so the two add up.
    return {data.data() + view.byteOffset + a.byteOffset, stride};
}

// `user` is the part of the file that names the accessor, such as "meshes[0].primitives[1]", so
// the error points at the bad reference. The result refers into `model`.
const tinygltf::Accessor& FindAccessor(const tinygltf::Model& model, const std::string& file,
                                       const std::string& user, int index) {
    if (index < 0 || static_cast<size_t>(index) >= model.accessors.size())
        throw FileError(file, user, "", "names accessor " + std::to_string(index) + ", which does not exist");
    return model.accessors[static_cast<size_t>(index)];
}

// The accessor's elements as floats, `width` to an element.
std::vector<float> ReadFloats(const tinygltf::Model& model, const std::string& file, const std::string& user,
                              int index, int width) {
    const tinygltf::Accessor& a = FindAccessor(model, file, user, index);
    // The width must match exactly, and integer components are refused even where they stand for
    // fractions, because the bytes are copied below as floats without conversion.
    if (a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || tinygltf::GetNumComponentsInType(a.type) != width)
        throw FileError(file, Index("accessors", static_cast<size_t>(index)), "type",
                        "is not " + std::to_string(width) + " floats an element");
    const size_t element = static_cast<size_t>(width) * sizeof(float);
    const Span span = CheckedSpan(model, file, index, element);
    // Sized only after CheckedSpan has passed: the stride is at least one element, so a count that
    // passed cannot ask for more bytes than the buffer holds.
    std::vector<float> out(a.count * static_cast<size_t>(width));
    // Copying element by element drops the gaps of interleaved data. memcpy is used because
    // nothing here ensures that the file's bytes are aligned for a float.
    for (size_t i = 0; i < a.count; ++i)
        std::memcpy(out.data() + i * static_cast<size_t>(width), span.first + i * span.stride, element);
    return out;
}

// Reads 1, 2 or 4 byte indices and widens them to 32 bits. Whether they name existing vertices is
// left to Parse, which knows the vertex count.
std::vector<uint32_t> ReadIndices(const tinygltf::Model& model, const std::string& file,
                                  const std::string& user, int index) {
    const tinygltf::Accessor& a = FindAccessor(model, file, user, index);
    // Stays 0 for a component type that cannot hold indices, which the test below refuses.
    size_t size = 0;
    if (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) size = 1;
    if (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) size = 2;
    if (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) size = 4;
    if (a.type != TINYGLTF_TYPE_SCALAR || size == 0)
        throw FileError(file, Index("accessors", static_cast<size_t>(index)), "type",
                        "does not hold indices");
    const Span span = CheckedSpan(model, file, index, size);
    std::vector<uint32_t> out(a.count);
    for (size_t i = 0; i < a.count; ++i) {
        const unsigned char* p = span.first + i * span.stride;
        if (size == 1) out[i] = *p;
        if (size == 2) {
            uint16_t v;
            std::memcpy(&v, p, 2);
            out[i] = v;
        }
        if (size == 4) std::memcpy(&out[i], p, 4);
    }
    return out;
}

// The library parses the JSON chunk by recursion; deep nesting would run it out of stack. Our own
// reader holds the chunk to the limits of every JSON file first (a chunk the header does not
// describe is left for the library to refuse).
void CheckJsonChunk(std::span<const uint8_t> bytes, const std::string& file) {
    // A .glb starts with a 12 byte header and then the first chunk's length and type, 4 bytes
    // each, so the JSON text begins at byte 20. Anything shorter or without the magic word is not
    // examined here.
    if (bytes.size() < 20 || std::memcmp(bytes.data(), "glTF", 4) != 0) return;
    const auto word = [&](size_t at) {
        // Joins four bytes with the lowest first, whatever the machine's own byte order: 00 01 00
        // 00 gives 256. Each byte is widened before shifting so that a high top byte does not land
        // in a signed int's sign bit.
        return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
               static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
    };
    const uint32_t length = word(12);
    if (length > JsonFile::kMaxBytes)
        throw FileError(file, "", "",
                        "its JSON chunk is " + std::to_string(length) + " bytes, more than the " +
                            std::to_string(JsonFile::kMaxBytes >> 20) + " MiB a JSON file may have");
    if (!Within(20, length, bytes.size())) return;
    // The parsed result is dropped; the call is made for what it refuses. The text is copied out
    // of `bytes`, which the library later parses again for itself.
    JsonFile::Parse(std::string(bytes.begin() + 20, bytes.begin() + 20 + length), file);
}

// The game draws no glTF images: they are left undecoded, so no image decoder reads the file.
bool SkipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int,
               void*) {
    // True tells the library the image was dealt with; false would fail the whole load.
    return true;
}

// A model is read from its own bytes only: a buffer or image naming another file is refused, so a
// model cannot make the game open a FIFO, a device or a file outside the asset folders.
tinygltf::FsCallbacks OwnBytesOnly() {
    tinygltf::FsCallbacks fs{};
    fs.FileExists = [](const std::string&, void*) { return false; };
    fs.ExpandFilePath = [](const std::string& path, void*) { return path; };
    // Reading is refused in its own right, so the rule does not hang on FileExists having been
    // asked first.
    fs.ReadWholeFile = [](std::vector<unsigned char>*, std::string* err, const std::string&, void*) {
        if (err) *err = "a model reads no other file";
        return false;
    };
    fs.WriteWholeFile = [](std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
        if (err) *err = "a model writes no file";
        return false;
    };
    return fs;
}

// Each node has at most one parent and sits at most kMaxNodeDepth levels deep, so building the
// objects is a walk down a tree that ends: a cycle (a node its own child or ancestor) or a node
// shared by two parents would otherwise recurse for ever or multiply the objects.
void CheckNodeTree(const tinygltf::Model& file, const std::string& path) {
    // The first pass records each node's parent and refuses a second one; the second pass climbs
    // from each node to its root to find cycles and excessive depth.
    const size_t count = file.nodes.size();
    std::vector<int> parent(count, -1);
    for (size_t n = 0; n < count; ++n)
        for (int child : file.nodes[n].children) {
            if (child < 0 || static_cast<size_t>(child) >= count)
                throw FileError(path, Index("nodes", n), "children",
                                "names node " + std::to_string(child) + ", which does not exist");
            const auto c = static_cast<size_t>(child);
            if (c == n) throw FileError(path, Index("nodes", n), "children", "the node is its own child");
            // This also refuses a child listed twice by the same node, because the first listing
            // has already set its parent.
            if (parent[c] >= 0)
                throw FileError(path, Index("nodes", n), "children",
                                "node " + std::to_string(child) + " is already a child of node " +
                                    std::to_string(parent[c]));
            parent[c] = static_cast<int>(n);
        }
    // A climb may enter a cycle that does not contain n: if node 0 hangs under 1, and 1 and 2 are
    // each other's parent, climbing from 0 goes 1, 2, 1, 2 without meeting 0 again. The depth
    // limit ends that climb, so the loop stops on every input.
    for (size_t n = 0; n < count; ++n) {
        size_t depth = 0;
        for (int up = parent[n]; up >= 0; up = parent[static_cast<size_t>(up)]) {
            if (static_cast<size_t>(up) == n)
                throw FileError(path, Index("nodes", n), "children", "the node is its own ancestor");
            // A root has depth 0, so a node may have exactly kMaxNodeDepth ancestors and is
            // refused at one more.
            if (++depth > GltfModel::kMaxNodeDepth)
                throw FileError(path, Index("nodes", n), "",
                                "nested more than " + std::to_string(GltfModel::kMaxNodeDepth) +
                                    " levels deep");
        }
    }
}

} // namespace

// Returns null with `error` set when the file cannot be read or parsed; on success `error` is left
// untouched.
std::unique_ptr<GltfModel> GltfModel::Load(const std::string& path, std::string& error) {
    std::vector<uint8_t> bytes;
    try {
        bytes = BinaryFile::Read(path, path, "a model");
    } catch (const FileError& e) {
        error = e.what();
        return nullptr;
    }
    return Parse(bytes, path, error);
}

// `path` serves only to name the file in errors; nothing is opened here. A failure at any step
// discards the partly filled model, so a caller gets a whole model or null.
std::unique_ptr<GltfModel> GltfModel::Parse(std::span<const uint8_t> bytes, const std::string& path,
                                            std::string& error) {
    std::unique_ptr<GltfModel> model(new GltfModel());
    try {
        if (bytes.size() > BinaryFile::kMaxBytes)
            throw FileError(path, "", "",
                            "is " + std::to_string(bytes.size()) + " bytes, more than the " +
                                std::to_string(BinaryFile::kMaxBytes >> 20) + " MiB a model may have");
        // Has to come before the library sees the bytes, or its recursion would meet the nesting
        // unchecked.
        CheckJsonChunk(bytes, path);
        tinygltf::TinyGLTF loader;
        loader.SetImageLoader(SkipImage, nullptr);
        loader.SetFsCallbacks(OwnBytesOnly());
        tinygltf::Model file;
        std::string problem, warning;
        if (!loader.LoadBinaryFromMemory(&file, &problem, &warning, bytes.data(),
                                         static_cast<unsigned int>(bytes.size()))) {
            // Trailing newlines are trimmed from the library's message so that the error does not
            // end in blank lines.
            while (!problem.empty() && problem.back() == '\n')
                problem.pop_back();
            throw FileError(path, "", "",
                            problem.empty() ? "not a glTF binary" : "not a glTF binary: " + problem);
        }
        // Besides bounding Build's recursion, this proves every child index valid, which the root
        // search below and Build both rely on.
        CheckNodeTree(file, path);
        // Materials are kept in file order and read before the meshes, so a piece's material index
        // can be looked up directly.
        for (const tinygltf::Material& m : file.materials) {
            auto material = std::make_unique<Material>();
            material->SetName(m.name);
            const std::vector<double>& c = m.pbrMetallicRoughness.baseColorFactor;
            // With any other number of components the material keeps its default colour.
            if (c.size() == 4)
                material->SetColor(glm::vec4(static_cast<float>(c[0]), static_cast<float>(c[1]),
                                             static_cast<float>(c[2]), static_cast<float>(c[3])));
            // Each material has its own allocation, so the plain pointers that parts take stay
            // good when the vector grows or moves.
            model->materials_.push_back(std::move(material));
        }
        // Each glTF mesh becomes a list of parts, one per primitive, at the same index as in the
        // file, since nodes refer to meshes by that index.
        for (size_t m = 0; m < file.meshes.size(); ++m) {
            std::vector<Part> parts;
            for (size_t k = 0; k < file.meshes[m].primitives.size(); ++k) {
                const tinygltf::Primitive& p = file.meshes[m].primitives[k];
                const std::string piece = Index("meshes", m) + Index(".primitives", k);
                // Strips, fans, lines and points are refused, because the indices are taken below
                // in separate threes.
                if (p.mode != TINYGLTF_MODE_TRIANGLES)
                    throw FileError(path, piece, "mode", "is not triangles");
                const auto position = p.attributes.find("POSITION");
                if (position == p.attributes.end())
                    throw FileError(path, piece, "attributes", "the piece has no positions");
                const std::vector<float> xyz = ReadFloats(file, path, piece, position->second, 3);
                Part part;
                part.mesh = std::make_unique<Mesh>();
                part.mesh->SetName(file.meshes[m].name);
                Mesh& mesh = *part.mesh;
                // Three floats make one vertex; this count is also the limit each index is held to
                // below.
                const size_t count = xyz.size() / 3;
                for (size_t i = 0; i < count; ++i)
                    mesh.vertices.push_back(Mirror({xyz[i * 3], xyz[i * 3 + 1], xyz[i * 3 + 2]}));
                if (const auto normal = p.attributes.find("NORMAL"); normal != p.attributes.end()) {
                    const std::vector<float> n = ReadFloats(file, path, piece, normal->second, 3);
                    for (size_t i = 0; i + 2 < n.size(); i += 3)
                        mesh.normals.push_back(Mirror({n[i], n[i + 1], n[i + 2]}));
                }
                if (const auto uv = p.attributes.find("TEXCOORD_0"); uv != p.attributes.end()) {
                    const std::vector<float> t = ReadFloats(file, path, piece, uv->second, 2);
                    // glTF measures v down from the top of the image and the engine up from the
                    // bottom, so 0.25 becomes 0.75.
                    for (size_t i = 0; i + 1 < t.size(); i += 2)
                        mesh.uv.push_back({t[i], 1.f - t[i + 1]});
                }
                std::vector<uint32_t> indices;
                if (p.indices >= 0) {
                    indices = ReadIndices(file, path, piece, p.indices);
                } else {
                    // Without indices the vertices are taken in file order, each three in a row
                    // making a triangle.
                    for (uint32_t i = 0; i < count; ++i)
                        indices.push_back(i);
                }
                // Seven indices, say, would leave one over, and the loop below would read past the
                // end when it took it for the start of a triangle.
                if (indices.size() % 3 != 0)
                    throw FileError(path, piece, "indices", "the triangle list is cut short");
                // All three indices are checked before the triangle is stored, so the mesh never
                // names a vertex it lacks. The triangle 0, 1, 2 is stored as 0, 2, 1.
                for (size_t i = 0; i < indices.size(); i += 3) {
                    for (size_t j = 0; j < 3; ++j)
                        if (indices[i + j] >= count)
                            throw FileError(path, piece, "indices",
                                            "names vertex " + std::to_string(indices[i + j]) + " of " +
                                                std::to_string(count));
                    // The mirror turns the winding round; turning it back keeps fronts in front.
                    mesh.triangles.insert(mesh.triangles.end(), {indices[i], indices[i + 2], indices[i + 1]});
                }
                // A piece with no material, or with an index outside the list, keeps the part's
                // default rather than failing the load.
                if (p.material >= 0 && p.material < static_cast<int>(model->materials_.size()))
                    part.material = model->materials_[static_cast<size_t>(p.material)].get();
                parts.push_back(std::move(part));
            }
            model->meshes_.push_back(std::move(parts));
        }
        // Nodes keep their file order, so the child and root indices from the file can be used on
        // nodes_ as they are.
        for (size_t i = 0; i < file.nodes.size(); ++i) {
            const tinygltf::Node& n = file.nodes[i];
            Node node;
            node.name = n.name;
            // The size is cast to int so that -1, for no mesh, compares as less; against an
            // unsigned size it would turn into a huge number and be refused.
            if (n.mesh >= static_cast<int>(model->meshes_.size()))
                throw FileError(path, Index("nodes", i), "mesh",
                                "names mesh " + std::to_string(n.mesh) + ", which does not exist");
            node.mesh = n.mesh >= 0 ? n.mesh : -1;
            // The 16 numbers run column by column and glm indexes by column first, so number 12
            // goes to m[3][0], the x of the translation.
            if (n.matrix.size() == 16) {
                glm::mat4 m;
                for (int k = 0; k < 16; ++k)
                    m[k / 4][k % 4] = static_cast<float>(n.matrix[static_cast<size_t>(k)]);
                // decompose insists on returning these two, but a node has no place for them and
                // they are dropped.
                glm::vec3 skew;
                glm::vec4 perspective;
                glm::decompose(m, node.scale, node.rotation, node.position, skew, perspective);
            }
            // Position, rotation and scale are each taken only when present; otherwise the value
            // from the matrix, or the node's default, stands.
            if (n.translation.size() == 3)
                node.position = {static_cast<float>(n.translation[0]), static_cast<float>(n.translation[1]),
                                 static_cast<float>(n.translation[2])};
            // glTF stores a quaternion as x, y, z, w while glm's constructor takes w first, hence
            // element 3 leading.
            if (n.rotation.size() == 4)
                node.rotation =
                    glm::quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                              static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2]));
            if (n.scale.size() == 3)
                node.scale = {static_cast<float>(n.scale[0]), static_cast<float>(n.scale[1]),
                              static_cast<float>(n.scale[2])};
            // Mirrored once here, after either source has filled the node. Scale is left alone,
            // because stretching along the axes is the same on both sides of the mirror.
            node.position = Mirror(node.position);
            node.rotation = Mirror(node.rotation);
            node.children = n.children;
            model->nodes_.push_back(std::move(node));
        }
        // The default scene's own list gives the roots; without a valid default scene, every node
        // that is nobody's child becomes one.
        if (file.defaultScene >= 0 && file.defaultScene < static_cast<int>(file.scenes.size())) {
            model->roots_ = file.scenes[static_cast<size_t>(file.defaultScene)].nodes;
        } else {
            std::vector<bool> isChild(model->nodes_.size(), false);
            for (const Node& node : model->nodes_)
                for (int child : node.children)
                    isChild[static_cast<size_t>(child)] = true;
            for (size_t i = 0; i < isChild.size(); ++i)
                if (!isChild[i]) model->roots_.push_back(static_cast<int>(i));
        }
        // Roots found by the search above are in range by construction, so a throw here can only
        // concern the default scene, and its index is therefore not negative in the message.
        for (int root : model->roots_)
            if (root < 0 || root >= static_cast<int>(model->nodes_.size()))
                throw FileError(path, Index("scenes", static_cast<size_t>(file.defaultScene)), "nodes",
                                "names node " + std::to_string(root) + ", which does not exist");
    } catch (const std::exception& e) {
        // Catches the library's and the standard library's exceptions as well as FileError, so a
        // failed allocation, for example, is also reported through `error`.
        error = e.what();
        return nullptr;
    }
    return model;
}

// Makes a fresh set of objects on each call under one new top object, even when the model has a
// single root or none. The model itself is not changed.
GameObject* GltfModel::Instantiate(const std::string& name, Transform* parent) const {
    GameObject* top = GameObject::Create(name);
    if (parent) top->transform().SetParent(parent, false);
    for (int root : roots_)
        Build(nodes_[static_cast<size_t>(root)], top->transform());
    return top;
}

// Calls itself for each child; CheckNodeTree has made sure the tree ends, so at most kMaxNodeDepth
// + 1 calls are nested.
void GltfModel::Build(const Node& node, Transform& parent) const {
    GameObject* object = GameObject::Create(node.name.empty() ? "Node" : node.name);
    Transform& t = object->transform();
    t.SetParent(&parent, false);
    // The local values are set after the parent, so the node's own numbers are what remains
    // whatever reparenting does to them.
    t.SetLocalPosition(node.position);
    t.SetLocalRotation(node.rotation);
    t.SetLocalScale(node.scale);
    if (node.mesh >= 0) {
        const std::vector<Part>& parts = meshes_[static_cast<size_t>(node.mesh)];
        for (size_t i = 0; i < parts.size(); ++i) {
            GameObject* holder = object;
            // A mesh of one part is drawn by the node's own object. With several, each part gets a
            // child object with its own renderer, so a node "Wheel" of two parts gains "Wheel 0"
            // and "Wheel 1", made before the node's real children.
            if (parts.size() > 1) {
                holder = GameObject::Create(object->name() + " " + std::to_string(i));
                holder->transform().SetParent(&t, false);
            }
            auto* renderer = holder->AddComponent<MeshRenderer>();
            // Passed as plain pointers with ownership staying in the model, so every instance
            // shares the same meshes and materials, and a change to one reaches whatever else uses
            // it.
            renderer->SetSharedMesh(parts[i].mesh.get());
            renderer->SetSharedMaterial(parts[i].material);
        }
    }
    for (int child : node.children)
        Build(nodes_[static_cast<size_t>(child)], t);
}

} // namespace Engine
