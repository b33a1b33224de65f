/*
 * Checks tweens from start to end, driven by a runtime whose frames last 1/60 s. A call on Tweens
 * gives a handle, settings and callbacks are chained onto it, and the TweenRunner added to the
 * runtime then advances the tween as frames or fixed steps pass. A handle does nothing once its
 * tween has ended, even when another tween has taken the slot. Many tests rely on exact frame
 * counts, such as 30 frames for 0.5 s, and on OnComplete coming after the end value is set.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TweenRunner.h"
#include "engine/tween/Tweens.h"
#include "tests/engine/AllocationCount.h"
#include "tests/engine/TestRuntime.h"

using namespace Engine;

namespace {

class TweenTest : public ::testing::Test {
protected:
    void SetUp() override {
        rt = MakeTestRuntime();
        SceneManager::CreateScene("Test");
        // The runtime takes ownership of the runner and hands back a plain pointer, which is valid
        // only while rt lives. Tests ask it for the active count.
        runner = rt->AddSystem(std::make_unique<TweenRunner>());
    }
    std::unique_ptr<Runtime> rt;
    TweenRunner* runner = nullptr;
};

// Takes unit quaternions, since it doesn't normalise. The limit on the cosine of the half angle
// lets through about 0.5 degrees, and abs makes q and -q equal.
bool SameRotation(const glm::quat& a, const glm::quat& b) { return std::abs(glm::dot(a, b)) > 1.f - 1e-5f; }

} // namespace

TEST(TweenEaseTest, EveryEaseStartsAtZeroAndEndsAtOneExactly) {
    for (Ease e : {Ease::Unset, Ease::Linear, Ease::InSine, Ease::OutSine, Ease::InOutSine, Ease::InQuad,
                   Ease::OutQuad, Ease::InOutQuad, Ease::OutBack}) {
        SCOPED_TRACE(static_cast<int>(e));
        EXPECT_EQ(EvaluateEase(e, 0.f), 0.f);
        EXPECT_EQ(EvaluateEase(e, 1.f), 1.f);
        EXPECT_EQ(EvaluateEase(e, -0.5f), 0.f) << "progress before the start holds the start";
        EXPECT_EQ(EvaluateEase(e, 1.5f), 1.f) << "progress past the end holds the end";
    }
}

TEST(TweenEaseTest, EasesHaveTheirShapeBetweenTheEnds) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    // OutQuad at 0.5 is 1 - 0.5 * 0.5 = 0.75. InOutQuad is 2 * 0.25 * 0.25 = 0.125 at a quarter
    // and, mirrored, 1 - 0.125 = 0.875 at three quarters. InSine at 0.5 is 1 - cos 45 degrees,
    // about 0.293.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::Unset, 0.5f, 0.75f}, // the default ease is OutQuad
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InSine, 0.5f, 1.f - std::sqrt(0.5f)},
        {Ease::OutSine, 0.5f, std::sqrt(0.5f)},
        {Ease::InOutSine, 0.5f, 0.5f},
        {Ease::OutBack, 0.6f, 1.0994f}, // overshoots before settling
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ease));
        EXPECT_NEAR(EvaluateEase(c.ease, c.t), c.expected, 1e-4f);
    }
}

TEST_F(TweenTest, TweensMadeDuringPlayWithRefsInTheirCallbacksAllocateNothing) {
    GameObject* coin = GameObject::Create("Coin");
    Ref<GameObject> held(coin);
    int completed = 0;
    int updates = 0;
    {
        // There is no warm-up round: from the first tween on, the callbacks with a captured Ref
        // and the tween itself must fit into storage already there.
        AllocationCount count;
        for (int i = 0; i < 3; ++i) {
            Tweens::Scale(coin->transform(), glm::vec3(0), 0.25f)
                .SetUpdate(TweenUpdate::Physics)
                .OnUpdate([held, &updates] { updates += held ? 1 : 0; })
                .OnComplete([held, &completed] {
                    if (held) ++completed;
                });
            Tweens::To([held] { return held ? held->transform().position().x : 0.f; },
                       [held](float x) {
                           if (held) held->transform().SetPosition({x, 0, 0});
                       },
                       2.f, 0.25f);
            // 0.5 s outlasts the 0.25 s tweens, so each round ends before the next begins and
            // three rounds give three completions.
            rt->RunFor(0.5f);
        }
        EXPECT_EQ(count.allocations(), 0);
    }
    EXPECT_EQ(completed, 3);
    EXPECT_GT(updates, 3);
    EXPECT_FLOAT_EQ(coin->transform().position().x, 2.f);
}

TEST_F(TweenTest, EveryKindLandsExactlyOnItsEndValueAtItsDuration) {
    struct Case {
        const char* name;
        std::function<Tween(Transform&)> start;
        std::function<void(Transform&)> expectEnd;
    };
    // Static, so the getters and setters in the table can use them without capturing. They outlive
    // a single case, which is why the loop sets them anew.
    static float value;
    static glm::vec3 vector;
    // 0.1 has no exact float, so computing start + (end - start) may miss it by a rounding. Most
    // rows use EXPECT_EQ, so the last step has to give the target itself.
    const glm::vec3 target(2.5f, -1.25f, 0.1f);
    const glm::quat turned = EulerToQuat({10, 80, -30});
    const Case cases[] = {
        {"Move", [&](Transform& t) { return Tweens::Move(t, target, 0.5f); },
         [&](Transform& t) { EXPECT_EQ(t.position(), target); }},
        {"LocalMove", [&](Transform& t) { return Tweens::LocalMove(t, target, 0.5f); },
         [&](Transform& t) { EXPECT_EQ(t.localPosition(), target); }},
        {"Rotate (Euler)", [&](Transform& t) { return Tweens::Rotate(t, glm::vec3(10, 80, -30), 0.5f); },
         [&](Transform& t) { EXPECT_TRUE(SameRotation(t.rotation(), turned)); }},
        {"LocalRotate (quat)", [&](Transform& t) { return Tweens::LocalRotate(t, turned, 0.5f); },
         [&](Transform& t) { EXPECT_EQ(t.localRotation(), turned); }},
        {"Scale", [&](Transform& t) { return Tweens::Scale(t, target, 0.5f); },
         [&](Transform& t) { EXPECT_EQ(t.localScale(), target); }},
        {"Jump", [&](Transform& t) { return Tweens::Jump(t, target, 2.f, 3, 0.5f); },
         [&](Transform& t) { EXPECT_EQ(t.position(), target); }},
        {"PunchScale", [&](Transform& t) { return Tweens::PunchScale(t, glm::vec3(0.5f), 0.5f); },
         [&](Transform& t) { EXPECT_EQ(t.localScale(), glm::vec3(1.5f, 0.75f, 2.f)); }},
        {"To float",
         [&](Transform&) { return Tweens::To([] { return value; }, [](float v) { value = v; }, 0.3f, 0.5f); },
         [&](Transform&) { EXPECT_EQ(value, 0.3f); }},
        {"To vec3",
         [&](Transform&) {
             return Tweens::To([] { return vector; }, [](const glm::vec3& v) { vector = v; }, target, 0.5f);
         },
         [&](Transform&) { EXPECT_EQ(vector, target); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        value = 0.1f;
        vector = glm::vec3(-4, 5, 6);
        auto* go = GameObject::Create(c.name);
        go->transform().SetLocalPosition({1, 2, 3});
        go->transform().SetLocalScale({1.5f, 0.75f, 2.f});
        go->transform().SetLocalEulerAngles({0, -20, 5});
        int completed = 0;
        Tween tween = c.start(go->transform()).OnComplete([&] { ++completed; });
        // At 1/60 s a frame, 0.5 s is 30 frames: 29 leave the tween running and the next must end
        // it, so rounding in the summed time mustn't cost an extra frame.
        rt->RunFrames(29);
        EXPECT_TRUE(tween.IsActive()) << "one frame short of the duration";
        EXPECT_EQ(completed, 0);
        rt->Frame();
        EXPECT_FALSE(tween.IsActive());
        EXPECT_EQ(completed, 1);
        c.expectEnd(go->transform());
        Objects::DestroyImmediate(go);
    }
}

TEST_F(TweenTest, MoveReachesAWorldTargetUnderATurnedParent) {
    auto* parent = GameObject::Create("Parent");
    parent->transform().SetLocalPosition({10, 0, 0});
    parent->transform().SetLocalEulerAngles({0, 90, 0});
    parent->transform().SetLocalScale(glm::vec3(2));
    auto* child = GameObject::Create("Child");
    child->transform().SetParent(&parent->transform(), false);
    // The parent's move, turn and scale have to be undone: the world target (1,2,3) is (-9,2,3)
    // away from the parent, which is (-1.5, 1, -4.5) in its local space.
    Tweens::Move(child->transform(), {1, 2, 3}, 0.25f);
    rt->RunFor(0.25f);
    glm::vec3 p = child->transform().position();
    EXPECT_NEAR(p.x, 1, 1e-5f);
    EXPECT_NEAR(p.y, 2, 1e-5f);
    EXPECT_NEAR(p.z, 3, 1e-5f);
}

TEST_F(TweenTest, JumpMakesTheAskedArcsOfTheAskedHeight) {
    auto* go = GameObject::Create("Jumper");
    Tweens::Jump(go->transform(), {6, 0, 0}, 1.5f, 2, 1.f).SetEase(Ease::Linear);
    std::vector<float> heights;
    for (int i = 0; i < 60; ++i) {
        rt->Frame();
        heights.push_back(go->transform().position().y);
    }
    int peaks = 0;
    float highest = 0;
    for (size_t i = 1; i + 1 < heights.size(); ++i) {
        // The loop bounds keep both neighbours in range. The second comparison allows equality, so
        // a top shared by two equal frames still counts once.
        if (heights[i] > heights[i - 1] && heights[i] >= heights[i + 1]) ++peaks;
        highest = std::max(highest, heights[i]);
    }
    EXPECT_EQ(peaks, 2);
    EXPECT_NEAR(highest, 1.5f, 0.01f);
    // heights[29] is the 30th of 60 frames, halfway in time, and with a linear ease also the end
    // of the first of two jumps.
    EXPECT_NEAR(heights[29], 0.f, 0.01f) << "the object touches down between the two jumps";
    EXPECT_EQ(go->transform().position().x, 6.f);
}

TEST_F(TweenTest, PunchScaleSwingsAroundTheStartAndElasticityLimitsTheSwingBack) {
    struct Case {
        float elasticity;
        bool goesBelowStart;
    };
    for (const Case& c : {Case{1.f, true}, Case{0.f, false}}) {
        SCOPED_TRACE(c.elasticity);
        auto* go = GameObject::Create("Punched");
        Tweens::PunchScale(go->transform(), glm::vec3(0.4f), 0.5f, 6, c.elasticity).SetEase(Ease::Linear);
        float lowest = 1, highest = 1;
        for (int i = 0; i < 30; ++i) {
            rt->Frame();
            lowest = std::min(lowest, go->transform().localScale().x);
            highest = std::max(highest, go->transform().localScale().x);
        }
        EXPECT_GT(highest, 1.2f);
        // Compares two yes/no answers: with elasticity 1 the scale must dip below the start, with
        // 0 it must not. The 1e-3 leaves room for rounding.
        EXPECT_EQ(lowest < 1.f - 1e-3f, c.goesBelowStart);
        EXPECT_EQ(go->transform().localScale(), glm::vec3(1));
    }
}

TEST_F(TweenTest, ADelayedTweenReadsItsStartWhenTheDelayEnds) {
    auto* go = GameObject::Create("Late");
    int updates = 0;
    Tween tween = Tweens::LocalMove(go->transform(), {10, 0, 0}, 0.5f)
                      .SetEase(Ease::Linear)
                      .SetDelay(0.5f)
                      .OnUpdate([&] { ++updates; });
    rt->RunFor(0.25f);
    // Moved by other code during the delay: the tween must start from here, not from where it was
    // made.
    go->transform().SetLocalPosition({4, 0, 0});
    rt->RunFor(0.2f);
    EXPECT_EQ(go->transform().localPosition().x, 4.f) << "nothing moves during the delay";
    EXPECT_EQ(updates, 0);
    rt->RunFor(0.3f);
    // At 0.75 s the tween is 0.25 s in, halfway from 4 to 10, which is 7. Had it kept the x of 0
    // from when it was made, it would be at 5.
    EXPECT_NEAR(go->transform().localPosition().x, 7.f, 0.01f);
    rt->RunFor(0.25f);
    EXPECT_EQ(go->transform().localPosition().x, 10.f);
    EXPECT_FALSE(tween.IsActive());
}

TEST_F(TweenTest, PhysicsTweensAdvanceOnlyOnFixedSteps) {
    float frameValue = 0, physicsValue = 0;
    Tweens::To([&] { return frameValue; }, [&](float v) { frameValue = v; }, 1.f, 1.f).SetEase(Ease::Linear);
    Tween physics = Tweens::To([&] { return physicsValue; }, [&](float v) { physicsValue = v; }, 1.f, 1.f)
                        .SetEase(Ease::Linear)
                        .SetUpdate(TweenUpdate::Physics);
    rt->Frame(); // 1/60 s: no fixed step of 0.02 s fits yet
    EXPECT_NEAR(frameValue, 1.f / 60, 1e-5f);
    EXPECT_EQ(physicsValue, 0.f);
    rt->Frame();
    // Two frames make 0.033 s, room for one step of 0.02 s; three make 0.05 s, room for two. The
    // remainder waits for later frames, so the physics value moves in jumps.
    EXPECT_NEAR(physicsValue, 0.02f, 1e-5f);
    rt->Frame();
    EXPECT_NEAR(frameValue, 0.05f, 1e-5f);
    EXPECT_NEAR(physicsValue, 0.04f, 1e-5f);
    rt->RunFor(1.f - 0.05f);
    EXPECT_EQ(frameValue, 1.f);
    EXPECT_EQ(physicsValue, 1.f) << "fifty steps of 0.02 s end a one-second physics tween";
    EXPECT_FALSE(physics.IsActive());
}

TEST_F(TweenTest, OnUpdateRunsEveryAdvancingFrameAndOnCompleteOnce) {
    int updates = 0, completes = 0;
    float value = 0;
    Tweens::To([&] { return value; }, [&](float v) { value = v; }, 1.f, 0.5f)
        .OnUpdate([&] { ++updates; })
        .OnComplete([&] {
            ++completes;
            EXPECT_EQ(value, 1.f) << "the end value is set before OnComplete";
        });
    // 45 frames run past the end: the first 30 update, the last of them also completes, and the
    // other 15 must call nothing.
    rt->RunFrames(45);
    EXPECT_EQ(updates, 30);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(runner->ActiveCount(), 0u);
}

TEST_F(TweenTest, KillLeavesTheValueAndKillCompleteJumpsToTheEnd) {
    struct Case {
        bool complete;
        bool delayed;
        float expectedX;
        int expectedCompletes;
    };
    // A quarter second of a one-second linear move to 10 gives 2.5. The delayed tweens are still
    // waiting out their 5 s and have moved nothing, so a plain kill leaves 0.
    const Case cases[] = {
        {false, false, 2.5f, 0},
        {true, false, 10.f, 1},
        {false, true, 0.f, 0},
        {true, true, 10.f, 1}, // not started yet: it starts and finishes at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "complete " << c.complete << " delayed " << c.delayed);
        auto* go = GameObject::Create("Killed");
        int completes = 0;
        Tween tween = Tweens::LocalMove(go->transform(), {10, 0, 0}, 1.f)
                          .SetEase(Ease::Linear)
                          .SetDelay(c.delayed ? 5.f : 0.f)
                          .OnComplete([&] { ++completes; });
        rt->RunFor(0.25f);
        tween.Kill(c.complete);
        EXPECT_FALSE(tween.IsActive());
        EXPECT_NEAR(go->transform().localPosition().x, c.expectedX, 1e-4f);
        rt->RunFor(1.f);
        EXPECT_NEAR(go->transform().localPosition().x, c.expectedX, 1e-4f) << "a killed tween stays still";
        EXPECT_EQ(completes, c.expectedCompletes);
        tween.Kill(true);
        EXPECT_EQ(completes, c.expectedCompletes) << "killing twice does nothing";
        Objects::DestroyImmediate(go);
    }
}

TEST_F(TweenTest, ATweenWhoseTargetIsDestroyedEndsQuietly) {
    struct Case {
        const char* name;
        bool immediate;
        // A deferred destroy leaves the target alive for the rest of its frame.
        int lastCallbacks;
    };
    for (const Case& c : {Case{"DestroyImmediate", true, 0}, Case{"Destroy at frame end", false, 1}}) {
        SCOPED_TRACE(c.name);
        auto* go = GameObject::Create("Doomed");
        int callbacks = 0;
        Tween tween =
            Tweens::Scale(go->transform(), glm::vec3(3), 1.f).OnUpdate([&] { ++callbacks; }).OnComplete([&] {
                ++callbacks;
            });
        rt->RunFor(0.25f);
        int before = callbacks;
        if (c.immediate)
            Objects::DestroyImmediate(go);
        else
            Objects::Destroy(go);
        // The first of these frames still updates the tween when the destroy is deferred; with
        // DestroyImmediate the target is gone before it, so no callback follows. The second frame
        // adds none in either case.
        rt->RunFrames(2);
        EXPECT_FALSE(tween.IsActive());
        EXPECT_EQ(callbacks, before + c.lastCallbacks);
        rt->RunFor(1.f);
        tween.Kill(true);
        EXPECT_EQ(callbacks, before + c.lastCallbacks) << "no OnComplete for a tween that lost its target";
    }
    float value = 0;
    auto* owner = GameObject::Create("Owner");
    // A value tween has no target whose end could stop it; SetLink names the object it should end
    // with.
    Tween linked = Tweens::To([&] { return value; }, [&](float v) { value = v; }, 1.f, 1.f).SetLink(owner);
    rt->Frame();
    Objects::DestroyImmediate(owner);
    float frozen = value;
    rt->RunFor(1.f);
    EXPECT_FALSE(linked.IsActive());
    EXPECT_EQ(value, frozen) << "a value tween linked to a destroyed object stops with it";
    EXPECT_EQ(runner->ActiveCount(), 0u);
}

TEST_F(TweenTest, CallbacksMayKillTheirOwnTweenAndStartNewOnes) {
    auto* go = GameObject::Create("Busy");
    int updates = 0, completes = 0;
    // Declared first because the callback captures it by reference. The callback runs only in
    // later frames, by which time the assignment has filled it in.
    Tween self;
    self = Tweens::LocalMove(go->transform(), {5, 0, 0}, 1.f).OnUpdate([&] {
        if (++updates == 3) self.Kill();
    });
    self.OnComplete([&] { ++completes; });
    rt->RunFor(0.5f);
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(completes, 0);

    Tween completing;
    updates = 0;
    completing = Tweens::LocalMove(go->transform(), {5, 0, 0}, 1.f)
                     .OnUpdate([&] {
                         ++updates;
                         // Completing from inside OnUpdate sets the end value and calls OnComplete
                         // once, without calling OnUpdate again, which would recurse.
                         completing.Kill(true);
                     })
                     .OnComplete([&] { ++completes; });
    rt->RunFor(0.5f);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(go->transform().localPosition().x, 5.f);

    // A chain: each leg starts the next from its OnComplete, and many legs run through reused
    // slots.
    std::vector<glm::vec3> legs = {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}};
    size_t reached = 0;
    std::function<void()> next = [&] {
        if (reached == legs.size()) return;
        Tweens::LocalMove(go->transform(), legs[reached], 0.1f).OnComplete([&] {
            // Raised before next(), which picks the leg by this index; the other way round the
            // first leg would run twice.
            ++reached;
            next();
        });
    };
    next();
    rt->RunFor(1.f);
    EXPECT_EQ(reached, legs.size());
    EXPECT_EQ(go->transform().localPosition(), legs.back());
}

TEST_F(TweenTest, AStaleHandleNeverReachesTheTweenThatReusedItsSlot) {
    float a = 0, b = 0;
    Tween first = Tweens::To([&] { return a; }, [&](float v) { a = v; }, 1.f, 0.1f);
    rt->RunFor(0.2f);
    ASSERT_FALSE(first.IsActive());
    Tween second = Tweens::To([&] { return b; }, [&](float v) { b = v; }, 1.f, 1.f);
    first.Kill();
    // A landed delay of 3 s would keep b from reaching 1 in the second that follows, and a landed
    // OnComplete would fail the test, so either mistake shows.
    first.SetDelay(3.f).OnComplete([] { FAIL() << "settings through a stale handle must not land"; });
    EXPECT_TRUE(second.IsActive());
    rt->RunFor(1.f);
    EXPECT_EQ(b, 1.f);
    EXPECT_FALSE(Tween().IsActive());
}

TEST_F(TweenTest, LoopsReplayFromTheStartAndCompleteAfterTheLast) {
    auto* go = GameObject::Create("Looper");
    int completes = 0;
    Tween tween = Tweens::LocalMove(go->transform(), {1, 0, 0}, 0.25f)
                      .SetEase(Ease::Linear)
                      .SetLoops(3)
                      .OnComplete([&] { ++completes; });
    // 0.25 s is 15 frames, so one frame more is 1/15 of the way through the second loop. A loop
    // that went on from the end would not be back near 0.
    rt->RunFor(0.25f + 1.f / 60);
    EXPECT_NEAR(go->transform().localPosition().x, 1.f / 15, 1e-3f)
        << "the second loop starts from the start";
    rt->RunFor(0.5f - 1.f / 60);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(go->transform().localPosition().x, 1.f);

    // A loop count of -1 keeps it going: 3 s is thirty times its 0.1 s.
    Tween forever = Tweens::LocalMove(go->transform(), {2, 0, 0}, 0.1f).SetLoops(-1);
    rt->RunFor(3.f);
    EXPECT_TRUE(forever.IsActive());
    EXPECT_FALSE(tween.IsActive());
}

TEST_F(TweenTest, KillingEveryTweenOfATransformSparesOthers) {
    auto* a = GameObject::Create("A");
    auto* b = GameObject::Create("B");
    Tween move = Tweens::LocalMove(a->transform(), {1, 0, 0}, 1.f);
    Tween scale = Tweens::Scale(a->transform(), glm::vec3(2), 1.f);
    Tween other = Tweens::Scale(b->transform(), glm::vec3(2), 1.f);
    // The return value counts the tweens ended, and true sends them to their end values, hence the
    // scale of 2 below.
    EXPECT_EQ(Tweens::Kill(a->transform(), true), 2);
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(scale.IsActive());
    EXPECT_TRUE(other.IsActive());
    EXPECT_EQ(a->transform().localScale(), glm::vec3(2));
}

TEST(TweenRunnerTest, WithoutARunnerMakingATweenFailsLoudlyAndHandlesDoNothing) {
    // Doesn't use the TweenTest fixture, whose SetUp would add a runner.
    auto rt = MakeTestRuntime();
    SceneManager::CreateScene("Test");
    auto* go = GameObject::Create("Lonely");
    Tween kept;
    {
        // A nested engine with a runner; its tween outlives it.
        auto inner = MakeTestRuntime();
        // While the inner engine lives, its runner is the current one; when the block ends, the
        // runner goes with it and kept is left naming a tween that no longer exists.
        auto* runner = inner->AddSystem(std::make_unique<TweenRunner>());
        SceneManager::CreateScene("Inner");
        auto* innerObject = GameObject::Create("Inner");
        EXPECT_EQ(TweenRunner::Current(), runner);
        kept = Tweens::Scale(innerObject->transform(), glm::vec3(2), 1.f);
    }
    EXPECT_EQ(TweenRunner::Current(), nullptr);
    EXPECT_FALSE(kept.IsActive());
    // Calls on kept have to cope with a runner that's gone, so the handle can't simply follow a
    // pointer to it.
    kept.Kill(true);
    EXPECT_THROW(Tweens::Scale(go->transform(), glm::vec3(2), 1.f), std::logic_error);
}
