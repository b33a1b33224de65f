#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Ref.h"
#include "engine/core/System.h"

namespace Engine {

class NullAudioBackend;

// Sound for the running engine: owns the backend, lets AudioSource components reach it, and keeps
// it going once a frame. Registers the loader for AudioClip assets (".wav", and ".ogg" as the browser carries
// them).
class AudioSystem final : public System {
public:
    // Headless runtimes get the null backend; windowed ones OpenAL on the default device, or the
    // null backend with a warning when no device can be opened.
    AudioSystem();
    explicit AudioSystem(std::unique_ptr<AudioBackend> backend);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // The most recently made audio system still alive; null when there is none, in which case
    // audio sources stay silent.
    static AudioSystem* Current();

    const char* name() const override { return "Audio"; }
    // The null backend's clock follows real frame time (sound does not slow with the time scale),
    // then finished voices are recycled.
    void Render() override;

    AudioBackend& Backend() { return *backend_; }

    int CreateSource();
    void DestroySource(int source);
    // The clip as the backend takes it. Clips are owned elsewhere (the asset database keeps them for
    // the run), so this is a non-owning handle, kept per clip so the backend's per-clip caches stay
    // warm. Should a clip be destroyed while it sounds, the sources that played it are stopped at
    // the next frame, before the backend could touch it again.
    std::shared_ptr<const AudioClip> Share(AudioClip& clip, int source);
    // Makes the clip's handle ahead of its first play. Loaded clips are tracked as they load, so a
    // running game does not allocate for the first play of a sound.
    void Track(AudioClip& clip);

    // Expires when this system goes, so a source can tell its id is no longer good.
    std::weak_ptr<void> AliveToken() const { return alive_; }

private:
    struct SharedClip {
        Ref<AudioClip> clip;
        std::shared_ptr<const AudioClip> handle;
        std::vector<int> sources;
    };

    // Sources a clip's record has room for from the start: a sound is seldom played from more.
    static constexpr size_t kSourcesPerClip = 4;

    SharedClip& TrackShared(AudioClip& clip);

    void ReleaseDestroyedClips();

    std::unique_ptr<AudioBackend> backend_;
    NullAudioBackend* null_ = nullptr;
    std::unordered_set<int> sources_;
    std::unordered_map<uint64_t, SharedClip> clips_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Teaches the asset database to load sound clips from WAV files; every runtime has it, so scenes
// that name sounds load with or without a sound device.
class AssetDatabase;
void RegisterAudioAssetLoaders(AssetDatabase& assets);

} // namespace Engine
