/*
 * Checks how sounds are started, stopped and pitched, by reading the records that a silent audio
 * backend keeps. The fixture builds a small runtime with an audio system and one AudioManager; a
 * test picks a table with Use, calls Initialize, then plays sounds and looks at the recorded
 * one-shots. A sound has its own source and its own run of quick repeats, timed on the game clock.
 * The last test boots the real game instead, plays a round with scripted touches and checks what
 * was heard and when.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/files/AssetDatabase.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ScriptedInput.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "game/core/MainManager.h"
#include "game/gameplay/GameFlowManager.h"
#include "game/presentation/AudioManager.h"
#include "tests/engine/TestRuntime.h"
#include "tests/game/GameHarness.h"

using Engine::NullAudioBackend;
using Orvo::Managers::AudioManager;
using Orvo::Managers::Audio::ScriptableAudio;
using Kind = NullAudioBackend::Record::Kind;

namespace {

// Frames of 1/8 s, so gaps of exactly half a second are exact in binary.
class AudioManagerTest : public ::testing::Test {
protected:
    // The audio system is added by hand because the default systems are not asked for. It has to
    // be there before the backend can be fetched from it.
    void SetUp() override {
        Engine::RuntimeOptions o;
        o.assetRoots = {std::string(TIDEWICK_FIXTURE_DIR) + "/Managers2", TIDEWICK_FIXTURE_DIR,
                        TIDEWICK_ASSET_DIR};
        o.headlessFrameTime = 0.125f;
        rt = MakeTestRuntime(o);
        auto* audio = rt->AddSystem(std::make_unique<Engine::AudioSystem>());
        backend = dynamic_cast<NullAudioBackend*>(&audio->Backend());
        Engine::SceneManager::CreateScene("Test");
        manager = Engine::GameObject::Create("Audio")->AddComponent<AudioManager>();
    }

    // Only sets the table. The sounds and their sources come from Initialize, so this has to be
    // called first.
    void Use(const std::string& table) {
        manager->scriptableAudio = Engine::Ref<ScriptableAudio>(rt->Assets().Load<ScriptableAudio>(table));
    }

    // Plays the sound after `frames` frames and gives the pitch its one-shot sounded at.
    float PlayAfter(AudioID id, int frames) {
        rt->RunFrames(frames);
        // Drops what was recorded during the frames just run, so the one-shot found below belongs
        // to this play. It also means that a later Count sees nothing older than the latest
        // PlayAfter.
        backend->records.Clear();
        manager->PlayAudio(id);
        for (auto& r : backend->records)
            if (r.kind == Kind::PlayOneShot) return r.pitch;
        ADD_FAILURE() << "no one-shot was played";
        return 0;
    }
    // Sounds do not share a source, so the source id tells in the backend's records which sound a
    // play belongs to.
    int SourceOf(AudioID id) { return manager->Sound(id)->Source()->sourceId(); }

    std::unique_ptr<Engine::Runtime> rt;
    NullAudioBackend* backend = nullptr;
    AudioManager* manager = nullptr;
};

TEST_F(AudioManagerTest, QuickRepeatsClimbThePitchToItsTopAndAPauseOfHalfASecondBringsItBack) {
    Use("Data/AudioSteps.asset.json");
    manager->Initialize();
    struct Step {
        int framesBefore;
        float pitch;
    };
    // The gap is counted from the play before, so the order of the rows matters. Less than 0.5 s
    // climbs one step of 0.25; 0.5 s or more goes back to 1.
    const Step steps[] = {
        {8, 1.f},                                   // a second after Initialize: rest
        {2, 1.25f},                                 // 0.25 s later
        {2, 1.5f},  {2, 1.75f}, {2, 2.f}, {2, 2.f}, // the position passes 1; the pitch stays at the top
        {4, 1.f},                                   // exactly 0.5 s: back to rest
        {3, 1.25f},                                 // 0.375 s
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("play " + std::to_string(i));
        EXPECT_FLOAT_EQ(PlayAfter(AudioID::Coin, steps[i].framesBefore), steps[i].pitch);
    }
    // CurrentPitch is the position in the run, not the pitch itself. The last row climbed one step
    // from rest, so the position is 0.25 while the source sounded at 1.25.
    EXPECT_FLOAT_EQ(manager->Sound(AudioID::Coin)->CurrentPitch(), 0.25f);
}

TEST_F(AudioManagerTest, ThePlayRightAfterInitialiseAlreadyClimbsOneStep) {
    Use("Data/AudioSteps.asset.json");
    manager->Initialize();
    // With no frames between, the gap since Initialize is 0 s. Initialize starts the sound's
    // clock, so this counts as a quick repeat and gives 1.25 instead of 1.
    EXPECT_FLOAT_EQ(PlayAfter(AudioID::Coin, 0), 1.25f);
}

TEST_F(AudioManagerTest, TheGapIsMeasuredOnTheScaledGameClock) {
    Use("Data/AudioSteps.asset.json");
    manager->Initialize();
    EXPECT_FLOAT_EQ(PlayAfter(AudioID::Coin, 8), 1.f);
    // At half speed 0.75 s of real time is 0.375 s of game time: still a quick repeat.
    Engine::Time::SetTimeScale(0.5f);
    EXPECT_FLOAT_EQ(PlayAfter(AudioID::Coin, 6), 1.25f);
    // At double speed 0.375 s of real time is 0.75 s of game time: a pause.
    Engine::Time::SetTimeScale(2.f);
    EXPECT_FLOAT_EQ(PlayAfter(AudioID::Coin, 3), 1.f);
    // The scale is set through a static call and not through the fixture, so the test puts it back
    // itself.
    Engine::Time::SetTimeScale(1.f);
}

TEST_F(AudioManagerTest, WithoutRisingPitchASoundStaysAtRestAndKeepsItsClock) {
    Use("Data/AudioSteps.asset.json");
    manager->Initialize();
    auto* fly = manager->Sound(AudioID::Fly);
    // Kept to show that a sound without rising pitch does not move its clock when played.
    float since = fly->LastTime();
    // Plays 0.125 s apart, which would make a rising sound climb.
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(PlayAfter(AudioID::Fly, 1), 1.1f);
    EXPECT_FLOAT_EQ(fly->LastTime(), since);
    auto* source = fly->Source();
    EXPECT_FLOAT_EQ(source->volume, 0.5f);
    // One and not three, because PlayAfter clears the records before it plays.
    EXPECT_EQ(backend->Count(Kind::PlayOneShot, source->sourceId()), 1);
    EXPECT_FLOAT_EQ(backend->records.back().volumeScale, 0.5f);
}

TEST_F(AudioManagerTest, TwoSoundsInQuickAlternationEachKeepTheirOwnRun) {
    Use("Data/AudioSteps.asset.json");
    manager->Initialize();
    EXPECT_NE(SourceOf(AudioID::Coin), SourceOf(AudioID::Update));
    std::vector<float> coin, update;
    coin.push_back(PlayAfter(AudioID::Coin, 8));
    update.push_back(PlayAfter(AudioID::Update, 0));
    // The two sounds take turns, so neither waits more than 2 frames, 0.25 s, for its next play.
    // If they shared one run, each would climb on the other's plays and skip steps.
    for (int i = 0; i < 2; ++i) {
        coin.push_back(PlayAfter(AudioID::Coin, 1));
        update.push_back(PlayAfter(AudioID::Update, 1));
    }
    EXPECT_EQ(coin, (std::vector<float>{1.f, 1.25f, 1.5f}));
    EXPECT_EQ(update, (std::vector<float>{0.5f, 1.f, 1.5f}));
}

TEST_F(AudioManagerTest, ASoundAskedForAgainInTheFrameItStartedAddsNoVoiceButStillClimbs) {
    Use("Data/AudioSteps.asset.json");
    manager->Initialize();
    // One second of silence, so that the first of the three plays starts from rest.
    rt->RunFrames(8);
    const int source = SourceOf(AudioID::Coin);
    for (int i = 0; i < 3; ++i)
        manager->PlayAudio(AudioID::Coin);
    EXPECT_EQ(backend->Count(Kind::PlayOneShot, source), 1) << "three copies at once only clip";
    // The first play rests at position 0 and the next two add 0.25 each, giving 0.5 and a source
    // pitch of 1.5. The pitch moves on even though the two repeats start no voice.
    EXPECT_FLOAT_EQ(manager->Sound(AudioID::Coin)->CurrentPitch(), 0.5f);
    EXPECT_FLOAT_EQ(manager->Sound(AudioID::Coin)->Source()->pitch, 1.5f);

    EXPECT_FLOAT_EQ(PlayAfter(AudioID::Coin, 1), 1.75f) << "the next frame's play is a new sound";
    EXPECT_EQ(backend->Count(Kind::PlayOneShot, source), 1);

    // The stop lifts the rule of one voice per frame: this play falls in the same frame as the one
    // before it and still has to sound.
    manager->StopAudio(AudioID::Coin);
    manager->PlayAudio(AudioID::Coin);
    EXPECT_TRUE(manager->Sound(AudioID::Coin)->Source()->isPlaying()) << "a stop then a play is heard";
}

TEST_F(AudioManagerTest, StopSilencesOnlyThatSoundsSource) {
    Use("Data/AudioSteps.asset.json");
    manager->Initialize();
    manager->PlayAudio(AudioID::Coin);
    manager->PlayAudio(AudioID::Fly);
    manager->StopAudio(AudioID::Coin);
    EXPECT_FALSE(manager->Sound(AudioID::Coin)->Source()->isPlaying());
    EXPECT_TRUE(manager->Sound(AudioID::Fly)->Source()->isPlaying());
}

TEST_F(AudioManagerTest, ATableMissingSoundsIsRefusedAtInitialiseAndEarlyPlaysDoNothing) {
    Use("Data/AudioShort.asset.json");
    // Before Initialize there are no sounds to play, and the call has to return quietly instead of
    // failing.
    manager->PlayAudio(AudioID::Coin);
    EXPECT_EQ(backend->Count(Kind::PlayOneShot), 0);
    EXPECT_THROW(manager->Initialize(), std::runtime_error);
    EXPECT_FALSE(manager->IsInitialized());
}

TEST_F(AudioManagerTest, TheGamesTableHasOneNamedEntryWithAClipPerSound) {
    Use("Managers/AudioTable.asset.json");
    manager->Initialize();
    // Walks the ids by number, so a table whose entries are in another order than the AudioID
    // values fails on the name.
    for (int i = 0; i < kAudioIDCount; ++i) {
        auto id = static_cast<AudioID>(i);
        auto* sound = manager->Sound(id);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->AudioName(), *Engine::EnumInfoFor<AudioID>()->NameOf(i));
        ASSERT_NE(sound->clip.Get(), nullptr);
        EXPECT_GT(sound->clip->length(), 0.f);
    }
    // Unlike the asset registry, the audio manager may be initialised twice; the second call has
    // to leave the sources as they are.
    manager->Initialize();
    auto sources = manager->gameObject().GetComponents<Engine::AudioSource>();
    ASSERT_EQ(sources.size(), static_cast<size_t>(kAudioIDCount)) << "a second Initialize adds no sources";
    for (int i = 0; i < kAudioIDCount; ++i) {
        SCOPED_TRACE("sound " + std::to_string(i));
        auto* sound = manager->Sound(static_cast<AudioID>(i));
        EXPECT_EQ(sources[static_cast<size_t>(i)], sound->Source()) << "sources are added in AudioID order";
        // After Initialize the source already stands at the resting pitch and the sound's own
        // volume, before anything is played.
        EXPECT_FLOAT_EQ(sound->Source()->pitch, sound->minPitch);
        EXPECT_FLOAT_EQ(sound->Source()->volume, sound->volume);
        EXPECT_FLOAT_EQ(sound->CurrentPitch(), 0.f);
    }
}

} // namespace

// What the first level asks of the sound device in one real round: each moment heard once, when it
// happens, and nothing left sounding after it.
TEST(GameSound, ARealRoundIsHeardOnceForEachMomentAndNothingRingsOn) {
    GameHarness game;
    ASSERT_TRUE(game.Boot());
    auto* backend = dynamic_cast<NullAudioBackend*>(&Engine::AudioSystem::Current()->Backend());
    ASSERT_NE(backend, nullptr);
    auto* audio = Orvo::Managers::MainManager::Instance()->AudioManager();
    // Gives copies of the one-shots of a sound in the order they were recorded. Records are
    // matched by source id, which works because each sound has its own source.
    auto plays = [&](AudioID id) {
        std::vector<NullAudioBackend::Record> out;
        for (auto& r : backend->records)
            if (r.kind == Kind::PlayOneShot && r.source == audio->Sound(id)->Source()->sourceId())
                out.push_back(r);
        return out;
    };
    EXPECT_EQ(plays(AudioID::Update).size(), 1u) << "the three values applied at the start are one chime";

    auto* flow = Engine::Objects::FindObjectOfType<Orvo::Tidewick::GameFlowManager>();
    ASSERT_NE(flow, nullptr);
    auto* input = Engine::InputSystem::Current();
    // Scripted touches are placed by absolute frame number, so they are counted from the current
    // frame. Pressing at now + 1 and releasing at now + 2 makes a tap of one frame.
    const int64_t now = Engine::Time::frameCount();
    input->SetScript(Engine::ScriptedInput().Press(now + 1, {540, 1100}).Release(now + 2, {540, 1100}));
    ASSERT_TRUE(game.RunUntil([&] { return flow->ShotActionFlag(); }, 5));
    // Taken from the backend's clock, the one the records are stamped with, so the two can be
    // subtracted.
    const double tap = backend->Now();
    ASSERT_TRUE(game.RunUntil([&] { return !flow->PullTheRodFlag(); }, 300));
    // This script has no release: the finger stays down for the rest of the round.
    input->SetScript(Engine::ScriptedInput().Press(Engine::Time::frameCount() + 1, {540, 1000}));
    ASSERT_TRUE(game.RunUntil([&] { return flow->PullTheRodFlag(); }, 1800));
    ASSERT_TRUE(game.RunUntil([&] { return !flow->ShotActionFlag(); }, 400));
    // Gives the last sounds time to run out before the checks below ask for silence.
    game.rt->RunFrames(60);

    auto fly = plays(AudioID::Fly), blob = plays(AudioID::WaterBlob), coins = plays(AudioID::Coin);
    // The count is asserted before the first record is read, since an empty list has no element 0.
    ASSERT_EQ(fly.size(), 1u);
    EXPECT_NEAR(fly[0].time - tap, 1.0, 0.05) << "the throw's whoosh a second after the tap";
    ASSERT_EQ(blob.size(), 1u);
    EXPECT_GT(blob[0].time, fly[0].time);
    ASSERT_FALSE(coins.empty()) << "the catch is paid out to the sound of coins";
    EXPECT_LT(coins.back().time - coins.front().time, 1.0) << "the payout takes a second";
    // Compares neighbours, so it starts at the second coin. Times have to grow strictly, while
    // pitches may be equal because they stay at 2 once the top is reached.
    for (size_t i = 1; i < coins.size(); ++i) {
        SCOPED_TRACE("coin " + std::to_string(i));
        EXPECT_GT(coins[i].time, coins[i - 1].time) << "never two coins on one sample";
        EXPECT_GE(coins[i].pitch, coins[i - 1].pitch) << "a quick run only climbs";
        EXPECT_LE(coins[i].pitch, 2.f);
    }
    EXPECT_TRUE(plays(AudioID::PullRoad).empty());
    for (int id = 0; id < kAudioIDCount; ++id) {
        auto* source = audio->Sound(static_cast<AudioID>(id))->Source();
        EXPECT_FALSE(source->isPlaying()) << "sound " << id << " still sounds a second after the round";
        EXPECT_FALSE(backend->Looping(source->sourceId()));
    }
}
