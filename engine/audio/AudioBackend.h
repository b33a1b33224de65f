#pragma once
#include <memory>

#include "engine/audio/AudioClip.h"

namespace Engine {

// The low-level sound output. The backend owns "sources" named by integer ids. A source has a
// pitch, a volume and a looping flag, and plays any number of voices at once: one main voice
// (Play, which restarts it) and overlapping one-shots (PlayOneShot). Pitch and volume changes
// apply at once to everything the source is playing. A voice's gain is the source volume times
// its one-shot scale, times the listener gain.
//
// Ids are never reused, so a destroyed id stays invalid; any call with an id that is not a live
// source, or with a null clip, throws std::invalid_argument. Main thread only.
class AudioBackend {
public:
    static constexpr float kMinPitch = 0.01f;
    static constexpr float kMaxPitch = 8.f;

    virtual ~AudioBackend() = default;

    // "openal" or "null".
    virtual const char* name() const = 0;

    virtual int CreateSource() = 0;
    // Stops what the source plays and frees it.
    virtual void DestroySource(int source) = 0;

    // Clamped to [kMinPitch, kMaxPitch]; a non-finite value is taken as 1. Pitch scales both the
    // frequency and the playback speed, so a clip at pitch 2 ends in half its length.
    virtual void SetPitch(int source, float pitch) = 0;
    virtual float Pitch(int source) const = 0;
    // Negative and non-finite values are taken as 0. Values above 1 are kept, but OpenAL caps each
    // voice's gain at 1.
    virtual void SetVolume(int source, float volume) = 0;
    virtual float Volume(int source) const = 0;
    // Applies to the main voice (including one already playing); one-shots never loop.
    virtual void SetLooping(int source, bool loop) = 0;
    virtual bool Looping(int source) const = 0;

    // Starts the clip from its beginning as the source's main voice, replacing the previous main
    // voice; one-shots on the source keep sounding.
    virtual void Play(int source, std::shared_ptr<const AudioClip> clip) = 0;
    // Adds an overlapping voice at volume × volumeScale; it ends by itself.
    virtual void PlayOneShot(int source, std::shared_ptr<const AudioClip> clip, float volumeScale = 1.f) = 0;
    // Stops every voice of the source, main and one-shots.
    virtual void Stop(int source) = 0;
    // Whether any voice of the source still sounds.
    virtual bool IsPlaying(int source) const = 0;
    // How many voices of the source still sound.
    virtual int PlayingVoices(int source) const = 0;

    // Once a frame: recycles the voices that have finished.
    virtual void Update() = 0;

    // Master gain over every source; clamped like a volume.
    virtual void SetListenerGain(float gain) = 0;
    virtual float listenerGain() const = 0;

    // Holds every voice where it is, or lets them all go on from there, as a paused game holds its
    // picture. A voice started while paused waits at its first sample; nothing finishes while
    // paused, so held voices still count as playing.
    virtual void SetPaused(bool paused) = 0;
    virtual bool paused() const = 0;

protected:
    static float SanitizePitch(float pitch);
    static float SanitizeVolume(float volume);
    [[noreturn]] static void UnknownSource(int source);
    [[noreturn]] static void NullClip(int source);
};

} // namespace Engine
