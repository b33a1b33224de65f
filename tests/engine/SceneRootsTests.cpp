/*
 * Checks that a scene's list of root objects keeps its order and count while roots are destroyed,
 * given a parent, moved to another scene or added. The names are compared as a whole list after a
 * batch of changes, so a gap or a swapped pair shows up.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "tests/engine/TestRuntime.h"

using namespace Engine;

namespace {
std::vector<std::string> RootNames(const Scene& scene) {
    std::vector<std::string> out;
    for (GameObject* g : scene.GetRootGameObjects())
        out.push_back(g->name());
    return out;
}
} // namespace

TEST(SceneRoots, RootsLeaveFromAnyPlaceAndTheRestKeepTheirOrder) {
    auto rt = MakeTestRuntime();
    Scene* scene = SceneManager::CreateScene("Roots");
    Scene* other = SceneManager::CreateScene("Other");
    std::vector<GameObject*> g;
    for (int i = 0; i < 10; ++i)
        g.push_back(GameObject::Create("R" + std::to_string(i), *scene));

    // R1 and R5 are destroyed, R0 becomes a child of R9 and R3 changes scene, so 10 - 4 = 6 roots
    // remain.
    Objects::DestroyImmediate(g[1]);
    Objects::DestroyImmediate(g[5]);
    g[0]->transform().SetParent(&g[9]->transform(), false);
    SceneManager::MoveGameObjectToScene(g[3], other);
    EXPECT_EQ(RootNames(*scene), (std::vector<std::string>{"R2", "R4", "R6", "R7", "R8", "R9"}));
    EXPECT_EQ(scene->rootCount(), 6);
    EXPECT_EQ(RootNames(*other), std::vector<std::string>{"R3"});

    // Back to being a root: it comes last. The last roots leaving, and enough others to close the
    // gaps, keep the order and the count right.
    g[0]->transform().SetParent(nullptr, false);
    Objects::DestroyImmediate(g[0]);
    // With R0 gone again, R9 is the last root. R2 and R7 then leave from the front and the middle.
    Objects::DestroyImmediate(g[9]);
    Objects::DestroyImmediate(g[2]);
    Objects::DestroyImmediate(g[7]);
    EXPECT_EQ(RootNames(*scene), (std::vector<std::string>{"R4", "R6", "R8"}));
    EXPECT_EQ(scene->rootCount(), 3);
    GameObject::Create("Late", *scene);
    Objects::DestroyImmediate(g[6]);
    EXPECT_EQ(RootNames(*scene), (std::vector<std::string>{"R4", "R8", "Late"}));

    // R3 was created in the scene unloaded here, but belongs to the other one now and must
    // survive.
    SceneManager::UnloadScene(scene);
    EXPECT_EQ(RootNames(*other), std::vector<std::string>{"R3"});
}
