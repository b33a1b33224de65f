// make_models OUTDIR: builds low-poly models of the big objects from nothing but arithmetic and
// writes them as binary glTF files (OUTDIR/Wheel.glb, ...), so they carry no licence but ours and
// can be remade at will. Every part is flat-shaded in one bright colour, and each object has a few
// separate dirt pieces, as the catch's clean-up expects.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/render/GltfBuilder.h"
#include "engine/render/Mesh.h"

using Engine::GltfBuilder;
using Engine::Mesh;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The winding of the built-in cube, so every mesh made here faces the same way as the engine's own.
float FrontSign() {
    const Mesh& cube = *Mesh::Primitive("Cube");
    const glm::vec3 a = cube.vertices[cube.triangles[0]], b = cube.vertices[cube.triangles[1]],
                    c = cube.vertices[cube.triangles[2]];
    return glm::dot(glm::cross(b - a, c - a), cube.normals[cube.triangles[0]]) > 0 ? 1.f : -1.f;
}

// One flat face: its own corners and normal, so edges stay sharp.
void AddFace(Mesh& mesh, const std::vector<glm::vec3>& corners, glm::vec3 normal) {
    normal = glm::normalize(normal);
    const auto first = static_cast<uint32_t>(mesh.vertices.size());
    for (const glm::vec3& c : corners) {
        mesh.vertices.push_back(c);
        mesh.normals.push_back(normal);
        mesh.uv.push_back({0, 0});
    }
    static const float sign = FrontSign();
    for (uint32_t i = 1; i + 1 < corners.size(); ++i) {
        const glm::vec3 a = corners[0], b = corners[i], c = corners[i + 1];
        const bool asGiven = glm::dot(glm::cross(b - a, c - a), normal) * sign > 0;
        mesh.triangles.insert(mesh.triangles.end(),
                              {first, first + (asGiven ? i : i + 1), first + (asGiven ? i + 1 : i)});
    }
}

// A prism along Y, centred on the origin: `sides` flat sides, a cap on each end, its first corner
// `turn` degrees round from +X.
std::unique_ptr<Mesh> Prism(int sides, float radius, float height, float turn = 0) {
    auto mesh = std::make_unique<Mesh>();
    const float h = height * 0.5f;
    std::vector<glm::vec3> top, bottom;
    for (int i = 0; i < sides; ++i) {
        const float a = 2.f * kPi * static_cast<float>(i) / static_cast<float>(sides) + glm::radians(turn);
        top.push_back({radius * std::cos(a), h, radius * std::sin(a)});
        bottom.push_back({radius * std::cos(a), -h, radius * std::sin(a)});
    }
    AddFace(*mesh, top, {0, 1, 0});
    AddFace(*mesh, std::vector<glm::vec3>(bottom.rbegin(), bottom.rend()), {0, -1, 0});
    for (int i = 0; i < sides; ++i) {
        const int j = (i + 1) % sides;
        const glm::vec3 mid = (top[static_cast<size_t>(i)] + top[static_cast<size_t>(j)]) * 0.5f;
        AddFace(*mesh,
                {bottom[static_cast<size_t>(i)], bottom[static_cast<size_t>(j)], top[static_cast<size_t>(j)],
                 top[static_cast<size_t>(i)]},
                {mid.x, 0, mid.z});
    }
    return mesh;
}

glm::quat Yaw(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)); }

struct Palette {
    int rust, steel, gold, dirt, red, paint;
};

Palette AddPalette(GltfBuilder& b) {
    return {b.AddMaterial("Rust", {0.86f, 0.45f, 0.2f, 1}), b.AddMaterial("Steel", {0.72f, 0.78f, 0.86f, 1}),
            b.AddMaterial("Gold", {1, 0.8f, 0.15f, 1}),     b.AddMaterial("Dirt", {0.36f, 0.3f, 0.2f, 1}),
            b.AddMaterial("Ruby", {0.9f, 0.12f, 0.2f, 1}),  b.AddMaterial("Paint", {0.2f, 0.55f, 0.45f, 1})};
}

// Lumps of mud stuck on top of the object, each its own node so the catch can wash them off.
void AddDirt(GltfBuilder& b, int parent, int dirtMesh, const std::vector<glm::vec3>& where) {
    for (size_t i = 0; i < where.size(); ++i)
        b.AddNode("Dirt" + std::to_string(i), parent, dirtMesh, where[i], Yaw(37.f * static_cast<float>(i)));
}

struct Meshes {
    // A unit cube: four sides whose corners sit on the diagonals.
    std::unique_ptr<Mesh> box = Prism(4, std::sqrt(0.5f), 1, 45);
    std::unique_ptr<Mesh> tyre = Prism(16, 1, 0.3f);
    std::unique_ptr<Mesh> hub = Prism(8, 0.25f, 0.4f);
    std::unique_ptr<Mesh> coin = Prism(20, 1, 0.2f);
    std::unique_ptr<Mesh> gem = Prism(6, 0.22f, 0.25f);
    std::unique_ptr<Mesh> lump = Prism(5, 0.12f, 0.1f);
};

