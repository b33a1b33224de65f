#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/files/Asset.h"

namespace Engine {

// Triangles with per-vertex normals and texture coordinates. Seen from its front through a Camera,
// a triangle's corners run counter-clockwise on screen, which is GL's default front face.
class Mesh final : public Asset {
public:
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uv;
    // Three indices into `vertices` per triangle.
    std::vector<uint32_t> triangles;
    // GPU handle owned by the renderer; 0 until uploaded.
    uint32_t gpuHandle = 0;

    // The built-in shapes, made once and shared: "Cube" (1 unit), "Sphere" (diameter 1),
    // "Cylinder" and "Capsule" (diameter 1, height 2, along Y), "Plane" (10 x 10 on XZ, facing +Y),
    // "Quad" (1 x 1 on XY, facing -Z, towards a camera that looks at it along +Z). Null for any
    // other name.
    static Mesh* Primitive(const std::string& name);
    static bool IsPrimitiveName(const std::string& name);
};

} // namespace Engine
