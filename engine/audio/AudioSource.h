#pragma once
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

namespace Engine {

class AudioSystem;
class AudioBackend;

// A sound emitter on a scene object. It takes its backend source from the running AudioSystem the
// first time it is enabled and gives it back when it is destroyed; disabling it stops what it
// plays. Without an audio system it stays silent and does nothing else.
class AudioSource : public Component {
public:
    Ref<AudioClip> clip;
    float volume = 1.f;
    float pitch = 1.f;
    bool loop = false;
    // Plays `clip` each time the source is enabled, its first enable included.
    bool playOnAwake = true;

    void VisitFields(FieldVisitor& visitor) override;

    // Starts `clip` from its beginning, replacing what Play started before; one-shots keep sounding.
    void Play();
    // Adds an overlapping voice at volume × volumeScale that ends by itself.
    void PlayOneShot(const Ref<AudioClip>& oneShot, float volumeScale = 1.f);
    // Stops everything, one-shots included.
    void Stop();
    bool isPlaying() const;

    // These reach what is already playing at once. Writing the fields directly takes effect at the
    // next Play or PlayOneShot.
    void SetVolume(float value);
    void SetPitch(float value);
    void SetLoop(bool value);

    // The backend's id for this source, 0 while it has none.
    int sourceId() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    // The system that gave out the source, while that system is still running.
    AudioSystem* LiveSystem() const;
    bool EnsureSource();
    bool CanPlay(const char* what);
    void ApplySettings();

    AudioSystem* system_ = nullptr;
    std::weak_ptr<void> systemAlive_;
    int source_ = 0;
    // What the backend has, so Play only sends what changed.
    float appliedVolume_ = 1.f;
    float appliedPitch_ = 1.f;
    bool appliedLoop_ = false;
};

} // namespace Engine
