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

// A ring along Y: `sides` flat sides outside and in, flat faces on both ends.
std::unique_ptr<Mesh> Annulus(int sides, float outer, float inner, float height) {
    auto mesh = std::make_unique<Mesh>();
    const float h = height * 0.5f;
    auto at = [&](int i, float r, float y) {
        const float a = 2.f * kPi * static_cast<float>(i % sides) / static_cast<float>(sides);
        return glm::vec3(r * std::cos(a), y, r * std::sin(a));
    };
    for (int i = 0; i < sides; ++i) {
        const glm::vec3 mid = (at(i, 1, 0) + at(i + 1, 1, 0)) * 0.5f;
        AddFace(*mesh, {at(i, outer, -h), at(i + 1, outer, -h), at(i + 1, outer, h), at(i, outer, h)}, mid);
        AddFace(*mesh, {at(i, inner, h), at(i + 1, inner, h), at(i + 1, inner, -h), at(i, inner, -h)}, -mid);
        AddFace(*mesh, {at(i, inner, h), at(i, outer, h), at(i + 1, outer, h), at(i + 1, inner, h)},
                {0, 1, 0});
        AddFace(*mesh, {at(i, inner, -h), at(i + 1, inner, -h), at(i + 1, outer, -h), at(i, outer, -h)},
                {0, -1, 0});
    }
    return mesh;
}

// A faceted ball of diameter 1: `around` segments round Y, `down` bands from pole to pole.
std::unique_ptr<Mesh> Ball(int around, int down) {
    auto mesh = std::make_unique<Mesh>();
    auto at = [&](int i, int j) {
        const float a = 2.f * kPi * static_cast<float>(i) / static_cast<float>(around);
        const float b = kPi * static_cast<float>(j) / static_cast<float>(down);
        return 0.5f * glm::vec3(std::sin(b) * std::cos(a), std::cos(b), std::sin(b) * std::sin(a));
    };
    for (int j = 0; j < down; ++j)
        for (int i = 0; i < around; ++i) {
            const glm::vec3 centre = (at(i, j) + at(i + 1, j) + at(i, j + 1) + at(i + 1, j + 1)) * 0.25f;
            if (j == 0)
                AddFace(*mesh, {at(i, 0), at(i + 1, 1), at(i, 1)}, centre);
            else if (j == down - 1)
                AddFace(*mesh, {at(i, j), at(i + 1, j), at(i, j + 1)}, centre);
            else
                AddFace(*mesh, {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)}, centre);
        }
    return mesh;
}

// A unit cube with its four upright edges cut off, so it reads as made rather than a block.
std::unique_ptr<Mesh> ChamferedBox(float cut) {
    auto mesh = std::make_unique<Mesh>();
    const float e = 0.5f, c = 0.5f - cut;
    const std::vector<glm::vec2> ring = {{e, -c}, {e, c},   {c, e},   {-c, e},
                                         {-e, c}, {-e, -c}, {-c, -e}, {c, -e}};
    std::vector<glm::vec3> top, bottom;
    for (const glm::vec2& p : ring) {
        top.push_back({p.x, e, p.y});
        bottom.push_back({p.x, -e, p.y});
    }
    AddFace(*mesh, top, {0, 1, 0});
    AddFace(*mesh, std::vector<glm::vec3>(bottom.rbegin(), bottom.rend()), {0, -1, 0});
    for (size_t i = 0; i < ring.size(); ++i) {
        const size_t j = (i + 1) % ring.size();
        const glm::vec2 mid = (ring[i] + ring[j]) * 0.5f;
        AddFace(*mesh, {bottom[i], bottom[j], top[j], top[i]}, {mid.x, 0, mid.y});
    }
    return mesh;
}

// The shapes every model is made of. Each fills the box of the built-in shape it stands for (a
// unit cube, a cylinder of diameter 1 and height 2, a ball of diameter 1), so a template that
// drew a built-in shape draws the model's piece at the same place and size, over the same
// collider.
struct Meshes {
    std::unique_ptr<Mesh> block = ChamferedBox(0.12f);
    std::unique_ptr<Mesh> slab = ChamferedBox(0.3f);
    std::unique_ptr<Mesh> drum = Prism(16, 0.5f, 2);
    std::unique_ptr<Mesh> post = Prism(8, 0.5f, 2, 22.5f);
    std::unique_ptr<Mesh> stick = Prism(8, 0.5f, 1, 22.5f);
    std::unique_ptr<Mesh> tyre = Annulus(16, 0.5f, 0.34f, 2);
    std::unique_ptr<Mesh> band = Annulus(16, 0.5f, 0.4f, 2);
    std::unique_ptr<Mesh> ball = Ball(10, 6);
    std::unique_ptr<Mesh> gem = Ball(6, 3);
    std::unique_ptr<Mesh> lump = Prism(5, 0.5f, 1, 10);
};

