/*
 * Keeps a component's volume, pitch and loop fields in step with a backend source obtained from
 * the running AudioSystem. Play and PlayOneShot go through CanPlay, which obtains the source if
 * needed and sends changed settings, then pass the backend a handle from AudioSystem::Share. The
 * system can go before the component does, so the stored pointer is followed only after LiveSystem
 * or EnsureSource has confirmed it.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/files/FieldVisitor.h"

namespace Engine {

void AudioSource::VisitFields(FieldVisitor& v) {
    v.Field("clip", clip);
    v.Field("volume", volume);
    v.Field("pitch", pitch);
    v.Field("loop", loop);
    v.Field("playOnAwake", playOnAwake);
}

AudioSystem* AudioSource::LiveSystem() const {
    return source_ != 0 && !systemAlive_.expired() ? system_ : nullptr;
}

bool AudioSource::EnsureSource() {
    if (LiveSystem()) return true;
    // An id from a system that has gone means nothing to the next one. Clearing it first leaves
    // the component without a source if no system is running.
    source_ = 0;
    AudioSystem* system = AudioSystem::Current();
    if (!system) return false;
    system_ = system;
    systemAlive_ = system->AliveToken();
    source_ = system->CreateSource();
    AudioBackend& backend = system->Backend();
    // Read back rather than assumed, so a fresh backend's defaults never leave them out of step.
    appliedVolume_ = backend.Volume(source_);
    appliedPitch_ = backend.Pitch(source_);
    appliedLoop_ = backend.Looping(source_);
    ApplySettings();
    return true;
}

// Needs a live system_ and source_. The applied values record what was asked for, not what the
// backend made of it, so a finite value the backend adjusts is not sent again at each play.
void AudioSource::ApplySettings() {
    AudioBackend& backend = system_->Backend();
    if (volume != appliedVolume_) backend.SetVolume(source_, volume);
    if (pitch != appliedPitch_) backend.SetPitch(source_, pitch);
    if (loop != appliedLoop_) backend.SetLooping(source_, loop);
    appliedVolume_ = volume;
    appliedPitch_ = pitch;
    appliedLoop_ = loop;
}

bool AudioSource::CanPlay(const char* what) {
    if (!isActiveAndEnabled()) {
        Log::Warning(std::string("AudioSource: cannot ") + what + " on " + ToString() + ": it is disabled");
        return false;
    }
    if (!EnsureSource()) return false;
    ApplySettings();
    return true;
}

void AudioSource::Play() {
    if (!clip) {
        Log::Warning("AudioSource: " + ToString() + " has no clip to play");
        return;
    }
    if (!CanPlay("play")) return;
    system_->Backend().Play(source_, system_->Share(*clip, source_));
}

void AudioSource::PlayOneShot(const Ref<AudioClip>& oneShot, float volumeScale) {
    if (!oneShot) {
        Log::Warning("AudioSource: " + ToString() + " was given no clip for a one-shot");
        return;
    }
    if (!CanPlay("play a one-shot")) return;
    system_->Backend().PlayOneShot(source_, system_->Share(*oneShot, source_), volumeScale);
}

void AudioSource::Stop() {
    if (AudioSystem* system = LiveSystem()) system->Backend().Stop(source_);
}

bool AudioSource::isPlaying() const {
    AudioSystem* system = LiveSystem();
    return system && system->Backend().IsPlaying(source_);
}

void AudioSource::SetVolume(float value) {
    volume = value;
    if (LiveSystem()) ApplySettings();
}

void AudioSource::SetPitch(float value) {
    pitch = value;
    if (LiveSystem()) ApplySettings();
}

void AudioSource::SetLoop(bool value) {
    loop = value;
    if (LiveSystem()) ApplySettings();
}

int AudioSource::sourceId() const { return LiveSystem() ? source_ : 0; }

void AudioSource::OnEnable() {
    if (!EnsureSource()) return;
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
    // Only the system that made the id gets it back; if that system has gone, its sources went
    // with it.
    if (AudioSystem* system = LiveSystem()) system->DestroySource(source_);
    source_ = 0;
}

} // namespace Engine
