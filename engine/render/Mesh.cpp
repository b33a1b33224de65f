#include "engine/render/Mesh.h"

#include <cmath>
#include <map>
#include <memory>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

namespace Engine {
namespace {

uint32_t AddVertex(Mesh& m, glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
    m.vertices.push_back(p);
    m.normals.push_back(n);
    m.uv.push_back(uv);
    return static_cast<uint32_t>(m.vertices.size() - 1);
}

// The generators lay every face out as seen from its front: "right" and "up" are the directions
// a viewer facing the surface sees as right and up on screen. The world has +X right, +Y up and +Z
// into the screen, so from the front a surface's normal is cross(up, right), and corners taken
// right then up run counter-clockwise on screen.

// A (cols + 1) x (rows + 1) grid from its bottom-left corner `origin`; texture u runs right, v up.
void AddGrid(Mesh& m, glm::vec3 origin, glm::vec3 right, glm::vec3 up, int cols, int rows) {
    const glm::vec3 n = glm::normalize(glm::cross(up, right));
    const uint32_t base = static_cast<uint32_t>(m.vertices.size());
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c) {
            float s = static_cast<float>(c) / static_cast<float>(cols),
                  t = static_cast<float>(r) / static_cast<float>(rows);
            AddVertex(m, origin + right * s + up * t, n, {s, t});
        }
    const uint32_t stride = static_cast<uint32_t>(cols + 1);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            uint32_t i = base + static_cast<uint32_t>(r) * stride + static_cast<uint32_t>(c);
            m.triangles.insert(m.triangles.end(), {i, i + 1, i + stride + 1, i, i + stride + 1, i + stride});
        }
}

void MakeCube(Mesh& m) {
    const glm::vec3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    AddGrid(m, {0.5f, -0.5f, -0.5f}, z, y, 1, 1);  // +X
    AddGrid(m, {-0.5f, -0.5f, 0.5f}, -z, y, 1, 1); // -X
    AddGrid(m, {-0.5f, 0.5f, -0.5f}, x, z, 1, 1);  // +Y
    AddGrid(m, {0.5f, -0.5f, -0.5f}, -x, z, 1, 1); // -Y
    AddGrid(m, {0.5f, -0.5f, 0.5f}, -x, y, 1, 1);  // +Z
    AddGrid(m, {-0.5f, -0.5f, -0.5f}, x, y, 1, 1); // -Z
}

// Longitude starts at +Z and turns towards +X, which a viewer outside sees as moving left; texture
// u runs the other way so images are not mirrored.
glm::vec3 AroundY(float lon) { return {std::sin(lon), 0, std::cos(lon)}; }

// Rings of latitude from the bottom pole to the top one. Each ring sits at the sphere point of its
// latitude, lifted by `lift` above the equator and lowered below it, which turns the sphere into a
// capsule; the equator ring is doubled so both halves get their own copy.
void MakeRoundShape(Mesh& m, float radius, float lift, int segments, int rings) {
    const float pi = glm::pi<float>();
    std::vector<float> latitudes;
    for (int r = 0; r <= rings; ++r) {
        latitudes.push_back(-pi / 2 + pi * static_cast<float>(r) / static_cast<float>(rings));
        if (lift > 0 && r == rings / 2) latitudes.push_back(latitudes.back());
    }
    const float height = 2 * radius + 2 * lift;
    const uint32_t stride = static_cast<uint32_t>(segments + 1);
    bool upper = false;
    for (size_t r = 0; r < latitudes.size(); ++r) {
        float lat = latitudes[r];
        // The second copy of the equator belongs to the upper half.
        if (lat > 1e-6f || (r > 0 && latitudes[r - 1] == lat)) upper = true;
        for (int s = 0; s <= segments; ++s) {
            float lon = 2 * pi * static_cast<float>(s) / static_cast<float>(segments);
            glm::vec3 n = AroundY(lon) * std::cos(lat) + glm::vec3(0, std::sin(lat), 0);
            glm::vec3 p = n * radius + glm::vec3(0, upper ? lift : -lift, 0);
            AddVertex(
                m, p, n,
                {1.f - static_cast<float>(s) / static_cast<float>(segments), (p.y + height / 2) / height});
        }
    }
    for (uint32_t r = 0; r + 1 < latitudes.size(); ++r)
        for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
            uint32_t i = r * stride + s;
            // i + 1 lies left of i and i + stride above it. At the poles one of the pair collapses.
            if (r > 0) m.triangles.insert(m.triangles.end(), {i, i + stride, i + 1});
            if (r + 2 < latitudes.size())
                m.triangles.insert(m.triangles.end(), {i + 1, i + stride, i + stride + 1});
        }
}

