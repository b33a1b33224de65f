#pragma once
#include <cstdint>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Ref.h"

namespace Engine {
class FieldVisitor;
}

namespace Orvo::Managers::Audio {

// One sound of the table, with its own source. With `picthIncreaseMode` a quick repeat (less than
// MIN_TIME after the last play) climbs one pitch step, so a run of coin pickups rises in tone;
// a pause brings the pitch back to `minPitch`.
class AudioData {
public:
    static constexpr float MIN_TIME = 0.5f;

    std::string audioName;
    Engine::Ref<Engine::AudioClip> clip;
    float volume = 1.f;
    float minPitch = 1.f;
    float maxPitch = 1.f;
    float pitchIncrementValue = 0.f;
    bool picthIncreaseMode = false;

    const std::string& AudioName() const { return audioName; }
    Engine::AudioSource* Source() const { return source.Get(); }
    // The pitch position: 0 at rest; it keeps growing with repeats, only the pitch is clamped.
    float CurrentPitch() const { return currentPitch; }
    float LastTime() const { return lastTime; }

    void Initialize(Engine::AudioSource* audioSource);
    void PlaySound();
    void StopSound();
    void Reset();

    void VisitFields(Engine::FieldVisitor& v);

private:
    Engine::Ref<Engine::AudioSource> source;
    float currentPitch = 0.f;
    float lastTime = 0.f;
    int64_t lastPlayedFrame = -1;
};

} // namespace Orvo::Managers::Audio
