#include "game/presentation/AudioData.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/files/FieldVisitor.h"

namespace Orvo::Managers::Audio {

void AudioData::VisitFields(Engine::FieldVisitor& v) {
    v.Field("audioName", audioName);
    v.Field("clip", clip);
    v.Field("volume", volume);
    v.Field("minPitch", minPitch);
    v.Field("maxPitch", maxPitch);
    v.Field("pitchIncrementValue", pitchIncrementValue);
    v.Field("picthIncreaseMode", picthIncreaseMode);
}

void AudioData::Initialize(Engine::AudioSource* audioSource) {
    source = Engine::Ref<Engine::AudioSource>(audioSource);
    lastTime = Engine::Time::time();
    currentPitch = 0.f;
    audioSource->SetPitch(minPitch);
    audioSource->SetVolume(volume);
}

void AudioData::PlaySound() {
    auto* s = source.Get();
    if (!s) return;
    if (picthIncreaseMode) {
        float now = Engine::Time::time();
        if (now - lastTime < MIN_TIME) {
            currentPitch += pitchIncrementValue;
            s->SetPitch(minPitch + std::clamp(currentPitch, 0.f, 1.f) * (maxPitch - minPitch));
        } else {
            Reset();
        }
        lastTime = now;
    }
    // The same sound asked for again in the frame it started (the three upgrade values applied
    // together at a level's start) would be a second copy sample for sample on top of the first:
    // heard as one sound, only louder, and past full scale. The pitch rules above still count it.
    const int64_t frame = Engine::Time::frameCount();
    if (frame == lastPlayedFrame) return;
    lastPlayedFrame = frame;
    s->PlayOneShot(clip, volume);
}

void AudioData::StopSound() {
    if (auto* s = source.Get()) s->Stop();
    lastPlayedFrame = -1;
}

void AudioData::Reset() {
    currentPitch = 0.f;
    if (auto* s = source.Get()) s->SetPitch(minPitch);
}

} // namespace Orvo::Managers::Audio
