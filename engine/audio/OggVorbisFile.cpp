/*
 * Turns the bytes of an Ogg Vorbis stream into a 16-bit AudioClip. Load reads the file and hands
 * it to Parse, which opens the decoder on the bytes in memory, checks channels and rate, and then
 * pulls samples in fixed chunks until the stream ends. Each rejection goes through Fail, which
 * throws, so a clip is returned only when decoding reached the end with at least one sample.
 */
#include "engine/audio/OggVorbisFile.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>
#include <stdexcept>

#include "engine/files/BinaryFile.h"

// The decoder is compiled here, into the engine, with only the memory reader the loader uses.
#define STB_VORBIS_NO_STDIO
#include <stb_vorbis.h>

namespace Engine {
namespace {

[[noreturn]] void Fail(const std::string& source, const std::string& problem) {
    throw std::runtime_error("Ogg Vorbis file '" + source + "': " + problem);
}

constexpr int kMaxSampleRate = 768000;

} // namespace

AudioClip OggVorbisFile::Parse(std::span<const uint8_t> bytes, const std::string& source) {
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        Fail(source, "is too large for the decoder (" + std::to_string(bytes.size()) + " bytes)");
    int error = 0;
    // The deleter closes the decoder on every way out, including the throws from Fail below. The
    // decoder reads from the caller's bytes without copying them, so they must outlive it.
    std::unique_ptr<stb_vorbis, void (*)(stb_vorbis*)> vorbis(
        stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &error, nullptr),
        stb_vorbis_close);
    if (!vorbis) Fail(source, "not an Ogg Vorbis stream (decoder error " + std::to_string(error) + ")");
    const stb_vorbis_info info = stb_vorbis_get_info(vorbis.get());
    if (info.channels != 1 && info.channels != 2)
        Fail(source,
             "unsupported channel count " + std::to_string(info.channels) + " (only mono and stereo)");
    if (info.sample_rate == 0 || info.sample_rate > kMaxSampleRate)
        Fail(source, "implausible sample rate " + std::to_string(info.sample_rate));

    AudioClip clip;
    clip.SetName(std::filesystem::path(source).stem().string());
    clip.sampleRate = static_cast<int>(info.sample_rate);
    clip.channels = info.channels;
    clip.format = AudioClip::SampleFormat::Int16;
    const size_t maxFrames = static_cast<size_t>(info.sample_rate) * kMaxSeconds;
    // The stream's stated length only sizes the reservation, capped at maxFrames so that a false
    // claim cannot demand huge memory; zero means unknown and reserves nothing.
    if (const unsigned int frames = stb_vorbis_stream_length_in_samples(vorbis.get()); frames > 0)
        clip.samples16.reserve(std::min<size_t>(frames, maxFrames) * static_cast<size_t>(info.channels));
    // Decoded a packet at a time into the clip, so its length is what the stream really holds.
    constexpr int kChunkFrames = 4096;
    for (;;) {
        const size_t at = clip.samples16.size();
        // Room for a full chunk is added first, 8192 values for stereo, and then cut back to what
        // was decoded. The decoder takes its capacity in values but returns frames per channel,
        // hence the multiplication by channels.
        clip.samples16.resize(at + static_cast<size_t>(kChunkFrames * info.channels));
        const int frames = stb_vorbis_get_samples_short_interleaved(
            vorbis.get(), info.channels, clip.samples16.data() + at, kChunkFrames * info.channels);
        clip.samples16.resize(at + static_cast<size_t>(frames * info.channels));
        if (frames == 0) break;
        // Checked after every chunk, so an overlong stream is stopped at most 4096 frames past the
        // limit.
        if (clip.frameCount() > maxFrames)
            Fail(source, "longer than the " + std::to_string(kMaxSeconds) + " seconds a sound may last");
    }
    if (clip.samples16.empty()) Fail(source, "holds no samples");
    clip.samples16.shrink_to_fit();
    return clip;
}

AudioClip OggVorbisFile::Load(const std::string& path) {
    return Parse(BinaryFile::Read(path, path, "a sound"), path);
}

} // namespace Engine