void Wheel(GltfBuilder& b, const Meshes& m) {
    const Palette p = AddPalette(b);
    const int root = b.AddNode("Wheel", -1, b.AddMesh("Tyre", {{m.tyre.get(), p.rust}}));
    b.AddNode("Hub", root, b.AddMesh("Hub", {{m.hub.get(), p.steel}}));
    const int spoke = b.AddMesh("Spoke", {{m.box.get(), p.steel}});
    // Raised a little, so the spokes stand out of the tyre's face.
    const int spokes = b.AddNode("Spokes", root, -1, {0, 0.12f, 0});
    for (int i = 0; i < 4; ++i)
        b.AddNode("Spoke" + std::to_string(i), spokes, spoke, glm::vec3(0), Yaw(45.f * static_cast<float>(i)),
                  {1.7f, 0.12f, 0.1f});
    AddDirt(b, root, b.AddMesh("Dirt", {{m.lump.get(), p.dirt}}),
            {{0.5f, 0.2f, 0.3f}, {-0.4f, 0.2f, -0.5f}, {0.1f, 0.2f, 0.7f}});
}

void StrongBox(GltfBuilder& b, const Meshes& m) {
    const Palette p = AddPalette(b);
    const int root = b.AddNode("StrongBox", -1, -1);
    b.AddNode("Body", root, b.AddMesh("Body", {{m.box.get(), p.paint}}), glm::vec3(0), glm::quat(1, 0, 0, 0),
              {1.4f, 0.9f, 1});
    b.AddNode("Lid", root, b.AddMesh("Lid", {{m.box.get(), p.paint}}), {0, 0.52f, 0}, glm::quat(1, 0, 0, 0),
              {1.46f, 0.16f, 1.06f});
    const int band = b.AddMesh("Band", {{m.box.get(), p.gold}});
    for (int i = 0; i < 2; ++i)
        b.AddNode("Band" + std::to_string(i), root, band, {i == 0 ? -0.45f : 0.45f, 0.05f, 0},
                  glm::quat(1, 0, 0, 0), {0.14f, 1.02f, 1.08f});
    b.AddNode("Lock", root, b.AddMesh("Lock", {{m.box.get(), p.gold}}), {0, 0.3f, -0.52f},
              glm::quat(1, 0, 0, 0), {0.22f, 0.26f, 0.08f});
    AddDirt(b, root, b.AddMesh("Dirt", {{m.lump.get(), p.dirt}}),
            {{0.3f, 0.65f, 0.2f}, {-0.4f, 0.65f, -0.2f}});
}

void Ring(GltfBuilder& b, const Meshes& m) {
    const Palette p = AddPalette(b);
    const int root = b.AddNode("Ring", -1, -1);
    const int link = b.AddMesh("Link", {{m.box.get(), p.gold}});
    const int band = b.AddNode("Band", root, -1);
    constexpr int kLinks = 14;
    for (int i = 0; i < kLinks; ++i) {
        const float a = 360.f * static_cast<float>(i) / kLinks;
        const glm::quat turn = Yaw(a);
        b.AddNode("Link" + std::to_string(i), band, link, turn * glm::vec3(0.9f, 0, 0), turn,
                  {0.2f, 0.2f, 0.45f});
    }
    const int setting = b.AddNode("Setting", root, b.AddMesh("Setting", {{m.hub.get(), p.gold}}),
                                  {0.9f, 0.05f, 0}, glm::quat(1, 0, 0, 0), {1, 0.5f, 1});
    b.AddNode("Gem", setting, b.AddMesh("Gem", {{m.gem.get(), p.red}}), {0, 0.4f, 0}, glm::quat(1, 0, 0, 0),
              {1, 2, 1});
    AddDirt(b, root, b.AddMesh("Dirt", {{m.lump.get(), p.dirt}}),
            {{-0.85f, 0.14f, 0.2f}, {0.1f, 0.14f, -0.9f}});
}

void BigCoin(GltfBuilder& b, const Meshes& m) {
    const Palette p = AddPalette(b);
    const int root = b.AddNode("BigCoin", -1, b.AddMesh("Coin", {{m.coin.get(), p.gold}}));
    b.AddNode("Emblem", root, b.AddMesh("Emblem", {{m.box.get(), p.gold}}), {0, 0.12f, 0}, Yaw(45),
              {0.7f, 0.06f, 0.7f});
    AddDirt(b, root, b.AddMesh("Dirt", {{m.lump.get(), p.dirt}}),
            {{0.55f, 0.14f, 0.2f}, {-0.3f, 0.14f, -0.6f}, {-0.5f, 0.14f, 0.45f}});
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_models OUTDIR\n", stderr);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    const Meshes meshes;
    struct Model {
        const char* name;
        void (*build)(GltfBuilder&, const Meshes&);
    };
    for (const Model& model : {Model{"Wheel", Wheel}, Model{"StrongBox", StrongBox}, Model{"Ring", Ring},
                               Model{"BigCoin", BigCoin}}) {
        GltfBuilder builder;
        model.build(builder, meshes);
        std::string error;
        const std::string path = (out / (std::string(model.name) + ".glb")).string();
        if (!builder.Write(path, error)) {
            std::fprintf(stderr, "make_models: %s\n", error.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
