#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/files/Asset.h"

namespace Engine {

// Decoded sound data, interleaved frame by frame. Integer files of up to 16 bits keep 16-bit
// samples (half the memory, and what every OpenAL device takes); deeper and floating-point files
// keep floats in [-1, 1].
// A clip is an asset (".wav" and ".ogg" files load through the asset database) but is still handed around by
// value: a copy is a new asset with the same sound, and asset identity is never copied.
struct AudioClip : Asset {
    enum class SampleFormat { Int16, Float32 };

    AudioClip() = default;
    AudioClip(const AudioClip& o)
        : Asset(), sampleRate(o.sampleRate), channels(o.channels), format(o.format), samples16(o.samples16),
          samplesFloat(o.samplesFloat) {
        SetName(o.name());
    }
    AudioClip(AudioClip&& o) noexcept
        : Asset(), sampleRate(o.sampleRate), channels(o.channels), format(o.format),
          samples16(std::move(o.samples16)), samplesFloat(std::move(o.samplesFloat)) {
        SetName(o.name());
    }
    AudioClip& operator=(AudioClip o) noexcept {
        SetName(o.name());
        sampleRate = o.sampleRate;
        channels = o.channels;
        format = o.format;
        samples16 = std::move(o.samples16);
        samplesFloat = std::move(o.samplesFloat);
        return *this;
    }

    int sampleRate = 0;
    int channels = 0;
    SampleFormat format = SampleFormat::Int16;
    std::vector<int16_t> samples16;  // used when format is Int16
    std::vector<float> samplesFloat; // used when format is Float32

    size_t sampleCount() const {
        return format == SampleFormat::Int16 ? samples16.size() : samplesFloat.size();
    }
    size_t frameCount() const { return channels > 0 ? sampleCount() / static_cast<size_t>(channels) : 0; }
    // Seconds at pitch 1.
    float length() const {
        return sampleRate > 0 ? static_cast<float>(static_cast<double>(frameCount()) / sampleRate) : 0.f;
    }
    // Sample i (interleaved index) in [-1, 1], whatever the storage.
    float Sample(size_t i) const {
        return format == SampleFormat::Int16 ? static_cast<float>(samples16[i]) / 32768.f : samplesFloat[i];
    }
};

} // namespace Engine
