/*
 * Exercises the engine's basic services: random draws, the log, small callables, listeners,
 * references to scene objects, time and the nesting of runtimes. Much of this is reached through
 * static functions, so tests seed the generator, take their sink off the log or clear it around
 * their own work. The fixture holds a runtime with a scene, and frames are stepped by hand so that
 * deferred destruction and fixed steps happen at known moments. Several tests count heap
 * allocations over a stretch of code, with the setup done before the count starts. The last test
 * stands outside the fixture because it needs to see the moment when no runtime is left.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/audio/AudioSystem.h"
#include "engine/core/InlineFunction.h"
#include "engine/core/Listener.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Ref.h"
#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "engine/tween/TweenRunner.h"
#include "tests/engine/AllocationCount.h"
#include "tests/engine/TestRuntime.h"

using namespace Engine;

namespace {

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        rt = MakeTestRuntime();
        SceneManager::CreateScene("Core");
    }
    std::unique_ptr<Runtime> rt;
};

// --- Random ---

TEST_F(CoreTest, RandomSameSeedGivesTheSameSequenceAcrossEveryKindOfDraw) {
    // Mixes float, integer, unit and sphere draws, so the sequences agree only if each kind takes
    // its randomness from the seeded generator. The draws are separate statements, which fixes
    // their order.
    auto draw = [] {
        std::vector<float> out;
        for (int i = 0; i < 50; ++i) {
            out.push_back(Random::Range(-5.f, 5.f));
            out.push_back(static_cast<float>(Random::Range(0, 1000)));
            out.push_back(Random::Value());
            out.push_back(Random::InsideUnitSphere().x);
        }
        return out;
    };
    Random::InitState(77);
    auto first = draw();
    Random::InitState(77);
    EXPECT_EQ(draw(), first);
    Random::InitState(78);
    EXPECT_NE(draw(), first);
}

// A draw lands on a bound only once in 2^24 draws, so the test looks ahead on a copy of the
// generator for the draw that must give the bound, then makes exactly that draw.
TEST_F(CoreTest, RandomFloatRangeReachesBothEndsOfTheClosedRange) {
    // The predicate looks at the top 24 bits of a raw 64-bit draw: all zero stands for the low end
    // and all one, 16777215, for the high end. That ties the test to how Range turns a raw draw
    // into a float.
    struct Case {
        const char* name;
        bool (*isBound)(uint64_t raw);
        float expected;
    };
    const Case cases[] = {
        {"lowest", [](uint64_t r) { return (r >> 40) == 0; }, 2.f},
        {"highest", [](uint64_t r) { return (r >> 40) == (1u << 24) - 1; }, 7.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Random::InitState(5);
        // `auto` makes a copy here, so searching ahead does not advance the generator that Range
        // draws from.
        auto ahead = Random::Generator();
        uint64_t skip = 0;
        while (!c.isBound(ahead()))
            ++skip;
        // Leaves the real generator just before the wanted draw: if the third draw is the bound,
        // skip is 2 and the next call takes the third. Range must use that one draw for its
        // result.
        Random::Generator().discard(skip);
        EXPECT_EQ(Random::Range(2.f, 7.f), c.expected);
    }
}

TEST_F(CoreTest, RandomFloatRangeStaysInsideForEitherArgumentOrder) {
    Random::InitState(3);
    for (int i = 0; i < 5000; ++i) {
        float a = Random::Range(-1.5f, 2.5f);
        // With the bounds swapped the interval is the same one, unlike the integer form, which
        // returns its first argument when the range is reversed.
        float b = Random::Range(2.5f, -1.5f);
        ASSERT_GE(a, -1.5f);
        ASSERT_LE(a, 2.5f);
        ASSERT_GE(b, -1.5f);
        ASSERT_LE(b, 2.5f);
    }
    EXPECT_EQ(Random::Range(4.f, 4.f), 4.f);
}

// The upper bound is left out, so Range(-3, 4) can give -3 to 3, seven values, which equals max -
// min. With 4000 draws for at most seven values, missing one by chance is out of the question for
// practical purposes, whatever the seed.
TEST_F(CoreTest, RandomIntRangeIsHalfOpenAndCoversEveryValue) {
    struct Case {
        int min, max;
    };
    for (Case c : {Case{0, 2}, Case{-3, 4}, Case{10, 17}}) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
        std::set<int> seen;
        for (int i = 0; i < 4000; ++i) {
            int v = Random::Range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.max);
            seen.insert(v);
        }
        EXPECT_EQ(static_cast<int>(seen.size()), c.max - c.min);
    }
    // The width of this range does not fit in an int, so working out max - min in int would
    // overflow. The draw must cope with that and still leave out the top value.
    for (int i = 0; i < 1000; ++i)
        ASSERT_NE(Random::Range(INT_MIN, INT_MAX), INT_MAX);
    EXPECT_EQ(Random::Range(5, 5), 5) << "an empty range gives its minimum";
    EXPECT_EQ(Random::Range(5, 2), 5);
}

TEST_F(CoreTest, RandomInsideUnitSphereStaysWithinRadiusOneAndFillsTheBall) {
    Random::InitState(9);
    // The length check alone would pass for a generator stuck at the centre. These flags also ask
    // for a point near the surface and for points well out on both sides in x.
    bool nearEdge = false, negativeX = false, positiveX = false;
    for (int i = 0; i < 5000; ++i) {
        glm::vec3 p = Random::InsideUnitSphere();
        ASSERT_LE(glm::length(p), 1.f + 1e-6f);
        nearEdge |= glm::length(p) > 0.95f;
        negativeX |= p.x < -0.5f;
        positiveX |= p.x > 0.5f;
    }
    EXPECT_TRUE(nearEdge && negativeX && positiveX);
}

// --- Log ---

TEST_F(CoreTest, LogKeepsLinesForReadersAndTellsTheSinkOfEach) {
    std::vector<std::string> sunk;
    Log::SetSink([&](const Log::Line& l) { sunk.push_back(l.text); });
    Log::Info("cast the magnet");
    Log::Warning("line is short");
    Log::Error("magnet lost");
    // The sink holds a reference to the local vector, so it has to be taken off before the test
    // returns; a later log line would otherwise write to a vector that is gone.
    Log::SetSink({});
    EXPECT_EQ(sunk, (std::vector<std::string>{"cast the magnet", "line is short", "magnet lost"}));
    EXPECT_TRUE(Log::Contains("magnet lost"));
    // Counts lines that contain the text: the first and the third mention the magnet, the second
    // does not.
    EXPECT_EQ(Log::Count("magnet"), 2);
    // At least three, not exactly three, because the log may already hold lines from before this
    // test. The assertion also guards the call to back() below.
    ASSERT_GE(Log::Lines().size(), 3u);
    EXPECT_EQ(Log::Lines().back().level, LogLevel::Error);
    Log::Clear();
    EXPECT_FALSE(Log::Contains("magnet"));
}

TEST_F(CoreTest, LogKeepsItsNewestTextIntactWhenItsStoreOfTextIsFull) {
    // Three megabytes of long lines: the store of text fills long before the line count does.
    auto text = [](int i) {
        return "line " + std::to_string(i) + " " + std::string(1000, char('a' + i % 26));
    };
    for (int i = 0; i < 3000; ++i)
        Log::Info(text(i));
    ASSERT_FALSE(Log::Lines().empty());
    EXPECT_LT(Log::Lines().size(), 3000u) << "the oldest lines make room";
    // The kept lines must be the newest ones without a gap: if 1000 are left, the oldest is number
    // 2000 and index 0 has to match it.
    const int first = 3000 - static_cast<int>(Log::Lines().size());
    for (size_t i = 0; i < Log::Lines().size(); ++i)
        ASSERT_EQ(Log::Lines()[i].text, text(first + static_cast<int>(i)));
    // A line quoting one in the store while the store makes room.
    const std::string quoted = Log::Lines().back().text;
    // The argument comes from the log's own newest line, so its text has to survive while older
    // text is dropped to make space for it. After 2000 rounds the earlier lines are gone, and
    // front and back both equal the copy taken before.
    for (int i = 0; i < 2000; ++i)
        Log::Info(Log::Lines().back().text);
    EXPECT_EQ(Log::Lines().back().text, quoted);
    EXPECT_EQ(Log::Lines().front().text, quoted);
    Log::Clear();
}

TEST_F(CoreTest, LogLinesWrittenDuringPlayAllocateNothing) {
    Log::Info("warming the log up");
    // Counting begins after a first line was logged, so the log's one-time setup is not charged to
    // the loop. The text is formatted into a stack buffer, and wrapping a line this long in a
    // std::string would normally need the heap and break the zero.
    AllocationCount count;
    char line[64];
    for (int i = 0; i < 200; ++i) {
        std::snprintf(line, sizeof line, "Magnet in the water at x %.2f, z %.2f", i * 0.5, i * 2.0);
        Log::Info(line);
    }
    EXPECT_EQ(count.allocations(), 0);
    EXPECT_EQ(Log::Lines().back().text, "Magnet in the water at x 99.50, z 398.00");
    Log::Clear();
}

// --- InlineFunction ---

TEST_F(CoreTest, InlineFunctionKeepsARefClosureInPlaceWithItsStateThroughMoves) {
    Ref<GameObject> object(GameObject::Create("Held"));
    // Starts after the object exists, so the count covers just the building, moving and calling of
    // the functions.
    AllocationCount count;
    InlineFunction<int()> f([object, calls = 0]() mutable { return object ? ++calls : -1; });
    EXPECT_EQ(f(), 1);
    // The closure's counter moves along with it: f gives 1, g carries on with 2, and after the
    // move back f gives 3. A result of -1 would mean that the reference was lost on the way.
    InlineFunction<int()> g(std::move(f));
    EXPECT_FALSE(f);
    EXPECT_EQ(g(), 2);
    f = std::move(g);
    EXPECT_EQ(f(), 3);
    EXPECT_EQ(count.allocations(), 0);
}

TEST_F(CoreTest, InlineFunctionTakesEmptyCallablesAsEmptyAndKeepsBigClosuresOnTheHeap) {
    // A callable that is itself empty must give an empty InlineFunction, not a wrapper that looks
    // usable and fails when called. Calling an empty one throws the same exception as
    // std::function.
    EXPECT_FALSE(InlineFunction<void()>(std::function<void()>{}));
    EXPECT_FALSE(InlineFunction<void()>(static_cast<void (*)()>(nullptr)));
    EXPECT_THROW(InlineFunction<void()>{}(), std::bad_function_call);

    // The shared pointer serves as a probe: its use count shows how many copies of the closure are
    // alive.
    auto held = std::make_shared<int>(7);
    {
        // 64 ints put the closure far beyond the size of a few pointers, and the value in the last
        // element shows that the whole array came through the move: 7 + 5 + 1 = 13.
        std::array<int, 64> big{};
        big[63] = 5;
        InlineFunction<int(int)> f([held, big](int x) { return *held + big[63] + x; });
        InlineFunction<int(int)> g(std::move(f));
        EXPECT_EQ(g(1), 13);
        // Two owners, this test and the one closure: the move neither copied the closure nor left
        // one behind in f.
        EXPECT_EQ(held.use_count(), 2);
        g = nullptr;
        EXPECT_EQ(held.use_count(), 1) << "clearing lets the closure go";
    }
    // Still one after both functions are destroyed, so the cleared g and the moved-from f did not
    // release the closure a second time.
    EXPECT_EQ(held.use_count(), 1);
}

TEST_F(CoreTest, LogHistoryIsBoundedAndKeepsTheNewestLines) {
    // Short lines, about 300 kilobytes together against the three megabytes of the long-line test,
    // so here it is the number of lines that must be held down.
    for (int i = 0; i < 30000; ++i)
        Log::Info("line " + std::to_string(i));
    EXPECT_LE(Log::Lines().size(), 20000u);
    EXPECT_EQ(Log::Lines().back().text, "line 29999");
    EXPECT_NE(Log::Lines().front().text, "line 0") << "the oldest lines make room";
    Log::Clear();
}

// --- Listener ---

struct Hook {
    // Both methods have the same signature but change the count in opposite directions, so only
    // the method itself tells two listeners on one object apart, and a call to the wrong one would
    // show in the sign.
    int hits = 0;
    void OnCoin(int n) { hits += n; }
    void OnOther(int n) { hits -= n; }
};
// A free function has no object to keep its count in, so it stands at namespace scope.
int freeHits = 0;
void FreeCoin(int n) { freeHits += n; }

TEST_F(CoreTest, ListenersCompareByObjectAndMethod) {
    Hook a, b;
    // The method is a template argument and the object a run-time one; equality has to take both
    // into account. Apart from the matching first case, each row of the table changes the object,
    // the method or the kind of listener.
    auto aCoin = Listener<int>::Of<&Hook::OnCoin>(&a);
    struct Case {
        const char* name;
        Listener<int> other;
        bool equal;
    };
    const Case cases[] = {
        {"same object, same method", Listener<int>::Of<&Hook::OnCoin>(&a), true},
        {"other object, same method", Listener<int>::Of<&Hook::OnCoin>(&b), false},
        {"same object, other method", Listener<int>::Of<&Hook::OnOther>(&a), false},
        {"free function", Listener<int>::Of<&FreeCoin>(), false},
        {"empty", Listener<int>(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(aCoin == c.other, c.equal);
    }
    EXPECT_EQ(Listener<int>::Of<&FreeCoin>(), Listener<int>::Of<&FreeCoin>());
}

TEST_F(CoreTest, ListenerCallsItsOwnObjectOnly) {
    Hook a, b;
    auto onB = Listener<int>::Of<&Hook::OnCoin>(&b);
    // Only b may change: its count becomes 3 while a stays at 0, though both are of the same type
    // and share the method.
    onB(3);
    Listener<int>::Of<&FreeCoin>()(2);
    EXPECT_EQ(a.hits, 0);
    EXPECT_EQ(b.hits, 3);
    EXPECT_EQ(freeHits, 2);
    EXPECT_EQ(onB.target(), &b);
    EXPECT_FALSE(Listener<int>());
    EXPECT_TRUE(onB);
}

// --- Ref ---

struct Marker : Component {};

TEST_F(CoreTest, RefReadsEmptyOnceItsTargetIsDestroyed) {
    auto* parent = GameObject::Create("Parent");
    auto* child = GameObject::Create("Child");
    // The child hangs below the parent, so destroying the parent has to empty references to the
    // child and to the component on it, neither of which is destroyed by name.
    child->transform().SetParent(&parent->transform());
    auto* marker = child->AddComponent<Marker>();
    Ref<GameObject> toChild(child);
    Ref<Marker> toMarker(marker);
    // A reference can be widened to a base type and narrowed again with As, and it still compares
    // equal to the one it came from.
    Ref<Component> asBase(toMarker);
    Ref<Marker> never;

    EXPECT_EQ(toMarker.Get(), marker);
    EXPECT_EQ(asBase.As<Marker>().Get(), marker);
    EXPECT_EQ(asBase, toMarker);
    // Empty and stale are different states: a reference that was never set reads empty but not
    // stale, while one whose target was destroyed is both.
    EXPECT_FALSE(never.IsStale());

    Objects::Destroy(parent);
    EXPECT_TRUE(toChild) << "Destroy waits for the end of the frame";
    // Running the frame carries out the destruction asked for above. From then on Get returns null
    // instead of the old address, through the base-typed reference too.
    rt->Frame();
    EXPECT_FALSE(toChild);
    EXPECT_FALSE(toMarker);
    EXPECT_FALSE(asBase);
    EXPECT_EQ(toMarker.Get(), nullptr);
    EXPECT_TRUE(toMarker.IsStale());
    EXPECT_FALSE(never.IsStale());
}

TEST_F(CoreTest, RefToADestroyedComponentEmptiesWhileItsObjectLives) {
    auto* go = GameObject::Create("Holder");
    Ref<Marker> ref(go->AddComponent<Marker>());
    Ref<GameObject> obj(go);
    // Takes effect at once, with no frame in between, and removes just the component: the
    // reference to its object stays valid.
    Objects::DestroyImmediate(ref.Get());
    EXPECT_FALSE(ref);
    EXPECT_TRUE(obj);
    EXPECT_EQ(go->GetComponent<Marker>(), nullptr);
}

// --- Time ---

struct StepCounter : Component {
    int steps = 0;
    float stepDelta = 0;
    void FixedUpdate() override {
        ++steps;
        // Read inside the fixed step, where deltaTime must be the length of that step and not of
        // the frame around it. It stays 0 if no step has run.
        stepDelta = Time::deltaTime();
    }
};

TEST_F(CoreTest, FixedStepsFollowGameTimeAcrossFrames) {
    struct Case {
        // The expected steps are frame * frames * scale / 0.02: sixty frames of 1/60 at half speed
        // make 0.5 s, so 25 steps. Frames of 0.05 are worth 2.5 steps each, so the remainder must
        // carry over for four of them to reach 10.
        float frame, scale;
        int frames, steps;
    };
    const Case cases[] = {
        {1.f / 60, 1.f, 60, 50}, {1.f / 60, 0.5f, 60, 25}, {1.f / 60, 0.f, 60, 0},
        {1.f / 30, 1.f, 30, 50}, {0.02f, 1.f, 10, 10},     {0.05f, 1.f, 4, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("frame " + std::to_string(c.frame) + " scale " + std::to_string(c.scale));
        // A runtime of its own for each case, nested over the fixture's, so that time and the
        // frame count start from zero. It has to be this one that is stepped, not rt.
        auto local = MakeTestRuntime();
        SceneManager::CreateScene("Steps");
        auto* counter = GameObject::Create("Counter")->AddComponent<StepCounter>();
        Time::SetTimeScale(c.scale);
        for (int i = 0; i < c.frames; ++i)
            local->Frame(c.frame);
        EXPECT_EQ(counter->steps, c.steps);
        EXPECT_EQ(Time::frameCount(), c.frames);
        EXPECT_NEAR(Time::unscaledTime(), c.frame * c.frames, 1e-4);
        EXPECT_NEAR(Time::time(), c.frame * c.frames * c.scale, 1e-4);
        // With the scale at 0 no step runs, so there is no step length to compare.
        if (c.steps) {
            EXPECT_FLOAT_EQ(counter->stepDelta, Time::kFixedStep);
        }
    }
}

TEST_F(CoreTest, TimeScaleScalesGameTimeButNotRealTime) {
    Time::SetTimeScale(0.25f);
    // A real frame of 0.1 s at a scale of 0.25 gives 0.025 s of game time, while the unscaled
    // delta keeps the full 0.1.
    rt->Frame(0.1f);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.025f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.1f);
    Time::SetTimeScale(-3.f);
    EXPECT_EQ(Time::timeScale(), 0.f) << "a negative scale clamps to a stop";
    rt->Frame(5.f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), Time::kMaxFrameTime) << "a stall is clamped";
    // The scale is 0 during the long frame, so game time stays at the 0.025 from the first one.
    EXPECT_FLOAT_EQ(Time::time(), 0.025f);
}

} // namespace

// Uses plain TEST, as the fixture's own runtime would still be there at the end and Exists could
// not turn false.
TEST(EngineContext, NestedRuntimesHideAndRestoreEveryLayerAlike) {
    Engine::RuntimeOptions options;
    options.defaultSystems = true;
    auto outer = MakeTestRuntime(options);
    auto* input = Engine::InputSystem::Current();
    auto* tweens = Engine::TweenRunner::Current();
    auto* physics = Engine::PhysicsWorld::Current();
    auto* audio = Engine::AudioSystem::Current();
    // Stops here if a system is missing; otherwise the comparisons after the inner runtime would
    // hold by matching null with null.
    ASSERT_TRUE(input && tweens && physics && audio);
    {
        // Made without the default systems, so each Current must read null and not fall through to
        // the outer runtime's system. The block ends the inner runtime before the outer one, the
        // order in which the hidden state is handed back.
        auto inner = MakeTestRuntime();
        EXPECT_EQ(&Engine::Runtime::Current(), inner.get());
        EXPECT_EQ(Engine::InputSystem::Current(), nullptr);
        EXPECT_EQ(Engine::TweenRunner::Current(), nullptr);
        EXPECT_EQ(Engine::PhysicsWorld::Current(), nullptr);
        EXPECT_EQ(Engine::AudioSystem::Current(), nullptr);
    }
    EXPECT_EQ(&Engine::Runtime::Current(), outer.get());
    EXPECT_EQ(Engine::InputSystem::Current(), input);
    EXPECT_EQ(Engine::TweenRunner::Current(), tweens);
    EXPECT_EQ(Engine::PhysicsWorld::Current(), physics);
    EXPECT_EQ(Engine::AudioSystem::Current(), audio);
    // Released by hand, not at the end of the scope, so that the state with no runtime at all can
    // still be checked.
    outer.reset();
    EXPECT_FALSE(Engine::Runtime::Exists());
    EXPECT_EQ(Engine::InputSystem::Current(), nullptr);
}
