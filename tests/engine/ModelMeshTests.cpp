/*
 * Checks how scene and prefab files name meshes inside model files, from loading a good reference
 * to reporting a bad one. The first test loads a scene and compares mesh pointers to see what is
 * shared and what replaced a built-in shape. The second loads broken scenes and inspects the
 * FileError that comes out. The last walks the shipped JSON itself and measures the meshes it
 * names against their fallback shapes. Emscripten builds run only the first test, with the
 * built-in shape as the expected result.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <glm/common.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/FileError.h"
#include "engine/files/AssetDatabase.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "tests/engine/TestRuntime.h"

using namespace Engine;

namespace {

// Gives null both for a missing object and for one without a renderer, so callers can cover the
// two cases with one assertion.
MeshRenderer* RendererOn(const char* name) {
    GameObject* object = Objects::Find(name);
    return object ? object->GetComponent<MeshRenderer>() : nullptr;
}

} // namespace

TEST(ModelMeshTest, AFileNamesAMeshOfAModelThatIsReadOnce) {
    auto rt = MakeTestRuntime();
    rt->Scenes().LoadNow("ModelMeshes", LoadSceneMode::Single);
    MeshRenderer* tyre = RendererOn("Tyre");
    MeshRenderer* again = RendererOn("Again");
    MeshRenderer* spoke = RendererOn("Spoke");
    // Fatal, because the lines below dereference all three pointers.
    ASSERT_TRUE(tyre && again && spoke);
    Mesh* mesh = tyre->sharedMesh();
    ASSERT_NE(mesh, nullptr);
#ifdef __EMSCRIPTEN__
    EXPECT_EQ(mesh, Mesh::Primitive("Cylinder")) << "a build without models draws the built-in shape";
#else
    EXPECT_NE(mesh, Mesh::Primitive("Cylinder")) << "the model's mesh takes the built-in shape's place";
    EXPECT_FALSE(mesh->triangles.empty());
    EXPECT_EQ(mesh->vertices.size(), mesh->normals.size());
    // Pointer equality is the evidence that the model was not turned into a second copy for the
    // second renderer.
    EXPECT_EQ(again->sharedMesh(), mesh) << "two renderers naming one mesh share it";
    EXPECT_NE(spoke->sharedMesh(), mesh) << "another mesh of the same file is its own";
    EXPECT_NE(spoke->sharedMesh(), Mesh::Primitive("Cube"));
    // The tyre stands in for the built-in cylinder, so it fills the same box.
    glm::vec3 lo(1e9f), hi(-1e9f);
    // The corners start inverted, so the first vertex replaces both. An empty mesh would leave a
    // negative extent and fail the checks below.
    for (const glm::vec3& v : mesh->vertices) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    EXPECT_NEAR(hi.x - lo.x, 1.f, 1e-3f);
    EXPECT_NEAR(hi.y - lo.y, 2.f, 1e-3f);
#endif
}

#ifndef __EMSCRIPTEN__
TEST(ModelMeshTest, ABadModelReferenceFailsTheLoadNamingFileObjectAndField) {
    struct Case {
        const char* scene;
        const char* problem;
    };
    // The second entry is a piece of the expected message, matched as a substring, so the rest of
    // the wording can change freely.
    const Case cases[] = {
        {"ModelMeshNoFile", "Models/Nowhere.glb"},
        {"ModelMeshNoMesh", "no mesh named 'Propeller'"},
        {"ModelMeshNoPart", "name the mesh after '#'"},
        {"ModelMeshNotAModel", "Coin.prefab.json"},
    };
    auto rt = MakeTestRuntime();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        try {
            rt->Scenes().LoadNow(c.scene, LoadSceneMode::Single);
            // Reached only if nothing was thrown. The failure is not fatal, so the remaining
            // scenes are still tried.
            ADD_FAILURE() << "loaded without complaint";
        } catch (const FileError& e) {
            const std::string msg = e.what();
            EXPECT_EQ(e.file(), std::string("Scenes/") + c.scene + ".scene.json");
            // The path gives parent, object and component type, so whoever edits the scene can
            // find the entry without searching.
            EXPECT_EQ(e.objectPath(), "Holder/Piece (MeshRenderer)") << msg;
            EXPECT_EQ(e.field(), "model") << msg;
            EXPECT_NE(msg.find(c.problem), std::string::npos) << msg;
        }
    }
}
#endif

#ifndef __EMSCRIPTEN__
// A template names a built-in shape beside each model mesh, for builds that read no models; the
// collider was sized for that shape. A model mesh that outgrows it, or leaves much of it empty,
// would look wrong over the collider and differ between builds.
TEST(ModelMeshTest, EveryShippedModelMeshFillsTheBoxOfTheShapeItStandsFor) {
    auto rt = MakeTestRuntime();
    int checked = 0;
    // A std::function, because the lambda calls itself by name and so must capture a variable that
    // already has a type.
    std::function<void(const nlohmann::json&, const std::string&)> walk = [&](const nlohmann::json& j,
                                                                              const std::string& file) {
        if (j.is_object()) {
            // A missing "type" reads as an empty string, so objects that are not components fall
            // through to the descent below.
            if (j.value("type", "") == "MeshRenderer" && j.contains("model")) {
                const std::string ref = j["model"], shape = j.value("mesh", "");
                SCOPED_TRACE(file + ": " + ref);
                const Mesh* primitive = Mesh::Primitive(shape);
                // A fatal assertion returns only from this call of walk. The rest of this JSON
                // object is skipped, but the callers go on to its siblings and to other files.
                ASSERT_NE(primitive, nullptr) << "a model mesh keeps a built-in shape to fall back on";
                const Mesh* mesh = rt->Assets().Load<Mesh>(ref);
                ASSERT_NE(mesh, nullptr);
                auto bounds = [](const Mesh& m) {
                    glm::vec3 lo(1e9f), hi(-1e9f);
                    for (const glm::vec3& v : m.vertices) {
                        lo = glm::min(lo, v);
                        hi = glm::max(hi, v);
                    }
                    return std::pair{lo, hi};
                };
                const auto [lo, hi] = bounds(*mesh);
                const auto [plo, phi] = bounds(*primitive);
                for (int axis = 0; axis < 3; ++axis) {
                    // The first two checks keep the mesh inside the shape's box, with a thousandth
                    // of slack for rounding.
                    EXPECT_GE(lo[axis], plo[axis] - 1e-3f) << "axis " << axis;
                    EXPECT_LE(hi[axis], phi[axis] + 1e-3f) << "axis " << axis;
                    // The third keeps it from being too small: against a shape 2 units tall, a
                    // mesh must be at least 1.5 tall.
                    EXPECT_GE(hi[axis] - lo[axis], 0.75f * (phi[axis] - plo[axis])) << "axis " << axis;
                }
                ++checked;
            }
            // Descends into the values of a matched renderer as well, so nesting depth does not
            // matter.
            for (const auto& [key, value] : j.items())
                walk(value, file);
        } else if (j.is_array()) {
            for (const auto& value : j)
                walk(value, file);
        }
    };
    const std::filesystem::path root = TIDEWICK_ASSET_DIR;
    for (const char* folder : {"Prefabs", "Scenes"})
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder))
            if (entry.path().extension() == ".json") {
                std::ifstream in(entry.path());
                walk(nlohmann::json::parse(in), entry.path().lexically_relative(root).generic_string());
            }
    // Guards against an empty pass: if the files moved or the keys were renamed, the walk would
    // find nothing and no other check would fail.
    EXPECT_GT(checked, 0) << "the shipped content uses models";
}
#endif
