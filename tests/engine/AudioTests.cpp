/*
 * Tests sound from the file up: reading and writing WAV files, simulated playback in
 * NullAudioBackend, the choice of a backend, real playback through OpenAL, and the game's own
 * sound files. Files the writer can make are checked by round trip, and the others are assembled
 * from bytes with Le, Chunk, Fmt and Riff. The null backend's clock moves only by Advance, so its
 * cases are exact, whereas the OpenAL cases wait in real time and skip when no device opens.
 * OpenALTestOutput must run before any other use of OpenAL in the process, because the
 * configuration is read once.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/audio/OpenALBackend.h"
#include "engine/audio/WavFile.h"
#include "tests/engine/AllocationCount.h"

namespace {

using Engine::AudioClip;
using Engine::NullAudioBackend;
using Engine::WavEncoding;
using Engine::WavFile;
using Kind = NullAudioBackend::Record::Kind;
namespace fs = std::filesystem;

// A folder of its own for each test, so parallel runs never share files.
class AudioFiles : public ::testing::Test {
protected:
    void SetUp() override {
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / ("tidewick-audio-" + std::to_string(getpid()) + "-" +
                                           info->test_suite_name() + "-" + info->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    std::string WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream out(Path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // The stream closes as the function returns, so the file is complete by the time the
        // caller loads the path.
        return Path(name);
    }
    fs::path dir;
};

// Hand-built RIFF pieces, for the files our writer would never make.
void Le(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}
// Builds one chunk: id, size, body. A claimed size lets the header lie about the length, and the
// default UINT32_MAX means the true size is written.
std::vector<uint8_t> Chunk(const std::string& id, const std::vector<uint8_t>& body,
                           uint32_t claimed = UINT32_MAX) {
    std::vector<uint8_t> out(id.begin(), id.end());
    Le(out, claimed == UINT32_MAX ? static_cast<uint32_t>(body.size()) : claimed, 4);
    out.insert(out.end(), body.begin(), body.end());
    // RIFF chunks start on even offsets. The pad byte is not counted in the size, so a 3-byte body
    // says 3 and takes up 4.
    if (body.size() & 1) out.push_back(0);
    return out;
}
// Builds a plain 16-byte fmt chunk. A negative blockAlign means it is worked out, so 2 channels of
// 16 bits give 4. Sizes that are not whole bytes do not divide evenly (12 bits give 1, 4 bits give
// 0), so those cases pass their own value.
std::vector<uint8_t> Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, int blockAlign = -1) {
    std::vector<uint8_t> b;
    uint16_t align =
        blockAlign >= 0 ? static_cast<uint16_t>(blockAlign) : static_cast<uint16_t>(channels * bits / 8);
    Le(b, tag, 2);
    Le(b, channels, 2);
    Le(b, rate, 4);
    Le(b, rate * align, 4);
    Le(b, align, 2);
    Le(b, bits, 2);
    return Chunk("fmt ", b);
}
std::vector<uint8_t> Riff(const std::vector<std::vector<uint8_t>>& chunks, const char* type = "WAVE") {
    std::vector<uint8_t> body(type, type + 4);
    for (auto& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    std::vector<uint8_t> out{'R', 'I', 'F', 'F'};
    // The size counts the type and the chunks, but not the eight bytes of "RIFF" and the size
    // itself.
    Le(out, static_cast<uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The message must name the file and say what is wrong with it.
void ExpectRejected(const std::string& path, const std::string& problem) {
    try {
        WavFile::Load(path);
        ADD_FAILURE() << path << " loaded, expected: " << problem;
    } catch (const std::runtime_error& e) {
        std::string what = e.what();
        EXPECT_NE(what.find(path), std::string::npos) << what;
        EXPECT_NE(what.find(problem), std::string::npos) << what;
    }
}

std::vector<float> Sine(int rate, int channels, double seconds, double freq, double amp) {
    std::vector<float> s;
    // Rounding instead of truncating keeps a product that lands just under a whole number from
    // losing a frame.
    int frames = static_cast<int>(std::lround(seconds * rate));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s.push_back(static_cast<float>(amp * std::sin(2 * std::numbers::pi * freq * i / rate + c)));
    return s;
}

// The samples are all the same value because mostly the length matters: at the default rate of
// 1000, 0.25 s is 250 frames.
std::shared_ptr<const AudioClip> MakeClip(const std::string& name, double seconds, int rate = 1000) {
    auto clip = std::make_shared<AudioClip>();
    clip->SetName(name);
    clip->sampleRate = rate;
    clip->channels = 1;
    clip->samples16.assign(static_cast<size_t>(std::lround(seconds * rate)), 1000);
    return clip;
}

// ---------------------------------------------------------------- WAV files

TEST_F(AudioFiles, Pcm16RoundTripKeepsEverySampleMonoAndStereo) {
    for (int channels : {1, 2}) {
        std::vector<int16_t> samples;
        for (int i = 0; i < 2000 * channels; ++i)
            samples.push_back(static_cast<int16_t>((i * 7919) % 65536 - 32768));
        samples[0] = -32768;
        samples[1] = 32767;
        std::string path = Path("pcm16_" + std::to_string(channels) + ".wav");
        WavFile::Write16(path, 22050, channels, samples);
        AudioClip clip = WavFile::Load(path);
        EXPECT_EQ(clip.name(), "pcm16_" + std::to_string(channels));
        EXPECT_EQ(clip.sampleRate, 22050);
        EXPECT_EQ(clip.channels, channels);
        EXPECT_EQ(clip.format, AudioClip::SampleFormat::Int16);
        EXPECT_EQ(clip.samples16, samples);
        // Frames and not samples are counted: the stereo file holds 4000 samples and still 2000
        // frames.
        EXPECT_EQ(clip.frameCount(), 2000u);
        EXPECT_NEAR(clip.length(), 2000.0 / 22050.0, 1e-6);
        // The header takes 44 bytes: 12 for RIFF and WAVE, 24 for the fmt chunk and 8 for the head
        // of the data chunk. The mono file is thus 4044 bytes long.
        EXPECT_EQ(fs::file_size(path), 44u + samples.size() * 2);
    }
}

TEST_F(AudioFiles, Pcm8RoundTripIsWithinOneStep) {
    std::vector<float> samples = Sine(8000, 1, 0.05, 440, 0.9);
    samples.push_back(-1.f);
    samples.push_back(1.f);
    WavFile::Write(Path("pcm8.wav"), 8000, 1, WavEncoding::Pcm8, samples);
    // The tone has 400 samples and two are added, so the count is even, no pad byte is due and the
    // file has 446 bytes.
    EXPECT_EQ(fs::file_size(Path("pcm8.wav")), 44u + samples.size() + (samples.size() & 1));
    AudioClip clip = WavFile::Load(Path("pcm8.wav"));
    EXPECT_EQ(clip.sampleRate, 8000);
    EXPECT_EQ(clip.format, AudioClip::SampleFormat::Int16);
    ASSERT_EQ(clip.sampleCount(), samples.size());
    // Eight bits divide the range from -1 to 1 into 256 steps, so one step is 1/128. Only -1, the
    // lowest level, has to come back exactly; +1 just has to be within a step.
    for (size_t i = 0; i < samples.size(); ++i)
        EXPECT_NEAR(clip.Sample(i), samples[i], 1.0 / 128) << i;
    EXPECT_EQ(clip.Sample(samples.size() - 2), -1.f);
}

TEST_F(AudioFiles, Pcm8OddSampleCountIsPaddedAndStillReads) {
    std::vector<float> samples{0.f, 0.5f, -0.5f};
    WavFile::Write(Path("odd.wav"), 11025, 1, WavEncoding::Pcm8, samples);
    // 44 header bytes, 3 samples and 1 pad byte. The pad must not come back as a fourth sample.
    EXPECT_EQ(fs::file_size(Path("odd.wav")), 48u);
    EXPECT_EQ(WavFile::Load(Path("odd.wav")).sampleCount(), 3u);
}

TEST_F(AudioFiles, Float32RoundTripIsExact) {
    std::vector<float> samples = Sine(48000, 2, 0.02, 1000, 0.7);
    samples[3] = 1.5f; // float files may go past full scale; the reader keeps it
    WavFile::Write(Path("float.wav"), 48000, 2, WavEncoding::Float32, samples);
    AudioClip clip = WavFile::Load(Path("float.wav"));
    EXPECT_EQ(clip.format, AudioClip::SampleFormat::Float32);
    EXPECT_EQ(clip.channels, 2);
    EXPECT_EQ(clip.sampleRate, 48000);
    EXPECT_EQ(clip.samplesFloat, samples);
    // 960 frames at 48000 Hz last 0.02 s. Dividing the 1920 samples of both channels by the rate
    // would give twice that.
    EXPECT_NEAR(clip.length(), 0.02, 1e-6);
}

TEST_F(AudioFiles, Pcm16FromFloatsRoundsToNearest) {
    std::vector<float> samples{0.f, 0.5f, -0.5f, 1.f, -1.f, 2.f};
    WavFile::Write(Path("f16.wav"), 44100, 2, WavEncoding::Pcm16, samples);
    AudioClip clip = WavFile::Load(Path("f16.wav"));
    // The scale is 32768, as -1 giving -32768 shows. Then +1 would be 32768, one more than 16 bits
    // hold, so it is clamped to 32767, and so is 2.
    EXPECT_EQ(clip.samples16, (std::vector<int16_t>{0, 16384, -16384, 32767, -32768, 32767}));
}

TEST_F(AudioFiles, ReadsTwentyFourBitAndExtensibleFloatAndSkipsOtherChunks) {
    std::vector<uint8_t> pcm24;
    for (int32_t v : {0, 4194304, -8388608, 8388607})
        Le(pcm24, static_cast<uint32_t>(v), 3);
    // The LIST chunk has an odd length and comes first, so the reader must step over its pad byte
    // too or it would look for the fmt chunk one byte early.
    std::string path24 = WriteBytes(
        "pcm24.wav", Riff({Chunk("LIST", {'a', 'b', 'c'}), Fmt(1, 1, 96000, 24), Chunk("data", pcm24)}));
    AudioClip c24 = WavFile::Load(path24);
    EXPECT_EQ(c24.format, AudioClip::SampleFormat::Float32);
    EXPECT_EQ(c24.sampleRate, 96000);
    // Dividing by 8388608 turns 4194304 into 0.5. A float has 24 bits of precision, so these
    // values are represented exactly and can be compared for equality.
    EXPECT_EQ(c24.samplesFloat, (std::vector<float>{0.f, 0.5f, -1.f, 8388607.f / 8388608.f}));

    // WAVE_FORMAT_EXTENSIBLE, as OpenAL Soft's wave writer makes it: the sub-format GUID says float.
    std::vector<uint8_t> ext;
    Le(ext, 0xFFFE, 2);
    Le(ext, 2, 2);
    Le(ext, 44100, 4);
    Le(ext, 44100 * 8, 4);
    Le(ext, 8, 2);
    Le(ext, 32, 2);
    // The extension that follows is 22 bytes long: 2 for the valid bits, 4 for the channel mask
    // and 16 for the sub-format GUID.
    Le(ext, 22, 2);
    Le(ext, 32, 2);
    Le(ext, 3, 4);
    const uint8_t guidTail[] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    // The GUID begins with the ordinary format tag, 3 for float, and guidTail supplies its other
    // 14 bytes.
    Le(ext, 3, 2);
    ext.insert(ext.end(), std::begin(guidTail), std::end(guidTail));
    std::vector<uint8_t> data;
    for (float f : {0.25f, -0.25f}) {
        uint32_t bits;
        // Copying the bytes gives the float's bit pattern, which is what the file stores; a cast
        // would convert the number instead.
        std::memcpy(&bits, &f, 4);
        Le(data, bits, 4);
    }
    AudioClip cf = WavFile::Load(WriteBytes("ext.wav", Riff({Chunk("fmt ", ext), Chunk("data", data)})));
    EXPECT_EQ(cf.channels, 2);
    EXPECT_EQ(cf.samplesFloat, (std::vector<float>{0.25f, -0.25f}));
}

TEST_F(AudioFiles, MalformedFilesAreRejectedWithTheFileAndTheProblem) {
    // Eight bytes are a whole number of frames for 16-bit mono and stereo alike. Those files
    // therefore fail for the one thing each gets wrong and not for their data size.
    std::vector<uint8_t> frames(8, 0);
    ExpectRejected(Path("missing.wav"), "no such file");
    ExpectRejected(WriteBytes("empty.wav", {}), "too short");
    ExpectRejected(WriteBytes("text.wav", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}),
                   "not a RIFF file");
    ExpectRejected(WriteBytes("avi.wav", Riff({Fmt(1, 1, 8000, 16), Chunk("data", frames)}, "AVI ")),
                   "not of type WAVE");
    ExpectRejected(WriteBytes("nofmt.wav", Riff({Chunk("LIST", {1, 2})})), "no fmt chunk");
    ExpectRejected(WriteBytes("nodata.wav", Riff({Fmt(1, 1, 8000, 16)})), "no data chunk");
    ExpectRejected(WriteBytes("order.wav", Riff({Chunk("data", frames), Fmt(1, 1, 8000, 16)})),
                   "data chunk comes before any fmt chunk");
    // The header promises 4000 bytes where 8 follow, so the size has to be checked against the
    // rest of the file before the samples are read.
    ExpectRejected(WriteBytes("short.wav", Riff({Fmt(1, 1, 8000, 16), Chunk("data", frames, 4000)})),
                   "chunk 'data' claims 4000 bytes but only 8 remain");
    ExpectRejected(WriteBytes("adpcm.wav", Riff({Fmt(2, 1, 8000, 4, 256), Chunk("data", frames)})),
                   "unsupported sample format tag 2");
    ExpectRejected(WriteBytes("surround.wav", Riff({Fmt(1, 6, 8000, 16), Chunk("data", frames)})),
                   "unsupported channel count 6");
    // The block align of 2 is passed in so that the sample size is the problem reported.
    ExpectRejected(WriteBytes("bits.wav", Riff({Fmt(1, 1, 8000, 12, 2), Chunk("data", frames)})),
                   "unsupported integer sample size 12 bits");
    ExpectRejected(WriteBytes("double.wav", Riff({Fmt(3, 1, 8000, 64), Chunk("data", frames)})),
                   "unsupported float sample size 64 bits");
    ExpectRejected(WriteBytes("align.wav", Riff({Fmt(1, 2, 8000, 16, 2), Chunk("data", frames)})),
                   "block align 2 does not match 2 channels of 16 bits");
    ExpectRejected(WriteBytes("rate.wav", Riff({Fmt(1, 1, 0, 16), Chunk("data", frames)})),
                   "implausible sample rate 0");
    // Two channels of 16 bits make 4-byte frames, and 6 bytes are one and a half of them.
    ExpectRejected(WriteBytes("partial.wav", Riff({Fmt(1, 2, 8000, 16), Chunk("data", {1, 2, 3, 4, 5, 6})})),
                   "data size 6 is not a whole number of 4-byte frames");
    ExpectRejected(WriteBytes("silent.wav", Riff({Fmt(1, 1, 8000, 16), Chunk("data", {})})),
                   "data chunk holds no samples");
    std::vector<uint8_t> tinyFmt = Chunk("fmt ", {1, 0, 1, 0});
    ExpectRejected(WriteBytes("tinyfmt.wav", Riff({tinyFmt, Chunk("data", frames)})),
                   "fmt chunk is 4 bytes, needs at least 16");
}

TEST_F(AudioFiles, WriterRefusesWhatNoWavCanHoldAndNamesAnUnwritablePath) {
    std::vector<int16_t> three{1, 2, 3};
    // Three samples divide evenly among three channels, so it is the channel count that is
    // refused. With two channels it is the half frame at the end, and in the third call the rate.
    EXPECT_THROW(WavFile::Write16(Path("a.wav"), 44100, 3, three), std::invalid_argument);
    EXPECT_THROW(WavFile::Write16(Path("b.wav"), 44100, 2, three), std::invalid_argument);
    EXPECT_THROW(WavFile::Write16(Path("c.wav"), 0, 1, three), std::invalid_argument);
    std::string bad = Path("no/such/dir/x.wav");
    try {
        WavFile::Write16(bad, 44100, 1, three);
        ADD_FAILURE() << "wrote into a missing folder";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
    }
    // Refused arguments must be noticed before the file is created.
    EXPECT_FALSE(fs::exists(Path("a.wav")));
}

// ---------------------------------------------------------------- the null backend

TEST(NullAudioBackend, RecordsPitchVolumeClipAndTime) {
    NullAudioBackend audio;
    auto coin = MakeClip("coin", 0.25);
    int id = audio.CreateSource();
    audio.SetPitch(id, 1.5f);
    audio.SetVolume(id, 0.25f);
    audio.Advance(2.0);
    audio.PlayOneShot(id, coin, 0.8f);
    // Four calls are recorded; Advance only moves the clock and adds no record.
    ASSERT_EQ(audio.records.size(), 4u);
    EXPECT_EQ(audio.records[0].kind, Kind::CreateSource);
    EXPECT_EQ(audio.records[1].kind, Kind::SetPitch);
    EXPECT_FLOAT_EQ(audio.records[1].pitch, 1.5f);
    EXPECT_EQ(audio.records[2].kind, Kind::SetVolume);
    EXPECT_FLOAT_EQ(audio.records[2].volume, 0.25f);
    // A play record also carries the pitch and volume the source had at that moment. The scale
    // given to the one-shot is kept apart and is not multiplied into the volume.
    const auto& shot = audio.records[3];
    EXPECT_EQ(shot.kind, Kind::PlayOneShot);
    EXPECT_EQ(shot.source, id);
    EXPECT_EQ(shot.clip, "coin");
    EXPECT_FLOAT_EQ(shot.pitch, 1.5f);
    EXPECT_FLOAT_EQ(shot.volume, 0.25f);
    EXPECT_FLOAT_EQ(shot.volumeScale, 0.8f);
    EXPECT_DOUBLE_EQ(shot.time, 2.0);
    EXPECT_FLOAT_EQ(audio.Pitch(id), 1.5f);
    EXPECT_FLOAT_EQ(audio.Volume(id), 0.25f);
    EXPECT_EQ(audio.Count(Kind::PlayOneShot, id), 1);
}

// A headless run plays for as long as it likes: the record keeps the latest calls and, once it
// has come round, notes a call without allocating, long clip names included.
TEST(NullAudioBackend, RecordKeepsTheLatestCallsAndStopsAllocatingOnceFull) {
    NullAudioBackend audio;
    const size_t capacity = NullAudioBackend::kRecordCapacity;
    auto clip = MakeClip("a clip with a name too long for a short string", 0.25);
    int id = audio.CreateSource();
    // Each round advances 0.5 s, past the end of the 0.25 s clip, so Update can let go of the
    // voice and the number held does not grow.
    auto play = [&] {
        audio.PlayOneShot(id, clip);
        audio.Advance(0.5);
        audio.Update();
    };
    for (size_t i = 0; i < capacity; ++i)
        play();
    ASSERT_EQ(audio.records.size(), capacity);
    EXPECT_EQ(audio.records.front().kind, Kind::PlayOneShot) << "the oldest call made room";
    // CreateSource plus one play per slot is one call more than fits, so the record of
    // CreateSource is the one that was dropped.
    EXPECT_EQ(audio.records.dropped(), 1u);
    {
        // From here each new record takes the place of an old one. The clip's name is too long for
        // a short string, so a string built anew for every record would show up in this count.
        AllocationCount count;
        for (int i = 0; i < 100; ++i)
            play();
        audio.SetPitch(id, 2.f);
        EXPECT_EQ(count.allocations(), 0);
    }
    EXPECT_EQ(audio.records.size(), capacity);
    EXPECT_EQ(audio.records.back().kind, Kind::SetPitch);
    EXPECT_FLOAT_EQ(audio.records.back().pitch, 2.f);
    const auto& shot = audio.records[audio.records.size() - 2];
    EXPECT_EQ(shot.clip, clip->name());
    // The last of the capacity + 100 plays is noted before its own Advance, so capacity + 99 steps
    // of 0.5 s came before it.
    EXPECT_DOUBLE_EQ(shot.time, 0.5 * double(capacity + 99));
    // The record is full and its newest entry is SetPitch, which leaves one place less for plays.
    EXPECT_EQ(audio.Count(Kind::PlayOneShot, id), static_cast<int>(capacity) - 1);
}

TEST(NullAudioBackend, PauseHoldsEveryVoiceWhereItIsAndResumeGoesOnFromThere) {
    NullAudioBackend audio;
    int id = audio.CreateSource();
    audio.PlayOneShot(id, MakeClip("coin", 0.25));
    // The coin has now played 0.2 of its 0.25 s. The pause has to keep that position, because the
    // 5 s that pass below would otherwise end both clips.
    audio.Advance(0.2);
    audio.SetPaused(true);
    EXPECT_TRUE(audio.paused());
    audio.PlayOneShot(id, MakeClip("splash", 0.1));
    audio.Advance(5.0);
    audio.Update();
    EXPECT_EQ(audio.PlayingVoices(id), 2) << "nothing ends while paused, not even what started in it";
    EXPECT_EQ(audio.records.back().kind, Kind::PlayOneShot);

    audio.SetPaused(false);
    audio.Advance(0.06);
    EXPECT_EQ(audio.PlayingVoices(id), 1) << "the coin had 0.05 s left when the pause came";
    // The splash started during the pause and has played 0.06 of its 0.1 s since the resume, so
    // another 0.05 s ends it.
    audio.Advance(0.05);
    EXPECT_FALSE(audio.IsPlaying(id));
    // Pausing and resuming are both recorded under this kind, and they belong to the backend as a
    // whole, not to a source.
    EXPECT_EQ(audio.Count(Kind::SetPaused), 2);
}

TEST(NullAudioBackend, OverlappingOneShotsSoundTogetherAndEndByTheirLengths) {
    NullAudioBackend audio;
    int id = audio.CreateSource();
    auto clip = MakeClip("coin", 0.25);
    audio.PlayOneShot(id, clip);
    audio.Advance(0.1);
    audio.PlayOneShot(id, clip);
    audio.PlayOneShot(id, clip);
    EXPECT_EQ(audio.PlayingVoices(id), 3);
    audio.Advance(0.16); // the first has ended, the later two have not
    EXPECT_EQ(audio.PlayingVoices(id), 2);
    EXPECT_TRUE(audio.IsPlaying(id));
    audio.Advance(0.1);
    EXPECT_EQ(audio.PlayingVoices(id), 0);
    EXPECT_FALSE(audio.IsPlaying(id));
    // Ended voices no longer count as playing but stay in the list until Update removes them.
    EXPECT_EQ(audio.HeldVoices(), 3);
    audio.Update();
    EXPECT_EQ(audio.HeldVoices(), 0);
}

TEST(NullAudioBackend, PlayRestartsTheMainVoiceAndLeavesOneShots) {
    NullAudioBackend audio;
    int id = audio.CreateSource();
    auto music = MakeClip("music", 1.0);
    audio.PlayOneShot(id, MakeClip("blob", 1.0));
    audio.Play(id, music);
    audio.Advance(0.75);
    // At 0.75 s the main voice goes back to its beginning and now ends at 1.75 s. Had the call
    // been ignored, nothing would be left to hear at 1.25 s.
    audio.Play(id, music);
    EXPECT_EQ(audio.PlayingVoices(id), 2);
    audio.Advance(0.5); // the one-shot is over; the restarted main voice has 0.5 s to go
    EXPECT_EQ(audio.PlayingVoices(id), 1);
    audio.Advance(0.45);
    EXPECT_TRUE(audio.IsPlaying(id));
    audio.Advance(0.1);
    EXPECT_FALSE(audio.IsPlaying(id));
}

TEST(NullAudioBackend, StopStopsEverythingOnThatSourceOnly) {
    NullAudioBackend audio;
    int a = audio.CreateSource(), b = audio.CreateSource();
    auto clip = MakeClip("fly", 0.4);
    audio.Play(a, clip);
    audio.PlayOneShot(a, clip);
    audio.PlayOneShot(a, clip);
    audio.PlayOneShot(b, clip);
    audio.Stop(a);
    EXPECT_FALSE(audio.IsPlaying(a));
    EXPECT_EQ(audio.PlayingVoices(a), 0);
    EXPECT_TRUE(audio.IsPlaying(b));
    // One call makes one record, although it ended three voices.
    EXPECT_EQ(audio.Count(Kind::Stop), 1);
}

TEST(NullAudioBackend, PitchSetsThePaceIncludingMidPlay) {
    NullAudioBackend audio;
    int id = audio.CreateSource();
    audio.SetPitch(id, 2.f);
    audio.PlayOneShot(id, MakeClip("clip", 0.5));
    // At pitch 2 this covers 0.48 s of the 0.5 s clip, and the next 0.02 s bring it to 0.52.
    audio.Advance(0.24);
    EXPECT_TRUE(audio.IsPlaying(id));
    audio.Advance(0.02);
    EXPECT_FALSE(audio.IsPlaying(id));

    audio.PlayOneShot(id, MakeClip("clip", 0.5));
    audio.Advance(0.1); // 0.2 s of the clip at pitch 2
    // A voice must keep its place in clip time and apply each pitch only to the time spent at it:
    // 0.2 + 0.295 is 0.495 s, just short of the end, and 0.01 more passes it. Multiplying all 0.71
    // s by the newest pitch would give 0.355, and the clip would still be playing at the last
    // check.
    audio.SetPitch(id, 0.5f);
    audio.Advance(0.59); // 0.295 s more at pitch 0.5
    EXPECT_TRUE(audio.IsPlaying(id));
    audio.Advance(0.02);
    EXPECT_FALSE(audio.IsPlaying(id));
}

TEST(NullAudioBackend, LoopingMainVoicePlaysUntilLoopingIsTurnedOff) {
    NullAudioBackend audio;
    int id = audio.CreateSource();
    audio.SetLooping(id, true);
    audio.Play(id, MakeClip("reel", 0.5));
    audio.PlayOneShot(id, MakeClip("coin", 0.25)); // one-shots never loop
    // Twenty passes take 10 s, so the voice is 0.1 s into the next one and has 0.4 s to go when
    // looping is turned off.
    audio.Advance(10.1);
    EXPECT_EQ(audio.PlayingVoices(id), 1);
    audio.SetLooping(id, false);
    audio.Advance(0.39); // finishes the pass it is in, at 10.5 s
    EXPECT_TRUE(audio.IsPlaying(id));
    audio.Advance(0.02);
    EXPECT_FALSE(audio.IsPlaying(id));
    audio.SetLooping(id, true); // an ended voice stays ended
    EXPECT_FALSE(audio.IsPlaying(id));
}

TEST(NullAudioBackend, OutOfRangeValuesAreTamedAndBadCallsThrow) {
    NullAudioBackend audio;
    int id = audio.CreateSource();
    audio.SetPitch(id, 0.f);
    EXPECT_FLOAT_EQ(audio.Pitch(id), Engine::AudioBackend::kMinPitch);
    audio.SetPitch(id, 100.f);
    EXPECT_FLOAT_EQ(audio.Pitch(id), Engine::AudioBackend::kMaxPitch);
    // NaN compares false with both limits, so a plain clamp would let it through. It needs a case
    // of its own and becomes the normal pitch 1.
    audio.SetPitch(id, std::nanf(""));
    EXPECT_FLOAT_EQ(audio.Pitch(id), 1.f);
    audio.SetVolume(id, -1.f);
    EXPECT_FLOAT_EQ(audio.Volume(id), 0.f);
    audio.SetListenerGain(0.5f);
    EXPECT_FLOAT_EQ(audio.listenerGain(), 0.5f);
    EXPECT_EQ(audio.records.back().kind, Kind::SetListenerGain);
    EXPECT_FLOAT_EQ(audio.records.back().volume, 0.5f);

    EXPECT_THROW(audio.Play(id, nullptr), std::invalid_argument);
    // Only one source has been created, so id + 1 names none.
    EXPECT_THROW(audio.PlayOneShot(id + 1, MakeClip("x", 1)), std::invalid_argument);
    audio.DestroySource(id);
    EXPECT_THROW(audio.IsPlaying(id), std::invalid_argument);
    EXPECT_THROW(audio.DestroySource(id), std::invalid_argument);
    EXPECT_NE(audio.CreateSource(), id); // ids are never reused
}

// ---------------------------------------------------------------- choosing a backend

// OpenAL Soft reads its configuration once, at the first call into it. Unless the caller chose a
// driver, point it at its wave-file writer, which needs no sound card and lets a test hear what
// was played. Returns the file it writes, or empty when the choice was someone else's.
std::string OpenALTestOutput() {
    // The static runs the set-up once for the whole process; later callers only get the stored
    // path.
    static const std::string output = [] {
        if (std::getenv("ALSOFT_DRIVERS")) return std::string();
        fs::path base = fs::temp_directory_path() / ("tidewick-openal-" + std::to_string(getpid()));
        std::string wav = base.string() + ".wav", conf = base.string() + ".conf";
        // The temporary stream is closed at the end of this statement, so the configuration is on
        // disk before OpenAL looks for it.
        std::ofstream(conf) << "[wave]\nfile = " << wav << "\n";
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
        // Any call makes OpenAL read its configuration now; after that the variables can go, so
        // that programs the tests start do not inherit them.
        std::string ignored;
        Engine::OpenALBackend::Open("Tidewick No Such Device", ignored);
        unsetenv("ALSOFT_DRIVERS");
        unsetenv("ALSOFT_CONF");
        // atexit takes a plain function pointer, so the lambda cannot capture the paths and builds
        // them again from the process id.
        std::atexit([] {
            fs::path b = fs::temp_directory_path() / ("tidewick-openal-" + std::to_string(getpid()));
            std::error_code ec;
            fs::remove(b.string() + ".wav", ec);
            fs::remove(b.string() + ".conf", ec);
        });
        return wav;
    }();
    return output;
}

TEST(AudioBackendChoice, HeadlessGetsTheNullBackendSilently) {
    std::vector<std::string> warnings;
    auto backend = Engine::Audio::CreateBackend(true, [&](std::string w) { warnings.push_back(w); });
    EXPECT_STREQ(backend->name(), "null");
    EXPECT_NE(dynamic_cast<NullAudioBackend*>(backend.get()), nullptr);
    EXPECT_TRUE(warnings.empty());
}

TEST(AudioBackendChoice, NoDeviceMeansOneWarningAndTheNullBackend) {
    // This has to come first, because CreateBackend may make the process's first OpenAL call and
    // settle the configuration.
    OpenALTestOutput();
    std::vector<std::string> warnings;
    auto backend = Engine::Audio::CreateBackend(
        false, [&](std::string w) { warnings.push_back(w); }, "Tidewick No Such Device");
    EXPECT_STREQ(backend->name(), "null");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Tidewick No Such Device"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("sound is off"), std::string::npos) << warnings[0];
    int id = backend->CreateSource(); // and the game plays on
    backend->PlayOneShot(id, MakeClip("coin", 0.1));
    EXPECT_TRUE(backend->IsPlaying(id));
}

TEST(AudioBackendChoice, DefaultDeviceGivesOpenALOrElseOneWarning) {
    OpenALTestOutput();
    std::vector<std::string> warnings;
    auto backend = Engine::Audio::CreateBackend(false, [&](std::string w) { warnings.push_back(w); });
    // Whether a device opens depends on the machine, so both results pass. What must hold is that
    // a warning comes exactly when the backend is not OpenAL.
    if (std::string(backend->name()) == "openal")
        EXPECT_TRUE(warnings.empty());
    else
        EXPECT_EQ(warnings.size(), 1u);
}

// ---------------------------------------------------------------- OpenAL

std::unique_ptr<Engine::OpenALBackend> OpenOrSkipReason(std::string& reason) {
    OpenALTestOutput();
    return Engine::OpenALBackend::Open("", reason);
}

// Polls until the source is silent and returns false at the deadline, so a voice that never ends
// fails the test instead of hanging it. The steady clock is not moved by changes to the system
// time.
bool WaitUntilSilent(Engine::AudioBackend& audio, int id, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (audio.IsPlaying(id)) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(OpenALBackend, VoicesOverlapStopAndAreRecycled) {
    std::string reason;
    auto audio = OpenOrSkipReason(reason);
    if (!audio) GTEST_SKIP() << "no OpenAL device: " << reason;
    int id = audio->CreateSource();
    auto longClip = MakeClip("long", 2.0, 8000);
    audio->PlayOneShot(id, longClip);
    audio->PlayOneShot(id, longClip, 0.5f);
    audio->Play(id, longClip);
    EXPECT_EQ(audio->PlayingVoices(id), 3);
    audio->Play(id, longClip); // restarts the main voice, does not add one
    EXPECT_EQ(audio->PlayingVoices(id), 3);
    // All the voices play the same clip and share a single buffer.
    EXPECT_EQ(audio->CachedBuffers(), 1);
    audio->Stop(id);
    EXPECT_FALSE(audio->IsPlaying(id));

    auto shortClip = MakeClip("short", 0.05, 8000);
    audio->SetPitch(id, 2.f);
    audio->PlayOneShot(id, shortClip);
    EXPECT_TRUE(audio->IsPlaying(id));
    EXPECT_TRUE(WaitUntilSilent(*audio, id, 2.0));
    audio->Update();
    // Three voices were made before Stop. The short clip has to take one of those, so the number
    // stays at three.
    EXPECT_EQ(audio->AllocatedVoices(), 3); // the pool was reused, not grown
    // The test gives up its references here. The buffers can only go if the backend does not keep
    // the clips alive itself once their voices have ended.
    longClip.reset();
    shortClip.reset();
    audio->Update();
    EXPECT_EQ(audio->CachedBuffers(), 0); // buffers go with their clips
    audio->DestroySource(id);
    EXPECT_THROW(audio->IsPlaying(id), std::invalid_argument);
}

TEST(OpenALBackend, FullPoolGivesWayToTheOldestVoice) {
    std::string reason;
    auto audio = OpenOrSkipReason(reason);
    if (!audio) GTEST_SKIP() << "no OpenAL device: " << reason;
    int first = audio->CreateSource(), rest = audio->CreateSource();
    auto clip = MakeClip("long", 2.0, 8000);
    audio->PlayOneShot(first, clip);
    // Starting at 1 counts the voice already given to the first source, so the pool is exactly
    // full after the loop. The 2 s clip keeps any voice from ending in the meantime and making
    // room.
    for (int i = 1; i < Engine::OpenALBackend::kMaxVoices; ++i)
        audio->PlayOneShot(rest, clip);
    EXPECT_EQ(audio->PlayingVoices(first), 1);
    audio->PlayOneShot(rest, clip);
    EXPECT_EQ(audio->PlayingVoices(first), 0);
    EXPECT_EQ(audio->PlayingVoices(rest), Engine::OpenALBackend::kMaxVoices);
}

TEST(OpenALBackend, PauseHoldsTheVoicesOnTheDeviceAndResumeLetsThemFinish) {
    std::string reason;
    auto audio = OpenOrSkipReason(reason);
    if (!audio) GTEST_SKIP() << "no OpenAL device: " << reason;
    int id = audio->CreateSource();
    auto clip = MakeClip("short", 0.15, 8000);
    audio->PlayOneShot(id, clip);
    audio->SetPaused(true);
    audio->PlayOneShot(id, clip);
    audio->Play(id, clip);
    // The sleep is more than twice the 0.15 s of the clip, so a voice that was still running would
    // have ended by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    audio->Update();
    EXPECT_EQ(audio->PlayingVoices(id), 3) << "a paused device lets nothing finish or start";

    audio->SetPaused(false);
    EXPECT_FALSE(audio->paused());
    EXPECT_EQ(audio->PlayingVoices(id), 3);
    EXPECT_TRUE(WaitUntilSilent(*audio, id, 2.0));
    audio->Update();
    EXPECT_EQ(audio->AllocatedVoices(), 3);
}

// Splits a recording into its stretches of sound and measures each one's frequency and peak.
struct Burst {
    double frequency;
    float peak;
};
std::vector<Burst> Bursts(const AudioClip& rec) {
    std::vector<Burst> bursts;
    size_t frames = rec.frameCount(), i = 0;
    // Reads only the first channel; the others are skipped by stepping in whole frames.
    auto at = [&](size_t f) { return rec.Sample(f * static_cast<size_t>(rec.channels)); };
    while (i < frames) {
        while (i < frames && std::abs(at(i)) < 1e-3f)
            ++i;
        if (i >= frames) break;
        size_t start = i, quiet = 0, end = i;
        // A tone also passes through zero, so a stretch ends only after 200 quiet frames in a row.
        // The variable end stays at the last loud frame, which leaves that silent tail out of the
        // measurement.
        for (; i < frames && quiet < 200; ++i) {
            quiet = std::abs(at(i)) < 1e-3f ? quiet + 1 : 0;
            if (!quiet) end = i;
        }
        // Stretches under 1000 frames are too short to be one of the tones and are dropped.
        if (end - start < 1000) continue;
        // Frequency from the rising zero crossings, skipping the edges where the resampler ramps.
        size_t a = start + (end - start) / 8, b = end - (end - start) / 8;
        std::vector<double> rises;
        float peak = 0;
        for (size_t f = a; f < b; ++f) {
            peak = std::max(peak, std::abs(at(f)));
            // The crossing is placed between two frames by a straight line: with -0.1 at f - 1 and
            // 0.3 at f it lies at f - 0.75. Whole frames alone would make the period coarser.
            if (at(f - 1) < 0 && at(f) >= 0) rises.push_back(f - at(f) / (at(f) - at(f - 1)));
        }
        if (rises.size() < 3) continue;
        // The first and last crossing span one period fewer than there are crossings, which
        // averages out the error of a single period.
        double period = (rises.back() - rises.front()) / static_cast<double>(rises.size() - 1);
        bursts.push_back({rec.sampleRate / period, peak});
    }
    return bursts;
}

TEST(OpenALBackend, PitchAndVolumeReachTheOutput) {
    std::string output = OpenALTestOutput();
    if (output.empty()) GTEST_SKIP() << "ALSOFT_DRIVERS was set by the caller; no wave file to listen to";
    std::string reason;
    // The writer is opened by name, because the default device could be a different one if OpenAL
    // was configured earlier.
    auto audio = Engine::OpenALBackend::Open("Wave File Writer", reason);
    if (!audio) GTEST_SKIP() << "OpenAL was set up before this test chose its wave writer: " << reason;

    auto tone = std::make_shared<AudioClip>();
    tone->SetName("tone");
    tone->sampleRate = 22050;
    tone->channels = 1;
    tone->format = AudioClip::SampleFormat::Float32;
    // 441 Hz at 22050 Hz gives exactly 50 samples per period.
    tone->samplesFloat = Sine(22050, 1, 0.3, 441.0, 0.5);
    int id = audio->CreateSource();
    audio->Play(id, tone);
    ASSERT_TRUE(WaitUntilSilent(*audio, id, 3.0));
    // The silence recorded here is what separates the two tones in Bursts. At 44100 Hz, 60 ms
    // would be 2646 frames, far more than the 200 that end a stretch.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    audio->SetPitch(id, 2.f);
    audio->SetVolume(id, 0.5f);
    // Pitch 2 doubles the frequency to 882 Hz and halves the length to 0.15 s, which is still well
    // over the minimum for a stretch at usual output rates.
    audio->PlayOneShot(id, tone);
    ASSERT_TRUE(WaitUntilSilent(*audio, id, 3.0));
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    audio.reset(); // closing the device completes the file

    AudioClip rec = WavFile::Load(output);
    std::vector<Burst> bursts = Bursts(rec);
    ASSERT_EQ(bursts.size(), 2u) << "recording of " << rec.length() << " s";
    EXPECT_NEAR(bursts[0].frequency, 441.0, 441.0 * 0.02);
    EXPECT_NEAR(bursts[1].frequency, 882.0, 882.0 * 0.02);
    // The peaks are compared with each other, so any gain the mixer applies to both tones cancels
    // out.
    EXPECT_NEAR(bursts[1].peak / bursts[0].peak, 0.5, 0.05);
}

// ---------------------------------------------------------------- the game's own sounds

struct MadeSound {
    const char* file;
    float seconds;
};

TEST(GeneratedSounds, LoadWithTheirLengthsAndAreAudibleWithoutClipping) {
    const MadeSound sounds[] = {
        {"coin.wav", 0.25f},     {"fly.wav", 0.4f},    {"water_blob.wav", 0.3f},
        {"pull_road.wav", 0.5f}, {"update.wav", 0.5f},
    };
    for (const MadeSound& s : sounds) {
        SCOPED_TRACE(s.file);
        std::string path = std::string(TIDEWICK_ASSET_DIR) + "/Audio/" + s.file;
        AudioClip clip = WavFile::Load(path);
        EXPECT_EQ(clip.sampleRate, 44100);
        EXPECT_EQ(clip.channels, 1);
        EXPECT_EQ(clip.format, AudioClip::SampleFormat::Int16);
        EXPECT_NEAR(clip.length(), s.seconds, 0.001f);
        // Half a second of 16-bit mono at 44100 Hz is 44100 bytes plus the header and fits; the
        // same sound in stereo would not.
        EXPECT_LT(fs::file_size(path), 64u * 1024u);
        int peak = 0;
        double energy = 0;
        for (int16_t v : clip.samples16) {
            peak = std::max(peak, std::abs(static_cast<int>(v)));
            // The squares are summed as double because a loud half second can add up to about 2 x
            // 10^13, far beyond an int.
            energy += static_cast<double>(v) * v;
        }
        EXPECT_GT(peak, 32768 / 4) << "peak below -12 dBFS";
        EXPECT_LT(peak, 32767) << "touches full scale";
        // The loader refuses a file without samples, so there is no division by zero here and
        // front and back below exist.
        double rms = std::sqrt(energy / static_cast<double>(clip.samples16.size()));
        // A single spike is enough to pass the peak check, so the mean level has to be high enough
        // as well, about 983 of 32768.
        EXPECT_GT(rms, 32768 * 0.03) << "mostly silence";
        // Both ends at rest, so starting or cutting the sound never clicks.
        EXPECT_LE(std::abs(clip.samples16.front()), 1);
        EXPECT_LE(std::abs(clip.samples16.back()), 1);
    }
}

} // namespace
