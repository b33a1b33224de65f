/*
 * Swaps a recording backend in behind the Haptics facade and checks which rumble each request
 * would have produced, so no motor is needed. The fixture installs a new recorder before each test
 * and keeps a raw pointer to it; tests call Haptics::Play and then read the stored records. The
 * backend is shared by the whole process, so teardown hands it back. Tests that install another
 * backend stop using the fixture's pointer from then on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "engine/haptics/Haptics.h"
#include "engine/haptics/RecordingHapticsBackend.h"
#include "engine/haptics/SdlRumbleHapticsBackend.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "tests/engine/AllocationCount.h"
#include "tests/engine/TestRuntime.h"

using namespace Engine;

namespace {

// An empty component that exists only to be passed as the owner of a request.
struct Caller : Component {};

// Written out by hand, so a new kind is left out of the loops below until it is added here.
constexpr HapticTypes kAllKinds[] = {
    HapticTypes::Selection,   HapticTypes::Success,      HapticTypes::Warning,     HapticTypes::Failure,
    HapticTypes::LightImpact, HapticTypes::MediumImpact, HapticTypes::HeavyImpact, HapticTypes::RigidImpact,
    HapticTypes::SoftImpact,  HapticTypes::None};

class HapticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto backend = std::make_unique<RecordingHapticsBackend>();
        // The pointer has to be taken before the move, because the unique_ptr is null afterwards.
        recorder = backend.get();
        Haptics::SetBackend(std::move(backend));
    }
    void TearDown() override { Haptics::SetBackend(nullptr); }
    RecordingHapticsBackend* recorder = nullptr;
};

} // namespace

// Every request leaves one record, even when nothing would be felt; silence shows as an empty
// pattern, not as a missing record.
TEST_F(HapticsTest, EachKindRecordsThePatternItWouldRumble) {
    enum class Expect { Own, Regular, Nothing };
    struct Case {
        HapticTypes type;
        bool fallback;
        Expect expect;
    };
    const Case cases[] = {
        {HapticTypes::Success, false, Expect::Own},
        {HapticTypes::Warning, false, Expect::Own},
        {HapticTypes::Failure, false, Expect::Own},
        {HapticTypes::LightImpact, false, Expect::Own},
        {HapticTypes::MediumImpact, false, Expect::Own},
        {HapticTypes::HeavyImpact, false, Expect::Own},
        {HapticTypes::RigidImpact, false, Expect::Own},
        {HapticTypes::SoftImpact, false, Expect::Own},
        // The fallback never overrides a kind's own feel.
        {HapticTypes::HeavyImpact, true, Expect::Own},
        {HapticTypes::Success, true, Expect::Own},
        // A tick too short for a rumble motor plays only when the caller accepts a plain buzz.
        {HapticTypes::Selection, false, Expect::Nothing},
        {HapticTypes::Selection, true, Expect::Regular},
        {HapticTypes::None, false, Expect::Nothing},
        {HapticTypes::None, true, Expect::Nothing},
    };
    for (const Case& c : cases) {
        // Emptying the list first makes the size check and index 0 refer to this case alone.
        recorder->records.Clear();
        Haptics::Play(c.type, c.fallback);
        ASSERT_EQ(recorder->records.size(), 1u) << HapticTypeName(c.type);
        const RumblePattern& p = recorder->records[0].pattern;
        SCOPED_TRACE(std::string(HapticTypeName(c.type)) + (c.fallback ? " with fallback" : ""));
        switch (c.expect) {
        case Expect::Own:
            EXPECT_FALSE(p.Empty());
            EXPECT_EQ(p, RumblePatternFor(c.type));
            break;
        case Expect::Regular:
            EXPECT_FALSE(p.Empty());
            EXPECT_EQ(p, RegularVibratePattern());
            break;
        case Expect::Nothing: EXPECT_TRUE(p.Empty()); break;
        }
        // These bounds are checked for empty patterns too, so a silent record must also hold
        // strengths from 0 to 1.
        EXPECT_GE(p.lowFrequency, 0.f);
        EXPECT_LE(p.lowFrequency, 1.f);
        EXPECT_GE(p.highFrequency, 0.f);
        EXPECT_LE(p.highFrequency, 1.f);
    }
}

TEST_F(HapticsTest, KindsWithPatternsFeelDistinctAndImpactsGrowWithWeight) {
    std::set<std::tuple<float, float, int>> seen;
    for (HapticTypes t : kAllKinds) {
        RumblePattern p = RumblePatternFor(t);
        // Kinds without a pattern are skipped, since two empty ones could look like a shared
        // pattern.
        if (p.Empty()) continue;
        // insert() reports false in second when an equal triple is already in the set, which means
        // two kinds would feel the same.
        EXPECT_TRUE(seen.insert({p.lowFrequency, p.highFrequency, p.durationMs}).second)
            << HapticTypeName(t) << " shares its pattern with another kind";
    }
    auto low = [](HapticTypes t) { return RumblePatternFor(t).lowFrequency; };
    EXPECT_LT(low(HapticTypes::LightImpact), low(HapticTypes::MediumImpact));
    EXPECT_LT(low(HapticTypes::MediumImpact), low(HapticTypes::HeavyImpact));
    EXPECT_LT(RumblePatternFor(HapticTypes::Success).durationMs,
              RumblePatternFor(HapticTypes::Failure).durationMs);
}

TEST_F(HapticsTest, RecordingBackendKeepsEveryOptionTheOwnerAndTheGameTime) {
    auto rt = MakeTestRuntime();
    SceneManager::CreateScene("Test");
    auto* go = GameObject::Create("Rod");
    auto* caller = go->AddComponent<Caller>();
    // Lets game time run on before the requests, so that a record with its time left at zero would
    // fail below.
    rt->RunFrames(30);

    Haptics::Play(HapticTypes::Warning, true, false, caller, 2);
    Haptics::Play(HapticTypes::LightImpact);
    ASSERT_EQ(recorder->records.size(), 2u);
    const auto& full = recorder->records[0];
    EXPECT_EQ(full.type, HapticTypes::Warning);
    EXPECT_TRUE(full.defaultToRegularVibrate);
    EXPECT_FALSE(full.allowRumble);
    EXPECT_EQ(full.owner.Get(), caller);
    EXPECT_EQ(full.controllerId, 2);
    EXPECT_FLOAT_EQ(full.time, Time::time());
    EXPECT_GT(full.time, 0.4f);

    // The second call passed only a kind, so this record shows the default arguments.
    const auto& plain = recorder->records[1];
    EXPECT_FALSE(plain.defaultToRegularVibrate);
    EXPECT_TRUE(plain.allowRumble);
    EXPECT_EQ(plain.owner.Get(), nullptr);
    EXPECT_EQ(plain.controllerId, -1);

    // The record is still in the list here; its owner handle has to turn false by itself once the
    // object is destroyed.
    Objects::DestroyImmediate(go);
    EXPECT_FALSE(full.owner) << "the record must not keep a dead owner reachable";
}

TEST_F(HapticsTest, UnsupportedBackendPlaysNothingUntilSupportReturns) {
    recorder->supported = false;
    EXPECT_FALSE(Haptics::SupportsHaptics());
    // Fallback is on, so even kinds that could use the plain buzz must leave no record, unlike a
    // silent kind on a supported backend.
    for (HapticTypes t : kAllKinds)
        Haptics::Play(t, true);
    EXPECT_TRUE(recorder->records.empty());

    recorder->supported = true;
    EXPECT_TRUE(Haptics::SupportsHaptics());
    Haptics::Play(HapticTypes::Success);
    EXPECT_EQ(recorder->records.size(), 1u);
}

// Headless runs feel every catch through the recorder for as long as they play: it keeps the
// latest requests and takes more without allocating.
TEST_F(HapticsTest, RecorderKeepsTheLatestRequestsWithoutAllocating) {
    // With capacity N, one Failure and N-1 LightImpact fill the list. Ten Success requests then
    // push out the Failure and nine LightImpact, leaving N-10 LightImpact followed by ten Success.
    // The last LightImpact is therefore at N-11 and the first Success at N-10.
    const size_t capacity = RecordingHapticsBackend::kRecordCapacity;
    Haptics::Play(HapticTypes::Failure);
    for (size_t i = 1; i < capacity; ++i)
        Haptics::Play(HapticTypes::LightImpact);
    {
        // Counting starts once the list is full, so it covers only requests that replace an old
        // record.
        AllocationCount count;
        for (int i = 0; i < 10; ++i)
            Haptics::Play(HapticTypes::Success);
        EXPECT_EQ(count.allocations(), 0);
    }
    ASSERT_EQ(recorder->records.size(), capacity);
    EXPECT_EQ(recorder->records.dropped(), 10u);
    EXPECT_EQ(recorder->records.front().type, HapticTypes::LightImpact) << "the oldest made room first";
    EXPECT_EQ(recorder->records.back().type, HapticTypes::Success);
    EXPECT_EQ(recorder->records[capacity - 11].type, HapticTypes::LightImpact);
    EXPECT_EQ(recorder->records[capacity - 10].type, HapticTypes::Success);
}

TEST_F(HapticsTest, ClearingTheBackendFallsBackToRecording) {
    Haptics::SetBackend(nullptr);
    // The cast both checks the concrete type of the fallback and gives access to its records.
    auto* fresh = dynamic_cast<RecordingHapticsBackend*>(&Haptics::Backend());
    ASSERT_NE(fresh, nullptr);
    Haptics::Play(HapticTypes::Failure);
    EXPECT_EQ(fresh->records.size(), 1u);
}

TEST_F(HapticsTest, SdlRumbleIsHarmlessWithoutSdl) {
    // No test initialises SDL, which is the state before the game window exists.
    SdlRumbleHapticsBackend direct;
    EXPECT_FALSE(direct.SupportsHaptics());
    // Runs each kind with and without the fallback, and with controller ids -1 and 0; the calls
    // only have to return.
    for (HapticTypes t : kAllKinds) {
        direct.Play(t, true, true, nullptr, -1);
        direct.Play(t, false, true, nullptr, 0);
    }

    Haptics::SetBackend(std::make_unique<SdlRumbleHapticsBackend>());
    // The facade must pass on the backend's own answer, and a request made regardless must do no
    // harm.
    EXPECT_FALSE(Haptics::SupportsHaptics());
    Haptics::Play(HapticTypes::HeavyImpact);
}
