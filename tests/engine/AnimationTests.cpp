/*
 * Checks animation curves on their own, then plays the fixture controllers on a small Fisher, Arm,
 * Hand hierarchy. A test sets a trigger or float parameter, steps the runtime by frames or
 * seconds, and reads the state name, the state time and what the clip wrote to transforms and to
 * Glow. Parameters act when a frame runs, so most checks follow a Frame or RunFor call. The
 * expected numbers depend on the keys and transitions in the fixture files.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/AnimationCurve.h"
#include "engine/animation/AnimationTypes.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/core/FileError.h"
#include "engine/files/AssetDatabase.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "tests/engine/TestRuntime.h"

using namespace Engine;

namespace {

// Target of the float property that SetUp registers. It starts at -1, so a curve that writes 0 can
// be told from one that never wrote.
struct Glow : Component {
    float glow = -1;
};

// A fisher with an arm and a hand, playing the Fisher controller from the fixtures.
class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAnimationTypes();
        // The setter receives the object that the curve's path leads to and ignores one that has
        // no Glow.
        Animator::RegisterFloatProperty("Test.glow", [](GameObject& go, float v) {
            if (auto* g = go.GetComponent<Glow>()) g->glow = v;
        });
        rt = MakeTestRuntime();
        SceneManager::CreateScene("Test");
        fisher = GameObject::Create("Fisher");
        fisher->transform().SetLocalEulerAngles({0, 30, 0});
        arm = GameObject::Create("Arm");
        arm->transform().SetParent(&fisher->transform(), false);
        // Starts at a height of 5 that Idle does not hold, so a later y of 0 proves the clip wrote
        // it. The x of 0.5 shows whether an axis without keys is left alone.
        arm->transform().SetLocalPosition({0.5f, 5, 0});
        hand = GameObject::Create("Hand");
        hand->transform().SetParent(&arm->transform(), false);
        glow = hand->AddComponent<Glow>();
        animator = fisher->AddComponent<Animator>();
        // Comes last, when the objects the clips address by path, such as Arm/Hand, and the Glow
        // component are in place.
        animator->SetController(rt->Assets().Load<AnimatorController>("Animation/Fisher.asset.json"));
    }
    std::unique_ptr<Runtime> rt;
    // These pointers only borrow: the objects belong to the scene, and a test that destroys one
    // must not use its pointer again.
    GameObject* fisher = nullptr;
    GameObject* arm = nullptr;
    GameObject* hand = nullptr;
    Glow* glow = nullptr;
    Animator* animator = nullptr;
};

} // namespace

TEST(AnimationCurveTest, HermiteBetweenKeysAndHeldOutsideThem) {
    struct Case {
        const char* name;
        AnimationCurve curve;
        float t;
        float expected;
    };
    // A key is time, value, in-tangent, out-tangent. For `sloped` at 0.5 both values are 0, so
    // only the out-tangent counts: its Hermite weight 0.125 times 2 gives 0.25. For `flat` at 0.25
    // the result is 3 * 0.0625 - 2 * 0.015625 = 0.15625.
    const AnimationCurve flat({{0, 0, 0, 0}, {1, 1, 0, 0}});
    const AnimationCurve sloped({{0, 0, 0, 2}, {1, 0, 0, 0}});
    // Time 2 is the middle of the span from 1 to 3, and with flat tangents the result is halfway
    // between 10 and 4, which is 7.
    const AnimationCurve threeKeys({{0, 0, 0, 0}, {1, 10, 0, 0}, {3, 4, 0, 0}});
    const Case cases[] = {
        {"flat tangents: smoothstep at the middle", flat, 0.5f, 0.5f},
        {"flat tangents: smoothstep at a quarter", flat, 0.25f, 0.15625f},
        {"an out-tangent lifts the start of the span", sloped, 0.5f, 0.25f},
        {"a straight line with its own slope as tangents", AnimationCurve::Linear(0, 0, 2, 4), 0.5f, 1.f},
        {"the span is found among several keys", threeKeys, 2.f, 7.f},
        {"on a key", threeKeys, 1.f, 10.f},
        {"before the first key", threeKeys, -5.f, 0.f},
        {"after the last key", threeKeys, 9.f, 4.f},
        {"a single key everywhere", AnimationCurve({{2, 3, 1, 1}}), 0.f, 3.f},
        {"no keys at all", AnimationCurve(), 1.f, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.curve.Evaluate(c.t), c.expected, 1e-5f);
    }
}

TEST(AnimationCurveTest, KeysAddedOutOfOrderAreKeptInTimeOrder) {
    AnimationCurve curve;
    curve.AddKey({2, 20, 0, 0});
    curve.AddKey({0, 0, 0, 0});
    curve.AddKey({1, 10, 0, 0});
    ASSERT_EQ(curve.keys().size(), 3u);
    // The key added last, at time 1, must sit in the middle; 1.5 then falls between values 10 and
    // 20 and gives 15.
    EXPECT_EQ(curve.keys()[1].value, 10.f);
    EXPECT_NEAR(curve.Evaluate(1.5f), 15.f, 1e-5f);
    EXPECT_EQ(curve.endTime(), 2.f);
}

TEST_F(AnimationTest, ClipAndControllerLoadFromTheirFiles) {
    auto* clip = rt->Assets().Load<AnimationClip>("Animation/Throw.asset.json");
    ASSERT_EQ(clip->curves.size(), 3u);
    EXPECT_EQ(clip->length, 1.f) << "the length is the last key of any curve";
    EXPECT_EQ(clip->curves[0].path, "Arm");
    EXPECT_EQ(clip->curves[0].property, "localPosition.y");
    EXPECT_NEAR(clip->curves[0].curve.Evaluate(0.25f), 0.5f, 1e-5f) << "keys written out of order are sorted";

    auto* controller = rt->Assets().Load<AnimatorController>("Animation/Fisher.asset.json");
    ASSERT_EQ(controller->states.size(), 3u);
    // Compares pointers: a second load of the same path must yield the same object, not an equal
    // copy.
    EXPECT_EQ(controller->states[1].clip.Get(), clip) << "the state refers to the shared clip asset";
    EXPECT_FALSE(controller->states[1].loop);
    EXPECT_TRUE(controller->states[0].loop);
    EXPECT_EQ(controller->FindParameter("ThrowSpeed")->type, AnimatorParameterType::Float);
}

TEST_F(AnimationTest, ControllersThatCannotWorkAreRejectedAtLoad) {
    struct Case {
        const char* path;
        const char* field;
    };
    for (const Case& c : {Case{"Animation/BadTransition.asset.json", "transitions[0].to"},
                          Case{"Animation/UndeclaredTrigger.asset.json", "transitions[0].trigger"}}) {
        SCOPED_TRACE(c.path);
        try {
            rt->Assets().Load<AnimatorController>(c.path);
            // Reached only when the load does not throw, which is the failure this test looks for.
            ADD_FAILURE() << "loaded";
        } catch (const FileError& e) {
            // The field is compared whole, so the error must point at the exact transition and
            // member.
            EXPECT_EQ(e.field(), c.field);
        }
    }
}

TEST_F(AnimationTest, ATriggerMovesFromIdleToThrowAndTheClipMovesTheArm) {
    EXPECT_EQ(animator->currentStateName(), "Idle");
    rt->RunFrames(3);
    EXPECT_EQ(arm->transform().localPosition(), glm::vec3(0.5f, 0, 0)) << "Idle holds the arm down";

    animator->SetTrigger("Throw");
    // The frame that takes the transition leaves the state time at about 0, so half a second later
    // it reads 0.5.
    rt->Frame();
    EXPECT_EQ(animator->currentStateName(), "Throw");
    EXPECT_FALSE(animator->GetTrigger("Throw")) << "the transition uses the trigger up";
    rt->RunFor(0.5f);
    EXPECT_NEAR(animator->stateTime(), 0.5f, 1e-4f);
    EXPECT_NEAR(arm->transform().localPosition().y, 1.f, 1e-3f);
    EXPECT_EQ(arm->transform().localPosition().x, 0.5f) << "axes the clip does not key are left alone";
    EXPECT_NEAR(glow->glow, 0.f, 1e-3f) << "a registered float property follows its curve";
    EXPECT_EQ(hand->transform().localPosition(), glm::vec3(0)) << "a float property does not touch the pose";

    // The throw turns the fisher past 90 degrees about x while keeping its 30 degree heading.
    for (int frame = 0; frame < 29; ++frame) {
        rt->Frame();
        ASSERT_EQ(animator->currentStateName(), "Throw");
        // The x angle is 120 degrees times the time, so it passes 90 at 0.75 s, where the same
        // rotation can be written with other Euler angles. Quaternions avoid that. As q and -q are
        // the same rotation, the absolute dot product is compared with 1.
        glm::quat expected = EulerToQuat({120 * animator->stateTime(), 30, 0});
        ASSERT_GT(std::abs(glm::dot(fisher->transform().localRotation(), expected)), 1 - 1e-4f)
            << "at " << animator->stateTime() << " s";
    }

    rt->RunFor(0.05f);
    EXPECT_EQ(animator->currentStateName(), "Idle") << "the one-shot throw hands back at its end";
    // One more frame lets Idle write its own pose over the end of the throw.
    rt->Frame();
    EXPECT_EQ(arm->transform().localPosition().y, 0.f);
}

TEST_F(AnimationTest, AnAnyStateTransitionInterruptsWhateverIsPlaying) {
    struct Case {
        const char* from;
    };
    // Each round ends in Idle through Recover, and Play then sets the next starting state
    // directly, without a trigger.
    for (const Case& c : {Case{"Idle"}, Case{"Throw"}, Case{"Stunned"}}) {
        SCOPED_TRACE(c.from);
        animator->Play(c.from);
        // Long enough for the state time to stand well above 0, so the restart shows, and short
        // enough that Throw has not ended.
        rt->RunFor(0.2f);
        animator->SetTrigger("Stun");
        rt->Frame();
        EXPECT_EQ(animator->currentStateName(), "Stunned");
        EXPECT_LT(animator->stateTime(), 1e-3f) << "entering starts the state over, even from itself";
        rt->RunFor(2.f);
        EXPECT_EQ(animator->currentStateName(), "Stunned") << "Stunned has no exit-time way out";
        animator->SetTrigger("Recover");
        rt->Frame();
        EXPECT_EQ(animator->currentStateName(), "Idle");
    }
}

TEST_F(AnimationTest, TriggersWaitForATransitionThatUsesThemOrAReset) {
    animator->SetTrigger("Recover"); // nothing leads from Idle on Recover
    rt->RunFrames(5);
    EXPECT_EQ(animator->currentStateName(), "Idle");
    EXPECT_TRUE(animator->GetTrigger("Recover"));
    animator->SetTrigger("Stun");
    // Recover is still pending, yet this frame only enters Stunned; the next frame lets Recover
    // lead back to Idle. The two checks pin that order.
    rt->Frame();
    EXPECT_EQ(animator->currentStateName(), "Stunned");
    rt->Frame();
    EXPECT_EQ(animator->currentStateName(), "Idle")
        << "the trigger set long ago fires once it leads somewhere";

    animator->SetTrigger("Throw");
    animator->ResetTrigger("Throw");
    rt->Frame();
    EXPECT_EQ(animator->currentStateName(), "Idle");

    Log::Clear();
    animator->SetTrigger("Jump");
    // Throw exists, but as a trigger, so a parameter must match in type as well as in name.
    animator->SetFloat("Throw", 2.f);
    EXPECT_EQ(Log::Count("no trigger parameter 'Jump'"), 1);
    EXPECT_EQ(Log::Count("no float parameter 'Throw'"), 1);
}

TEST_F(AnimationTest, AFloatParameterScalesTheSpeedOfAState) {
    EXPECT_EQ(animator->GetFloat("ThrowSpeed"), 1.f) << "parameters start at their defaults";
    animator->SetFloat("ThrowSpeed", 2.f);
    animator->Play("Throw");
    // At speed 2, 0.25 s of game time is 0.5 s of the clip.
    rt->RunFor(0.25f);
    EXPECT_NEAR(animator->stateTime(), 0.5f, 1e-4f);
    EXPECT_NEAR(arm->transform().localPosition().y, 1.f, 1e-3f);
    // Makes 0.51 s in all, or 1.02 s of the clip, just past its end.
    rt->RunFor(0.26f);
    EXPECT_EQ(animator->currentStateName(), "Idle");
}

TEST_F(AnimationTest, AClipPathThatLeadsNowhereIsReportedAndTheRestStillPlays) {
    // Destroyed at once, so the object is already missing when Play looks for it. `hand` and
    // `glow` must not be used after this.
    Objects::DestroyImmediate(hand);
    Log::Clear();
    animator->Play("Throw");
    // Checked before a frame has run, so the report has to come from Play itself, and only once.
    EXPECT_EQ(Log::Count("animates 'Arm/Hand', which is not there"), 1);
    rt->RunFor(0.5f);
    EXPECT_NEAR(arm->transform().localPosition().y, 1.f, 1e-3f);
}

TEST_F(AnimationTest, AnAnimatorWithoutAControllerStaysStill) {
    auto* other = GameObject::Create("Other");
    auto* idle = other->AddComponent<Animator>();
    rt->RunFrames(2);
    EXPECT_EQ(idle->currentStateName(), "");
    EXPECT_EQ(idle->stateTime(), 0.f);
}

TEST_F(AnimationTest, ATimeParameterHoldsAStateWhereTheValueSaysNotWhereTheClockIs) {
    animator->SetController(rt->Assets().Load<AnimatorController>("Animation/Gauge.asset.json"));
    // Within 0 to 1 the glow is four times the level; levels of 1.5 and -1 are held at the ends, 4
    // and 0.
    const struct {
        float level;
        float glow;
    } cases[] = {{0.f, 0.f}, {0.25f, 1.f}, {0.5f, 2.f}, {1.f, 4.f}, {1.5f, 4.f}, {-1.f, 0.f}};
    for (const auto& c : cases) {
        animator->SetFloat("level", c.level);
        // Thirty frames would carry a state driven by the clock away from the expected value.
        rt->RunFrames(30);
        EXPECT_NEAR(glow->glow, c.glow, 1e-3f) << "level " << c.level;
    }
}
