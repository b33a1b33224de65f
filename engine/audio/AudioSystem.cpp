/*
 * Keeps the backend's sources and the clips they play in step, so that no voice outlives its
 * sample data. Clips are recorded by instance id when they load or are first shared, and each
 * record gathers the ids of the sources that asked for it. Once a frame, Render stops the sources
 * of clips that have gone, and only then lets the backend move on.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <stdexcept>

#include "engine/audio/Audio.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/audio/OggVorbisFile.h"
#include "engine/audio/WavFile.h"
#include "engine/core/Context.h"
#include "engine/core/FileError.h"
#include "engine/core/Log.h"
#include "engine/files/AssetDatabase.h"
#include "engine/files/BinaryFile.h"

namespace Engine {
namespace {

// Without a current context the run counts as headless, so it gets the null backend.
std::unique_ptr<AudioBackend> BackendForRuntime() {
    const Context* context = Context::TryCurrent();
    bool headless = !context || context->headless();
    return Audio::CreateBackend(headless, [](std::string warning) { Log::Warning(warning); });
}
} // namespace

AudioSystem::AudioSystem() : AudioSystem(BackendForRuntime()) {}

AudioSystem::AudioSystem(std::unique_ptr<AudioBackend> backend) : backend_(std::move(backend)) {
    if (!backend_) throw std::invalid_argument("AudioSystem needs a backend");
    // Stays null for a real device, whose playback needs no clock from Render.
    null_ = dynamic_cast<NullAudioBackend*>(backend_.get());
}

AudioSystem::~AudioSystem() = default;

AudioSystem* AudioSystem::Current() {
    Context* context = Context::TryCurrent();
    return context ? context->Get<AudioSystem>() : nullptr;
}

void RegisterAudioAssetLoaders(AssetDatabase& assets) {
    assets.RegisterLoader(typeid(AudioClip),
                          [](const std::string& path, const std::string& fullPath) -> std::unique_ptr<Asset> {
                              try {
                                  // The browser's package carries its sounds as Ogg Vorbis.
                                  const std::vector<uint8_t> bytes =
                                      BinaryFile::Read(fullPath, path, "a sound");
                                  auto clip = std::make_unique<AudioClip>(
                                      fullPath.ends_with(".ogg") ? OggVorbisFile::Parse(bytes, path)
                                                                 : WavFile::Parse(bytes, path));
                                  // Its sharing is set up with the scene that brings it in,
                                  // not in the frame that first plays it.
                                  if (AudioSystem* system = AudioSystem::Current()) system->Track(*clip);
                                  return clip;
                              } catch (const FileError&) {
                                  // A FileError goes on unchanged; other runtime errors from
                                  // parsing are wrapped below so that they name the asset's path.
                                  throw;
                              } catch (const std::runtime_error& e) {
                                  throw FileError(path, "", "", e.what());
                              }
                          });
}

void AudioSystem::Render() {
    // Must come first: Advance and Update may read the clips of held voices.
    ReleaseDestroyedClips();
    if (null_) null_->Advance(Time::unscaledDeltaTime());
    backend_->Update();
}

int AudioSystem::CreateSource() {
    int id = backend_->CreateSource();
    sources_.insert(id);
    return id;
}

void AudioSystem::DestroySource(int source) {
    // An id that is unknown or already destroyed is ignored here, since the backend throws on one.
    if (!sources_.erase(source)) return;
    backend_->DestroySource(source);
    for (auto& [id, shared] : clips_)
        std::erase(shared.sources, source);
}

AudioSystem::SharedClip& AudioSystem::TrackShared(AudioClip& clip) {
    SharedClip& shared = clips_[clip.instanceId()];
    // An empty handle marks a record that the lookup has just created; later calls return the same
    // handle.
    if (!shared.handle) {
        shared.clip = Ref<AudioClip>(&clip);
        // The deleter does nothing because the clip is owned elsewhere, so holding this handle
        // does not keep the clip alive.
        shared.handle = std::shared_ptr<const AudioClip>(&clip, [](const AudioClip*) {});
        shared.sources.reserve(kSourcesPerClip);
    }
    return shared;
}

void AudioSystem::Track(AudioClip& clip) { TrackShared(clip); }

std::shared_ptr<const AudioClip> AudioSystem::Share(AudioClip& clip, int source) {
    SharedClip& shared = TrackShared(clip);
    // A source that plays the clip repeatedly is listed once, so the list is bounded by the number
    // of sources.
    if (std::find(shared.sources.begin(), shared.sources.end(), source) == shared.sources.end())
        shared.sources.push_back(source);
    return shared.handle;
}

void AudioSystem::ReleaseDestroyedClips() {
    for (auto it = clips_.begin(); it != clips_.end();) {
        // The Ref tests false once its clip is destroyed, while the raw handle beside it cannot
        // tell.
        if (it->second.clip) {
            ++it;
            continue;
        }
        for (int source : it->second.sources)
            if (sources_.count(source)) backend_->Stop(source);
        it = clips_.erase(it);
    }
}

} // namespace Engine
