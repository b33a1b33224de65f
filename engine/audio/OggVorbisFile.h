#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "engine/audio/AudioClip.h"

namespace Engine {

// Ogg Vorbis reading (stb_vorbis), for the browser's package, where the sounds are compressed to a
// tenth of their WAV size. Mono or stereo at any rate, decoded whole to 16-bit samples. Every
// failure is a std::runtime_error whose message names the file and the problem.
class OggVorbisFile {
public:
    // The longest sound decoded, so a small file cannot claim hours of samples.
    static constexpr int kMaxSeconds = 600;

    // The clip is named after the file's stem ("assets/Audio/coin.ogg" gives "coin"); the file is
    // read as BinaryFile reads every asset (regular files within its limit only).
    static AudioClip Load(const std::string& path);
    // `source` names the bytes in error messages; the clip's name is its stem.
    static AudioClip Parse(std::span<const uint8_t> bytes, const std::string& source);
};

} // namespace Engine
