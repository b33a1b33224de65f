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
    s->PlayOneShot(clip, volume);
}

void AudioData::StopSound() {
    if (auto* s = source.Get()) s->Stop();
}

void AudioData::Reset() {
    currentPitch = 0.f;
    if (auto* s = source.Get()) s->SetPitch(minPitch);
}

} // namespace Orvo::Managers::Audio
