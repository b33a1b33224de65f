/*
 * Checks the watchers of a transform: objects that get a call when its pose or its object's layer
 * changes. A watcher hears one transform at a time, including moves that come down from a parent.
 * The tests count calls, then end the link from either side: by StopWatching, by the watcher's own
 * end, or by destroying the transform's object.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "tests/engine/TestRuntime.h"

using namespace Engine;

namespace {
struct Counter final : Transform::Watcher {
    int moves = 0;
    int layers = 0;
    void TransformChanged() override { ++moves; }
    void LayerChanged() override { ++layers; }
};

class TransformWatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        rt = MakeTestRuntime();
        SceneManager::CreateScene("Test");
    }
    std::unique_ptr<Runtime> rt;
};
} // namespace

TEST_F(TransformWatcherTest, AWatcherHearsEveryPoseChangeOfItsTransformAndItsParentsAndLayerChanges) {
    auto* parent = GameObject::Create("Parent");
    auto* child = GameObject::Create("Child");
    child->transform().SetParent(&parent->transform());
    Counter a, b;
    child->transform().AddWatcher(a);
    child->transform().AddWatcher(b);

    // Two values are set in one call, so watchers must hear one change; the two parent moves below
    // bring the count to 3.
    child->transform().SetPositionAndRotation({1, 2, 3}, glm::angleAxis(0.5f, glm::vec3(0, 1, 0)));
    EXPECT_EQ(a.moves, 1) << "a pose set at once is one change";
    parent->transform().SetLocalScale({2, 2, 2});
    parent->transform().Translate({0, 1, 0});
    EXPECT_EQ(a.moves, 3) << "a parent's changes move the child too";
    EXPECT_EQ(b.moves, 3);

    child->SetLayer(5);
    child->SetLayer(5);
    parent->SetLayer(6);
    EXPECT_EQ(a.layers, 1) << "only a real change of the object's own layer";

    b.StopWatching();
    child->transform().Translate({1, 0, 0});
    EXPECT_EQ(a.moves, 4);
    EXPECT_EQ(b.moves, 3);

    // Watching another transform leaves the first.
    parent->transform().AddWatcher(a);
    child->transform().Translate({1, 0, 0});
    EXPECT_EQ(a.moves, 4);
    parent->transform().Translate({1, 0, 0});
    EXPECT_EQ(a.moves, 5);
}

TEST_F(TransformWatcherTest, AWatcherOutlivingItsTransformIsLetGo) {
    auto* go = GameObject::Create("Doomed");
    Counter outlives;
    {
        Counter shortLived;
        // shortLived joins first and is destroyed at the end of this block; if it stayed in the
        // list, the Translate below would call a dead object.
        go->transform().AddWatcher(shortLived);
        go->transform().AddWatcher(outlives);
    }
    go->transform().Translate({1, 0, 0});
    EXPECT_EQ(outlives.moves, 1) << "a watcher gone stops being called, the others go on";
    Objects::DestroyImmediate(go);
    EXPECT_EQ(outlives.watched(), nullptr);
    outlives.StopWatching();
}

// Watchers leave from anywhere in the list (the first, the last, one between), and every other
// still hears each change once.
TEST_F(TransformWatcherTest, WatchersLeavingInAnyOrderLeaveTheRestHearing) {
    auto* go = GameObject::Create("Watched");
    Counter w[5];
    for (Counter& c : w)
        go->transform().AddWatcher(c);
    // 2, 4 and 0 are one between, the last and the first, and 1 and 3 are left at the end.
    const int leaving[] = {2, 4, 0};
    bool gone[5] = {};
    for (int i : leaving) {
        w[i].StopWatching();
        gone[i] = true;
        for (Counter& c : w)
            c.moves = 0;
        go->transform().Translate({1, 0, 0});
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(w[k].moves, gone[k] ? 0 : 1) << "after " << i << " left, watcher " << k;
    }
    go->transform().AddWatcher(w[2]);
    w[3].StopWatching();
    w[1].StopWatching();
    // The loop's last round left w[2] at 0 and w[1] at 1, so this one move makes w[2] 1 and w[1]
    // stays.
    go->transform().Translate({1, 0, 0});
    EXPECT_EQ(w[2].moves, 1);
    EXPECT_EQ(w[1].moves, 1) << "it heard nothing since it left";
}
