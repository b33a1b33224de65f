#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/audio/AudioBackend.h"

namespace Engine {

// Sound through OpenAL Soft. Each clip is uploaded once into an AL buffer (kept while the clip is
// alive); voices come from a pool of AL sources, at most kMaxVoices, and when all are busy the
// oldest voice gives way. Sources are non-positional: every voice plays at the listener, unpanned
// and unattenuated. OpenAL caps each voice's gain at 1 before the listener gain.
class OpenALBackend final : public AudioBackend {
public:
    using Warn = std::function<void(std::string)>;
    static constexpr int kMaxVoices = 64;

    // Opens the named device (empty: the default one) and a context on it. On failure returns
    // null and says why in `error`. `warn` hears later trouble (a clip that cannot be uploaded, a
    // device that goes away); it may be empty.
    static std::unique_ptr<OpenALBackend> Open(const std::string& deviceName, std::string& error,
                                               Warn warn = {});
    ~OpenALBackend() override;
    OpenALBackend(const OpenALBackend&) = delete;
    OpenALBackend& operator=(const OpenALBackend&) = delete;

    const char* name() const override { return "openal"; }
    // The device's own name, as OpenAL reports it.
    std::string deviceName() const;

    int CreateSource() override;
    void DestroySource(int source) override;
    void SetPitch(int source, float pitch) override;
    float Pitch(int source) const override;
    void SetVolume(int source, float volume) override;
    float Volume(int source) const override;
    void SetLooping(int source, bool loop) override;
    bool Looping(int source) const override;
    void Play(int source, std::shared_ptr<const AudioClip> clip) override;
    void PlayOneShot(int source, std::shared_ptr<const AudioClip> clip, float volumeScale = 1.f) override;
    void Stop(int source) override;
    bool IsPlaying(int source) const override;
    int PlayingVoices(int source) const override;
    void Update() override;
    void SetListenerGain(float gain) override;
    float listenerGain() const override;
    void SetPaused(bool paused) override;
    bool paused() const override;

    // AL buffers held for clips, and AL sources made so far (busy or free); for tests.
    int CachedBuffers() const;
    int AllocatedVoices() const;

private:
    struct Impl;
    explicit OpenALBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace Engine