enum class Shape { Block, Slab, Drum, Post, Stick, Tyre, Band, Ball, Gem, Lump };

const Mesh* ShapeMesh(const Meshes& m, Shape s) {
    switch (s) {
    case Shape::Block: return m.block.get();
    case Shape::Slab: return m.slab.get();
    case Shape::Drum: return m.drum.get();
    case Shape::Post: return m.post.get();
    case Shape::Stick: return m.stick.get();
    case Shape::Tyre: return m.tyre.get();
    case Shape::Band: return m.band.get();
    case Shape::Ball: return m.ball.get();
    case Shape::Gem: return m.gem.get();
    case Shape::Lump: return m.lump.get();
    }
    return nullptr;
}

// One bright palette for everything, so every model is of one style.
enum class Paint { Rust, Steel, Gold, Dirt, Ruby, Green, Wood, Red, White, Black, Pink, Blue };

glm::vec4 Colour(Paint p) {
    switch (p) {
    case Paint::Rust: return {0.86f, 0.45f, 0.2f, 1};
    case Paint::Steel: return {0.72f, 0.78f, 0.86f, 1};
    case Paint::Gold: return {1, 0.8f, 0.15f, 1};
    case Paint::Dirt: return {0.36f, 0.3f, 0.2f, 1};
    case Paint::Ruby: return {0.9f, 0.12f, 0.2f, 1};
    case Paint::Green: return {0.2f, 0.7f, 0.45f, 1};
    case Paint::Wood: return {0.7f, 0.48f, 0.28f, 1};
    case Paint::Red: return {0.95f, 0.25f, 0.2f, 1};
    case Paint::White: return {0.96f, 0.95f, 0.9f, 1};
    case Paint::Black: return {0.2f, 0.22f, 0.26f, 1};
    case Paint::Pink: return {1, 0.5f, 0.7f, 1};
    case Paint::Blue: return {0.25f, 0.55f, 0.95f, 1};
    }
    return glm::vec4(1);
}

// A piece of a model: a node under the model's root, posed as the template's object of the same
// name, drawing the mesh `mesh`.
struct Piece {
    const char* name;
    const char* mesh;
    Shape shape;
    Paint paint;
    glm::vec3 position{0};
    glm::vec3 scale{1};
};

struct Model {
    const char* name;
    // The root's own mesh, or null for a root that only groups.
    const char* rootMesh;
    Shape rootShape;
    Paint rootPaint;
    glm::vec3 rootScale;
    std::vector<Piece> pieces;
};

// Lumps of mud stuck on the object, each its own node ("Dirt0", ...) so the catch can wash them
// off one by one.
std::vector<Piece> Dirt(const std::vector<glm::vec3>& where, glm::vec3 scale) {
    static const char* names[] = {"Dirt0", "Dirt1", "Dirt2", "Dirt3"};
    std::vector<Piece> out;
    for (size_t i = 0; i < where.size() && i < 4; ++i)
        out.push_back({names[i], "Dirt", Shape::Lump, Paint::Dirt, where[i], scale});
    return out;
}

