#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace Engine {

enum class WavEncoding { Pcm8, Pcm16, Float32 };

// RIFF/WAVE reading and writing. Reads integer PCM of 8, 16, 24 or 32 bits and 32-bit float, plain
// or WAVE_FORMAT_EXTENSIBLE, mono or stereo, at any rate. Every failure is a std::runtime_error
// whose message names the file and the problem.
class WavFile {
public:
    // The clip is named after the file's stem ("assets/Audio/coin.wav" gives "coin").
    static AudioClip Load(const std::string& path);
    // `source` names the bytes in error messages; the clip's name is its stem.
    static AudioClip Parse(std::span<const uint8_t> bytes, const std::string& source);

    static void Write16(const std::string& path, int sampleRate, int channels,
                        std::span<const int16_t> samples);
    // Samples in [-1, 1] (values outside are clamped for the integer encodings).
    static void Write(const std::string& path, int sampleRate, int channels, WavEncoding encoding,
                      std::span<const float> samples);
    static std::vector<uint8_t> Encode16(int sampleRate, int channels, std::span<const int16_t> samples);
    static std::vector<uint8_t> Encode(int sampleRate, int channels, WavEncoding encoding,
                                       std::span<const float> samples);
};

} // namespace Engine