void MakeCylinder(Mesh& m, int segments) {
    const float pi = glm::pi<float>(), radius = 0.5f, halfHeight = 1.f;
    const uint32_t stride = static_cast<uint32_t>(segments + 1);
    for (int ring = 0; ring < 2; ++ring)
        for (int s = 0; s <= segments; ++s) {
            float lon = 2 * pi * static_cast<float>(s) / static_cast<float>(segments);
            glm::vec3 n = AroundY(lon);
            AddVertex(m, n * radius + glm::vec3(0, ring ? halfHeight : -halfHeight, 0), n,
                      {1.f - static_cast<float>(s) / static_cast<float>(segments), static_cast<float>(ring)});
        }
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s)
        m.triangles.insert(m.triangles.end(), {s, s + stride, s + 1, s + 1, s + stride, s + stride + 1});
    for (int cap = 0; cap < 2; ++cap) {
        const float y = cap ? halfHeight : -halfHeight;
        const glm::vec3 n{0, cap ? 1.f : -1.f, 0};
        const uint32_t centre = AddVertex(m, {0, y, 0}, n, {0.5f, 0.5f});
        for (int s = 0; s <= segments; ++s) {
            float lon = 2 * pi * static_cast<float>(s) / static_cast<float>(segments);
            glm::vec3 rim = AroundY(lon);
            AddVertex(m, rim * radius + glm::vec3(0, y, 0), n, {0.5f + 0.5f * rim.x, 0.5f + 0.5f * rim.z});
        }
        for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
            uint32_t a = centre + 1 + s, b = a + 1;
            // Seen from above the longitude turns clockwise, seen from below counter-clockwise.
            if (cap)
                m.triangles.insert(m.triangles.end(), {centre, b, a});
            else
                m.triangles.insert(m.triangles.end(), {centre, a, b});
        }
    }
}

std::unique_ptr<Mesh> Generate(const std::string& name) {
    auto m = std::make_unique<Mesh>();
    m->SetName(name);
    if (name == "Cube")
        MakeCube(*m);
    else if (name == "Sphere")
        MakeRoundShape(*m, 0.5f, 0.f, 24, 16);
    else if (name == "Capsule")
        MakeRoundShape(*m, 0.5f, 0.5f, 24, 16);
    else if (name == "Cylinder")
        MakeCylinder(*m, 24);
    else if (name == "Plane")
        AddGrid(*m, {-5, 0, -5}, {10, 0, 0}, {0, 0, 10}, 10, 10);
    else if (name == "Quad")
        AddGrid(*m, {-0.5f, -0.5f, 0}, {1, 0, 0}, {0, 1, 0}, 1, 1);
    else
        return nullptr;
    return m;
}

} // namespace

bool Mesh::IsPrimitiveName(const std::string& name) {
    return name == "Cube" || name == "Sphere" || name == "Cylinder" || name == "Plane" || name == "Quad" ||
           name == "Capsule";
}

Mesh* Mesh::Primitive(const std::string& name) {
    static std::map<std::string, std::unique_ptr<Mesh>> made;
    if (!IsPrimitiveName(name)) return nullptr;
    auto& slot = made[name];
    if (!slot) slot = Generate(name);
    return slot.get();
}

} // namespace Engine