std::vector<Piece> Join(std::vector<Piece> a, const std::vector<Piece>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Model> Models() {
    using S = Shape;
    using P = Paint;
    std::vector<Model> out;
    out.push_back({"Wheel",
                   "Tyre",
                   S::Tyre,
                   P::Rust,
                   {2, 0.3f, 2},
                   Join({{"Hub", "Hub", S::Post, P::Steel, {0, 0, 0}, {0.35f, 0.6667f, 0.35f}},
                         {"SpokeX", "Spoke", S::Block, P::Steel, {0, 0.1667f, 0}, {0.85f, 0.3333f, 0.07f}},
                         {"SpokeZ", "Spoke", S::Block, P::Steel, {0, 0.1667f, 0}, {0.07f, 0.3333f, 0.85f}}},
                        Dirt({{0.25f, 0.6667f, 0.15f}, {-0.2f, 0.6667f, -0.25f}, {0.05f, 0.6667f, 0.35f}},
                             {0.11f, 0.5333f, 0.11f}))});
    out.push_back(
        {"StrongBox",
         "Body",
         S::Block,
         P::Green,
         {1.4f, 0.9f, 1},
         Join({{"Band", "Band", S::Slab, P::Gold, {0, 0.3333f, 0}, {1.0357f, 0.1333f, 1.05f}},
               {"Lock", "Lock", S::Block, P::Gold, {0, 0.1111f, -0.53f}, {0.1857f, 0.3333f, 0.08f}}},
              Dirt({{0.2857f, 0.5333f, 0.2f}, {-0.2143f, 0.5333f, -0.25f}, {0.0714f, 0.5333f, 0.3f}},
                   {0.1571f, 0.1778f, 0.22f}))});
    out.push_back(
        {"Ring",
         "Band",
         S::Band,
         P::Gold,
         {1.1f, 0.16f, 1.1f},
         Join({{"Stone", "Stone", S::Gem, P::Ruby, {0, 0.75f, 0.5455f}, {0.4091f, 2.8125f, 0.4091f}}},
              Dirt({{0.2727f, 0.625f, -0.2727f}, {-0.3182f, 0.625f, 0.0909f}}, {0.2f, 1, 0.2f}))});
    out.push_back({"BigCoin",
                   "Coin",
                   S::Drum,
                   P::Gold,
                   {1.5f, 0.2f, 1.5f},
                   Join({{"Emboss", "Emboss", S::Tyre, P::Gold, {0, 0.15f, 0}, {0.6667f, 0.6f, 0.6667f}},
                         {"Mark", "Mark", S::Block, P::Dirt, {0, 0.8f, 0}, {0.08f, 0.2f, 0.4f}}},
                        Dirt({{0.2667f, 0.8f, 0.1333f}, {-0.2f, 0.8f, -0.2f}}, {0.1467f, 0.8f, 0.1467f}))});
    out.push_back(
        {"Gun",
         "Barrel",
         S::Block,
         P::Black,
         {0.22f, 0.22f, 1.6f},
         Join({{"Grip", "Grip", S::Slab, P::Wood, {0, -1.2727f, -0.3875f}, {0.9091f, 2.5f, 0.1875f}},
               {"Drum", "Drum", S::Drum, P::Steel, {0, -0.0909f, -0.1875f}, {1.6364f, 0.1125f, 1.2727f}}},
              Dirt({{0.2273f, 0.6364f, 0.1875f}, {-0.2273f, 0.6364f, -0.125f}}, {1, 0.7273f, 0.1375f}))});
    out.push_back({"HorseShoe",
                   "Bow",
                   S::Slab,
                   P::Steel,
                   {1.2f, 0.25f, 0.3f},
                   Join({{"ArmL", "Arm", S::Slab, P::Steel, {-0.375f, 0, 2}, {0.25f, 1, 3.3333f}},
                         {"ArmR", "Arm", S::Slab, P::Steel, {0.375f, 0, 2}, {0.25f, 1, 3.3333f}}},
                        Dirt({{0.25f, 0.64f, 0}, {-0.375f, 0.64f, 2.3333f}}, {0.1833f, 0.64f, 0.7333f}))});
    std::vector<Piece> beads;
    static const char* beadNames[] = {"Bead0", "Bead1", "Bead2", "Bead3", "Bead4",
                                      "Bead5", "Bead6", "Bead7", "Bead8"};
    // The string of beads hangs in a half circle from the pendant.
    const glm::vec3 beadAt[] = {{1.472f, 0, 0.85f},  {1.7f, 0, 1.7f},  {1.472f, 0, 2.55f},
                                {0.85f, 0, 3.172f},  {0, 0, 3.4f},     {-0.85f, 0, 3.172f},
                                {-1.472f, 0, 2.55f}, {-1.7f, 0, 1.7f}, {-1.472f, 0, 0.85f}};
    for (int i = 0; i < 9; ++i)
        beads.push_back({beadNames[i], "Bead", S::Gem, P::Gold, beadAt[i], glm::vec3(0.48f)});
    out.push_back({"Necklace2", "Pendant", S::Gem, P::Blue, glm::vec3(0.5f),
                   Join(beads, Dirt({{0.3f, 0.4f, 0.2f}, {-1.2f, 0.2f, 1.2f}}, {0.44f, 0.32f, 0.44f}))});
    out.push_back(
        {"Makeup",
         "Case",
         S::Block,
         P::Pink,
         {0.9f, 0.2f, 0.9f},
         Join({{"Mirror", "Mirror", S::Drum, P::Steel, {0, 0.55f, 0}, {0.6667f, 0.1f, 0.6667f}},
               {"Lipstick", "Lipstick", S::Stick, P::Gold, {0.8333f, 0, 0}, {0.2889f, 1.3f, 1}},
               {"Tip", "Tip", S::Stick, P::Red, {0.8333f, 0, 0.6111f}, {0.2222f, 1, 0.2667f}}},
              Dirt({{0.2222f, 0.7f, 0.2778f}, {-0.2778f, 0.7f, -0.2222f}}, {0.2444f, 0.8f, 0.2444f}))});
    out.push_back({"Candlestick",
                   "Base",
                   S::Post,
                   P::Gold,
                   {0.8f, 0.12f, 0.8f},
                   Join({{"Stem", "Stem", S::Post, P::Gold, {0, 0, 0.9375f}, {0.25f, 0.875f, 1.6667f}},
                         {"Cup", "Cup", S::Tyre, P::Gold, {0, 0, 1.875f}, {0.5625f, 0.125f, 3.75f}},
                         {"Candle", "Candle", S::Drum, P::White, {0, 0, 2.3125f}, {0.225f, 0.3125f, 1.5f}}},
                        Dirt({{0.25f, 0.6667f, 0.125f}, {0, 1, 1.375f}}, {0.275f, 1.3333f, 0.275f}))});
    // The small coin and its other looks: a gold disc, a gem, a bar.
    out.push_back({"Coin",
                   nullptr,
                   S::Ball,
                   P::Gold,
                   glm::vec3(1),
                   {{"Disc", "Disc", S::Drum, P::Gold, glm::vec3(0), {1.15f, 0.12f, 1.15f}},
                    {"Gem", "Gem", S::Gem, P::Blue, glm::vec3(0), glm::vec3(0.75f)},
                    {"Bar", "Bar", S::Slab, P::Gold, glm::vec3(0), {1.3f, 0.5f, 0.65f}}}});
    out.push_back({"Magnet",
                   nullptr,
                   S::Ball,
                   P::Red,
                   glm::vec3(0.14f),
                   {{"Body", "Body", S::Drum, P::Red, glm::vec3(0), {8, 3, 8}},
                    {"Face", "Face", S::Tyre, P::Steel, {0, -3.2f, 0}, {8.4f, 0.4f, 8.4f}},
                    {"Eye", "Eye", S::Band, P::Steel, {0, 3.6f, 0}, {1.6f, 0.9f, 1.6f}}}});
    // The rod's stages share their parts; each stage is the pole, the grip, the reel and guides.
    out.push_back({"Rod",
                   nullptr,
                   S::Ball,
                   P::Wood,
                   glm::vec3(1),
                   {{"Pole", "Pole", S::Post, P::Wood, {0, 2.1f, 0}, {0.08f, 2.1f, 0.08f}},
                    {"Grip", "Grip", S::Post, P::Black, {0, 0.4f, 0}, {0.14f, 0.4f, 0.14f}},
                    {"Reel", "Reel", S::Ball, P::Steel, {0.2f, 0.75f, 0}, glm::vec3(0.32f)},
                    {"Guide", "Guide", S::Band, P::Steel, {0, 1.4f, 0}, {0.14f, 0.03f, 0.14f}}}});
    out.push_back({"Pier",
                   nullptr,
                   S::Ball,
                   P::Wood,
                   glm::vec3(1),
                   {{"Deck", "Deck", S::Block, P::Wood, {0, 0.3f, -6.5f}, {3.2f, 0.6f, 5}},
                    {"Post", "Post", S::Post, P::Wood, {-1.35f, -0.7f, -4.3f}, {0.3f, 1.1f, 0.3f}}}});
    out.push_back({"Buoy",
                   "Float",
                   S::Ball,
                   P::Red,
                   glm::vec3(1),
                   {{"Stripe", "Stripe", S::Band, P::White, glm::vec3(0), {1.02f, 0.1f, 1.02f}},
                    {"Mast", "Mast", S::Post, P::White, {0, 0.6f, 0}, {0.12f, 0.3f, 0.12f}}}});
    return out;
}

// Writes the model: one material per paint it uses, one mesh per distinct mesh name.
void Build(GltfBuilder& b, const Model& model, const Meshes& m) {
    std::vector<std::pair<Paint, int>> materials;
    auto material = [&](Paint p) {
        for (auto& [paint, index] : materials)
            if (paint == p) return index;
        static const char* names[] = {"Rust", "Steel", "Gold",  "Dirt",  "Ruby", "Green",
                                      "Wood", "Red",   "White", "Black", "Pink", "Blue"};
        materials.push_back({p, b.AddMaterial(names[static_cast<int>(p)], Colour(p))});
        return materials.back().second;
    };
    std::vector<std::pair<std::string, int>> meshes;
    auto mesh = [&](const char* name, Shape shape, Paint paint) {
        for (auto& [n, index] : meshes)
            if (n == name) return index;
        meshes.push_back({name, b.AddMesh(name, {{ShapeMesh(m, shape), material(paint)}})});
        return meshes.back().second;
    };
    const int root = b.AddNode(model.name, -1,
                               model.rootMesh ? mesh(model.rootMesh, model.rootShape, model.rootPaint) : -1,
                               glm::vec3(0), glm::quat(1, 0, 0, 0), model.rootScale);
    for (const Piece& piece : model.pieces)
        b.AddNode(piece.name, root, mesh(piece.mesh, piece.shape, piece.paint), piece.position,
                  glm::quat(1, 0, 0, 0), piece.scale);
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
    for (const Model& model : Models()) {
        GltfBuilder builder;
        Build(builder, model, meshes);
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
