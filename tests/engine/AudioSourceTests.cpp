/*
 * Drives AudioSource through a headless runtime whose null backend records each call and keeps
 * voices in simulated time. The tests call the component, advance time with Frame or RunFor, then
 * ask the backend what it was told and what still sounds. The fixture's sources are enabled before
 * use, because enabling is what gives them a backend id, and an id of 0 means there is none. Clips
 * come from WAV files written by the test or are made in memory.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/AudioTypes.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/audio/WavFile.h"
#include "engine/core/FileError.h"
#include "engine/core/TypeRegistry.h"
#include "engine/files/AssetDatabase.h"
#include "engine/files/Prefab.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "tests/engine/AllocationCount.h"
#include "tests/engine/TestRuntime.h"

using namespace Engine;
using Kind = NullAudioBackend::Record::Kind;
namespace fs = std::filesystem;

namespace {

// Gives each test its own asset folder, a runtime with an audio system, and the null backend to
// inspect.
class AudioSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name keep parallel runs out of each other's files.
        root = fs::temp_directory_path() /
               ("tidewick-audiosource-" + std::to_string(getpid()) + "-" + info->name());
        fs::remove_all(root);
        fs::create_directories(root / "Audio");
        RegisterAudioTypes();
        RuntimeOptions options;
        // The only root given is the test's own folder, so the WAV files a test writes there are
        // what its paths refer to.
        options.assetRoots = {root.string()};
        rt = MakeTestRuntime(options);
        SceneManager::CreateScene("Test");
        audio = rt->AddSystem(std::make_unique<AudioSystem>());
        // A fatal failure in SetUp keeps the test body from running, so the bodies can use
        // `backend` without a check.
        backend = dynamic_cast<NullAudioBackend*>(&audio->Backend());
        ASSERT_NE(backend, nullptr) << "a headless runtime must get the null backend";
    }
    void TearDown() override {
        // The runtime goes first, while the folder its asset database was given still exists.
        rt.reset();
        fs::remove_all(root);
    }

    // A clip owned by the asset database, as loaded clips are.
    AudioClip* Clip(const std::string& name, double seconds) {
        auto clip = std::make_unique<AudioClip>();
        clip->SetName(name);
        clip->sampleRate = 1000;
        clip->channels = 1;
        // At 1000 samples a second, a sample is a millisecond: 0.3 s becomes 300 samples. Rounding
        // keeps a product just under a whole number from losing a sample.
        clip->samples16.assign(static_cast<size_t>(std::lround(seconds * 1000)), 1000);
        // The database takes ownership, and the raw pointer returned is only borrowed.
        return rt->Assets().Adopt(std::move(clip), "Audio/" + name + ".wav");
    }
    AudioSource* Source(const std::string& name = "Speaker", bool playOnAwake = false) {
        auto* go = GameObject::Create(name);
        // The object is inactive while the component is added, so playOnAwake has its value before
        // the first enable reads it. Activating it afterwards creates the backend source.
        go->SetActive(false);
        auto* s = go->AddComponent<AudioSource>();
        s->playOnAwake = playOnAwake;
        go->SetActive(true);
        return s;
    }

    fs::path root;
    std::unique_ptr<Runtime> rt;
    // Both pointers belong to `rt` and die with it, so a test that resets the runtime must not use
    // them afterwards.
    AudioSystem* audio = nullptr;
    NullAudioBackend* backend = nullptr;
};

} // namespace

TEST_F(AudioSourceTest, ClipsLoadFromWavFilesThroughTheAssetDatabase) {
    // 2205 samples at 22050 a second last 0.1 s, the length checked below.
    std::vector<int16_t> samples(2205, 1234);
    WavFile::Write16((root / "Audio" / "blip.wav").string(), 22050, 1, samples);
    auto* clip = rt->Assets().Load<AudioClip>("Audio/blip.wav");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->path(), "Audio/blip.wav");
    EXPECT_EQ(clip->name(), "blip");
    EXPECT_EQ(clip->sampleRate, 22050);
    EXPECT_NEAR(clip->length(), 0.1f, 1e-4f);
    EXPECT_EQ(rt->Assets().Load<AudioClip>("Audio/blip.wav"), clip) << "loaded once and shared";

    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // load.
    std::ofstream(root / "Audio" / "broken.wav") << "not a wave file";
    try {
        rt->Assets().Load<AudioClip>("Audio/broken.wav");
        ADD_FAILURE() << "a broken file loaded";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("broken.wav"), std::string::npos) << e.what();
    }
}

TEST_F(AudioSourceTest, TemplateFieldsReachTheBackendAndPlayOnAwakePlays) {
    std::vector<int16_t> samples(1000, 500);
    WavFile::Write16((root / "Audio" / "reel.wav").string(), 1000, 1, samples);
    // Builds the component from template data, the way a prefab does, so the fields are filled by
    // their names and not by the test.
    Prefab prefab(nlohmann::json::parse(R"({
        "name": "Reel",
        "components": [{"type": "AudioSource", "clip": "Audio/reel.wav", "volume": 0.5, "pitch": 1.25,
                        "loop": true, "playOnAwake": true}]
    })"));
    auto* go = Objects::Instantiate(prefab);
    auto* source = go->GetComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->clip.Get(), rt->Assets().Load<AudioClip>("Audio/reel.wav"));
    int id = source->sourceId();
    ASSERT_NE(id, 0);
    EXPECT_FLOAT_EQ(backend->Volume(id), 0.5f);
    EXPECT_FLOAT_EQ(backend->Pitch(id), 1.25f);
    EXPECT_TRUE(backend->Looping(id));
    ASSERT_EQ(backend->Count(Kind::Play, id), 1);
    EXPECT_EQ(backend->records.back().clip, "reel");
    // The clip holds 1000 samples at 1000 a second and lasts 0.8 s at pitch 1.25, so after 3 s
    // only looping can keep it sounding.
    rt->RunFor(3.f);
    EXPECT_TRUE(source->isPlaying()) << "a looping clip keeps sounding past its length";
}

TEST_F(AudioSourceTest, PitchAndVolumeReachTheBackendAtOnceEvenWhilePlaying) {
    auto* source = Source();
    source->clip = Clip("hum", 1.0);
    int id = source->sourceId();
    ASSERT_NE(id, 0);

    // Set before anything has played, which shows that the setters do not wait for Play.
    source->SetVolume(0.25f);
    source->SetPitch(2.f);
    EXPECT_FLOAT_EQ(backend->Volume(id), 0.25f);
    EXPECT_FLOAT_EQ(backend->Pitch(id), 2.f);

    source->Play();
    // Pitch scales speed: the one-second clip at pitch 2 is over in half a second.
    rt->RunFor(0.4f);
    // After 0.4 s at pitch 2, 0.8 s of the clip have passed; the further 0.2 s bring it to 1.2 s,
    // beyond its end.
    EXPECT_TRUE(source->isPlaying());
    rt->RunFor(0.2f);
    EXPECT_FALSE(source->isPlaying());

    source->Play();
    // At half speed the clip needs 2 s, so 1.5 s later a quarter of it is left.
    source->SetPitch(0.5f);
    rt->RunFor(1.5f);
    EXPECT_TRUE(source->isPlaying()) << "slowing down a playing clip lengthens it";

    // Fields written directly are sent with the next play.
    source->volume = 0.75f;
    source->pitch = 1.f;
    source->Play();
    EXPECT_FLOAT_EQ(backend->Volume(id), 0.75f);
    EXPECT_FLOAT_EQ(backend->Pitch(id), 1.f);
    // Each record holds the volume at the moment of the call, which shows that the field was sent
    // before the voice started and not after.
    EXPECT_FLOAT_EQ(backend->records.back().volume, 0.75f) << "settled before the clip started";
}

TEST_F(AudioSourceTest, OneShotsOverlapEachOtherAndTheMainVoice) {
    auto* source = Source();
    source->clip = Clip("music", 5.0);
    auto* coin = Clip("coin", 0.3);
    auto* splash = Clip("splash", 0.6);
    int id = source->sourceId();

    source->Play();
    source->PlayOneShot(coin);
    source->PlayOneShot(coin, 0.5f);
    source->PlayOneShot(splash, 2.f);
    // One main voice and three one-shots; the same clip sounds twice, so voices are not merged by
    // clip.
    EXPECT_EQ(backend->PlayingVoices(id), 4);
    ASSERT_EQ(backend->Count(Kind::PlayOneShot, id), 3);
    EXPECT_FLOAT_EQ(backend->records.back().volumeScale, 2.f);
    EXPECT_FLOAT_EQ(backend->records[backend->records.size() - 2].volumeScale, 0.5f);

    // Restarting the main voice leaves the one-shots alone.
    source->Play();
    // Still four: Play replaced the main voice instead of adding a fifth.
    EXPECT_EQ(backend->PlayingVoices(id), 4);
    // One-shots end by themselves, shortest first; the main voice goes on.
    rt->RunFor(0.4f);
    // The two 0.3 s coins are over, while the 0.6 s splash and the 5 s music remain. At 0.8 s the
    // splash has ended too.
    EXPECT_EQ(backend->PlayingVoices(id), 2);
    rt->RunFor(0.4f);
    EXPECT_EQ(backend->PlayingVoices(id), 1);
    EXPECT_TRUE(source->isPlaying());

    // Disabling silences the music, and with playOnAwake off enabling does not bring it back. Any
    // sound left would therefore come from the null one-shot.
    source->SetEnabled(false);
    source->SetEnabled(true);
    source->PlayOneShot(nullptr);
    EXPECT_FALSE(source->isPlaying()) << "a missing one-shot clip is refused, not thrown";
}

TEST_F(AudioSourceTest, StopAndDisableSilenceEveryVoice) {
    // The source is enabled before it has a clip, so playOnAwake has nothing to start yet; it
    // matters when the object is enabled again below.
    auto* source = Source("Speaker", true);
    source->clip = Clip("loop", 1.0);
    source->SetLoop(true);
    auto* coin = Clip("coin", 0.5);
    int id = source->sourceId();

    source->Play();
    source->PlayOneShot(coin);
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(backend->PlayingVoices(id), 0);

    source->Play();
    source->PlayOneShot(coin);
    // Deactivating the object disables the component, so this path must silence one-shots as well
    // as the main voice.
    source->gameObject().SetActive(false);
    EXPECT_EQ(backend->PlayingVoices(id), 0) << "a disabled source falls silent";
    source->Play();
    EXPECT_EQ(backend->PlayingVoices(id), 0) << "and cannot be played while disabled";

    // Enabling again plays the clip again (playOnAwake) on the same backend source.
    source->gameObject().SetActive(true);
    // Disabling keeps the backend source. A new one for each enable would change the id and raise
    // the count of creations.
    EXPECT_EQ(source->sourceId(), id);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(backend->Count(Kind::CreateSource), 1);
}

TEST_F(AudioSourceTest, TheSourceIsMadeOnFirstEnableAndReleasedWithItsObject) {
    auto* go = GameObject::Create("Boat");
    // Built by hand instead of with Source, so the backend can be inspected between adding the
    // component and enabling it.
    go->SetActive(false);
    auto* source = go->AddComponent<AudioSource>();
    EXPECT_EQ(backend->SourceCount(), 0) << "nothing is taken before the source is enabled";
    go->SetActive(true);
    int id = source->sourceId();
    ASSERT_NE(id, 0);
    source->clip = Clip("engine", 2.0);
    source->Play();

    auto* other = Source("Other");
    EXPECT_EQ(backend->SourceCount(), 2);

    Objects::Destroy(go);
    // Destroy is completed by a frame, unlike DestroyImmediate below, which is checked without
    // one.
    rt->Frame();
    EXPECT_EQ(backend->Count(Kind::DestroySource, id), 1);
    EXPECT_EQ(backend->SourceCount(), 1);
    EXPECT_THROW(backend->IsPlaying(id), std::invalid_argument) << "the id is gone from the backend";

    Objects::DestroyImmediate(&other->gameObject());
    EXPECT_EQ(backend->SourceCount(), 0);
    // Shutting down with live sources releases them without touching a dead system.
    Source("Last")->clip = Clip("wind", 1.0);
}

TEST_F(AudioSourceTest, AClipDestroyedWhileSoundingStopsItsSources) {
    auto* source = Source();
    // Owned by the test and not by the asset database, so the test decides when it dies.
    auto loose = std::make_unique<AudioClip>();
    loose->SetName("procedural");
    loose->sampleRate = 1000;
    loose->channels = 1;
    // Three seconds of sound, so silence one frame later cannot come from the clip running out.
    loose->samples16.assign(3000, 200);
    source->PlayOneShot(loose.get());
    EXPECT_TRUE(source->isPlaying());
    loose.reset();
    rt->Frame();
    EXPECT_FALSE(source->isPlaying());
    // Silence alone is not enough, since a stopped voice could still hold the pointer.
    EXPECT_EQ(backend->HeldVoices(), 0) << "no voice may keep pointing at the dead clip";
}

TEST_F(AudioSourceTest, WithoutAnAudioSystemSourcesStaySilent) {
    // A runtime of its own, with no audio system in it.
    rt.reset();
    // The system went away with its runtime. From here `audio` and `backend` point at nothing that
    // lives.
    ASSERT_EQ(AudioSystem::Current(), nullptr);
    rt = MakeTestRuntime();
    SceneManager::CreateScene("Quiet");
    auto* source = Source("Mute", true);
    auto clip = std::make_unique<AudioClip>();
    source->clip = clip.get();
    EXPECT_NO_THROW({
        source->Play();
        source->PlayOneShot(clip.get());
        source->SetPitch(2.f);
        source->Stop();
    });
    // No backend means no id, yet SetPitch still stores its value in the field, so the component
    // keeps its settings.
    EXPECT_EQ(source->sourceId(), 0);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->pitch, 2.f);
}

TEST_F(AudioSourceTest, RegisteredByNameWithPlayAndStop) {
    // Methods looked up by name are not checked by the compiler, so a lost or renamed registration
    // would show only here.
    const TypeInfo* info = TypeRegistry::Find("AudioSource");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->isComponent);
    EXPECT_NE(info->FindMethod("Play"), nullptr);
    EXPECT_NE(info->FindMethod("Stop"), nullptr);
}

// Loaded clips are made ready to share as they load, so a game's first play of a sound, from each
// of a few sources, allocates nothing.
TEST_F(AudioSourceTest, FirstPlaysOfALoadedClipAllocateNothing) {
    std::vector<int16_t> samples(500, 700);
    WavFile::Write16((root / "Audio" / "splash.wav").string(), 1000, 1, samples);
    auto* clip = rt->Assets().Load<AudioClip>("Audio/splash.wav");
    ASSERT_NE(clip, nullptr);
    // Objects, sources and references are made before the count starts, as setting them up may
    // allocate.
    AudioSource* a = Source("A");
    AudioSource* b = Source("B");
    a->clip = Ref<AudioClip>(clip);
    const Ref<AudioClip> shot(clip);
    {
        // The inner block limits the count to the three plays. It takes in whatever they do on
        // this thread, including the backend's record keeping.
        AllocationCount count;
        a->Play();
        b->PlayOneShot(shot, 0.5f);
        a->PlayOneShot(shot);
        EXPECT_EQ(count.allocations(), 0);
    }
    EXPECT_EQ(backend->Count(Kind::Play, a->sourceId()), 1);
    // Given no id, Count covers all sources: one one-shot came from B and one from A.
    EXPECT_EQ(backend->Count(Kind::PlayOneShot), 2);
    EXPECT_EQ(backend->records.back().clip, "splash");
}
