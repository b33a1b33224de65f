/*
 * Plays clips through OpenAL by lending a limited pool of AL sources to the engine's own sources.
 * An engine source is only settings and a list of voices; Start gives each new voice an AL source
 * from the pool and a buffer from a per-clip cache, and Release returns the AL source. Update has
 * to run regularly, as it recycles finished voices, deletes the buffers of clips that have gone
 * and watches for a lost device. AL calls act on the current context, so the public methods that
 * touch voices call Use first.
 */
#include "engine/audio/OpenALBackend.h"

#include <AL/al.h>
#include <AL/alc.h>
#ifndef __EMSCRIPTEN__
#include <AL/alext.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <unordered_map>
#include <vector>

namespace Engine {
namespace {

#ifdef __EMSCRIPTEN__
// The browser's OpenAL has float buffers but ships no extension header, and spells the extension in
// lower case (its look-up is case-sensitive). It has no disconnect extension, so ALC_CONNECTED is
// never asked there.
constexpr const char* kFloatExtension = "AL_EXT_float32";
constexpr ALenum AL_FORMAT_MONO_FLOAT32 = 0x10010;
constexpr ALenum AL_FORMAT_STEREO_FLOAT32 = 0x10011;
#else
constexpr const char* kFloatExtension = "AL_EXT_FLOAT32";
#endif

// alGetString gives null for a code it does not know; the number is then shown in hex, so 4660
// becomes "AL error 0x1234".
std::string AlErrorText(ALenum error) {
    const ALchar* text = alGetString(error);
    if (text) return text;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "AL error 0x%x", static_cast<unsigned>(error));
    return buffer;
}

} // namespace

// Once created, an AL source is either in freeVoices or held by one voice, and allocatedVoices
// counts both. Dropping a voice without Release would lose its AL source from the pool for good.
struct OpenALBackend::Impl {
    struct Voice {
        ALuint al = 0;
        // Keeps the handle alive while the voice exists, so PruneBuffers cannot delete a buffer
        // that is still attached.
        std::shared_ptr<const AudioClip> clip;
        float volumeScale = 1.f;
        bool main = false;
        uint64_t order = 0; // start order; the lowest gives way when the pool is full
    };
    struct Source {
        float pitch = 1.f;
        float volume = 1.f;
        bool loop = false;
        std::vector<Voice> voices;
    };
    struct Buffer {
        // Weak, so that the cache does not keep a clip's handle alive, and so that a new clip at
        // an old address can be told from the one that was uploaded.
        std::weak_ptr<const AudioClip> clip;
        ALuint al = 0;
    };

    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    Warn warn;
    bool float32 = false;
    bool canSeeDisconnect = false;
    bool disconnectReported = false;
    std::unordered_map<int, Source> sources;
    std::unordered_map<const AudioClip*, Buffer> buffers;
    // Clips that could not be uploaded, each warned about once while it lives.
    std::unordered_map<const AudioClip*, std::weak_ptr<const AudioClip>> failedClips;
    std::vector<ALuint> freeVoices;
    int allocatedVoices = 0;
    int nextId = 1;
    uint64_t nextOrder = 0;
    float listenerGain = 1.f;
    bool paused = false;

    void Warning(const std::string& text) const {
        if (warn) warn(text);
    }

    // Another backend in the process may have made its own context current.
    void Use() const {
        if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
    }

    Source& Get(int id) {
        auto it = sources.find(id);
        if (it == sources.end()) UnknownSource(id);
        return it->second;
    }
    const Source& Get(int id) const {
        auto it = sources.find(id);
        if (it == sources.end()) UnknownSource(id);
        return it->second;
    }

    // A paused voice, and one started during a pause and waiting at its first sample (initial),
    // are still to be heard.
    static bool Sounding(const Voice& v) {
        // Starts as stopped, so a voice whose state cannot be read counts as finished.
        ALint state = AL_STOPPED;
        alGetSourcei(v.al, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING || state == AL_PAUSED || state == AL_INITIAL;
    }

    // The AL source is stopped before its buffer is detached, since AL refuses to change the
    // buffer of a playing source; detaching in turn allows the buffer to be deleted. The voice is
    // left without an AL source, so the caller must remove it from its list.
    void Release(Voice& v) {
        alSourceStop(v.al);
        alSourcei(v.al, AL_BUFFER, 0);
        freeVoices.push_back(v.al);
        v.al = 0;
        v.clip.reset();
    }

    void ReleaseFinished() {
        for (auto& [id, s] : sources)
            std::erase_if(s.voices, [&](Voice& v) {
                if (Sounding(v)) return false;
                Release(v);
                return true;
            });
    }

    void ApplyGain(const Source& s, const Voice& v) const {
        // A one-shot with scale 0.5 on a source at volume 0.8 gets gain 0.4; a main voice gets
        // 0.8. The listener's gain is applied by AL on top.
        alSourcef(v.al, AL_GAIN, s.volume * (v.main ? 1.f : v.volumeScale));
    }

    // Tries the cheapest way first: a free AL source, then a new one while under kMaxVoices, then
    // those of finished voices, and last the oldest voice still sounding. Returns 0 when all of
    // these fail.
    ALuint AcquireVoice() {
        if (freeVoices.empty() && allocatedVoices < kMaxVoices) {
            // Clears any earlier error, so the check below speaks only for alGenSources.
            alGetError();
            ALuint al = 0;
            alGenSources(1, &al);
            if (alGetError() == AL_NO_ERROR) {
                ++allocatedVoices;
                freeVoices.push_back(al);
            }
        }
        if (freeVoices.empty()) ReleaseFinished();
        if (freeVoices.empty()) StealOldest();
        if (freeVoices.empty()) return 0;
        ALuint al = freeVoices.back();
        freeVoices.pop_back();
        return al;
    }

    // Picks the voice with the lowest start order across all sources, main and looping voices
    // included. It may erase from the voice list of the very source being started, so no iterator
    // or reference into a voice list may be held across AcquireVoice.
    void StealOldest() {
        Source* owner = nullptr;
        size_t index = 0;
        uint64_t oldest = std::numeric_limits<uint64_t>::max();
        for (auto& [id, s] : sources)
            for (size_t i = 0; i < s.voices.size(); ++i)
                if (s.voices[i].order < oldest) {
                    oldest = s.voices[i].order;
                    owner = &s;
                    index = i;
                }
        if (!owner) return;
        Release(owner->voices[index]);
        owner->voices.erase(owner->voices.begin() + static_cast<std::ptrdiff_t>(index));
    }

    // Returns the clip's cached AL buffer, uploading it on first use, or 0 through Fail. Only
    // successful uploads are cached, so a clip that failed is tried again at its next play.
    ALuint BufferFor(const std::shared_ptr<const AudioClip>& clip) {
        auto it = buffers.find(clip.get());
        if (it != buffers.end()) {
            // An expired entry belonged to a dead clip that happened to live at the same address;
            // no voice can still use its buffer, since voices keep their clip alive.
            if (!it->second.clip.expired()) return it->second.al;
            alDeleteBuffers(1, &it->second.al);
            buffers.erase(it);
        }
        ALenum format = 0;
        const void* data = nullptr;
        size_t bytes = 0;
        // Declared out here because data may point into it until alBufferData has copied the
        // samples.
        std::vector<int16_t> converted;
        bool stereo = clip->channels == 2;
        if (clip->channels != 1 && !stereo)
            return Fail(clip, "it has " + std::to_string(clip->channels) + " channels");
        if (clip->format == AudioClip::SampleFormat::Int16) {
            format = stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
            data = clip->samples16.data();
            bytes = clip->samples16.size() * sizeof(int16_t);
        } else if (float32) {
            format = stereo ? AL_FORMAT_STEREO_FLOAT32 : AL_FORMAT_MONO_FLOAT32;
            data = clip->samplesFloat.data();
            bytes = clip->samplesFloat.size() * sizeof(float);
        } else {
            converted.reserve(clip->samplesFloat.size());
            // Scales to 16 bits: 0.5 becomes 16384 and -1 becomes -32768. 1 would give 32768, one
            // more than int16_t holds, so it is clamped to 32767.
            for (float f : clip->samplesFloat)
                converted.push_back(static_cast<int16_t>(std::clamp(f * 32768.f, -32768.f, 32767.f)));
            format = stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
            data = converted.data();
            bytes = converted.size() * sizeof(int16_t);
        }
        if (bytes == 0) return Fail(clip, "it holds no samples");
        // alBufferData takes its size as ALsizei, which a larger count would not fit.
        if (bytes > static_cast<size_t>(std::numeric_limits<ALsizei>::max()))
            return Fail(clip, "it is too long");
        alGetError();
        ALuint al = 0;
        alGenBuffers(1, &al);
        if (ALenum e = alGetError(); e != AL_NO_ERROR) return Fail(clip, AlErrorText(e));
        alBufferData(al, format, data, static_cast<ALsizei>(bytes), clip->sampleRate);
        if (ALenum e = alGetError(); e != AL_NO_ERROR) {
            // The buffer name exists even though the upload failed, and it is not in the cache
            // yet, so nothing else would delete it.
            alDeleteBuffers(1, &al);
            return Fail(clip, AlErrorText(e));
        }
        buffers[clip.get()] = {clip, al};
        return al;
    }

    // Returns 0 so that BufferFor can report and leave in one statement. An expired entry belonged
    // to another clip at the same address, so the present clip takes it over and gets a warning of
    // its own.
    ALuint Fail(const std::shared_ptr<const AudioClip>& clip, const std::string& why) {
        auto [it, fresh] = failedClips.try_emplace(clip.get(), clip);
        if (!fresh && it->second.expired()) {
            it->second = clip;
            fresh = true;
        }
        if (fresh) Warning("audio: clip '" + clip->name() + "' cannot be played: " + why);
        return 0;
    }

    void Start(Source& owner, std::shared_ptr<const AudioClip> clip, bool main, float volumeScale) {
        // The buffer comes before the voice, so a clip that cannot be played never cuts off a
        // sounding voice.
        ALuint buffer = BufferFor(clip);
        if (!buffer) return;
        ALuint al = AcquireVoice();
        if (!al) return;
        Voice v{al, std::move(clip), volumeScale, main, nextOrder++};
        alSourcei(al, AL_BUFFER, static_cast<ALint>(buffer));
        // Placed at the listener with no rolloff, the voice is not weakened by distance. A pooled
        // AL source keeps the properties of its last use, so each one that matters here is set
        // again.
        alSourcei(al, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(al, AL_POSITION, 0.f, 0.f, 0.f);
        alSourcef(al, AL_ROLLOFF_FACTOR, 0.f);
        alSourcef(al, AL_PITCH, owner.pitch);
        alSourcei(al, AL_LOOPING, main && owner.loop ? AL_TRUE : AL_FALSE);
        ApplyGain(owner, v);
        // Rewinding leaves the AL source in the initial state, which Sounding counts as still to
        // be heard and SetPaused starts on resume.
        if (paused)
            alSourceRewind(al);
        else
            alSourcePlay(al);
        owner.voices.push_back(std::move(v));
    }

    // Compares handles by expiry alone. Update calls it after ReleaseFinished, so a voice that has
    // just ended no longer holds its clip's handle and the buffer can go in the same frame.
    void PruneBuffers() {
        for (auto it = buffers.begin(); it != buffers.end();) {
            if (it->second.clip.expired()) {
                alDeleteBuffers(1, &it->second.al);
                it = buffers.erase(it);
            } else {
                ++it;
            }
        }
        std::erase_if(failedClips, [](const auto& entry) { return entry.second.expired(); });
    }
};

std::unique_ptr<OpenALBackend> OpenALBackend::Open(const std::string& deviceName, std::string& error,
                                                   Warn warn) {
    std::string what = deviceName.empty() ? "the default audio device" : "audio device '" + deviceName + "'";
    ALCdevice* device = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
    if (!device) {
        error = "cannot open " + what;
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    // On failure, whatever was opened is closed in reverse order; the caller gets null and the
    // reason in error.
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        error = "cannot create an OpenAL context on " + what;
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->device = device;
    impl->context = context;
    impl->warn = std::move(warn);
    impl->float32 = alIsExtensionPresent(kFloatExtension) == AL_TRUE;
    impl->canSeeDisconnect = alcIsExtensionPresent(device, "ALC_EXT_disconnect") == ALC_TRUE;
    alListenerf(AL_GAIN, 1.f);
    return std::unique_ptr<OpenALBackend>(new OpenALBackend(std::move(impl)));
}

OpenALBackend::OpenALBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// The order matters: voices give back their AL sources, which are deleted before the buffers, as
// AL will not delete a buffer still attached to a source. The context must not be current when it
// is destroyed, and the device closes only after its context has gone.
OpenALBackend::~OpenALBackend() {
    Impl& m = *impl_;
    m.Use();
    for (auto& [id, s] : m.sources)
        for (auto& v : s.voices)
            m.Release(v);
    m.sources.clear();
    if (!m.freeVoices.empty())
        alDeleteSources(static_cast<ALsizei>(m.freeVoices.size()), m.freeVoices.data());
    for (auto& [clip, b] : m.buffers)
        alDeleteBuffers(1, &b.al);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(m.context);
    alcCloseDevice(m.device);
}

std::string OpenALBackend::deviceName() const {
    const ALCchar* name = alcGetString(impl_->device, ALC_DEVICE_SPECIFIER);
    return name ? name : "";
}

// Takes no AL source yet; voices get theirs when something plays, so idle sources cost nothing
// from the pool.
int OpenALBackend::CreateSource() {
    int id = impl_->nextId++;
    impl_->sources[id];
    return id;
}

void OpenALBackend::DestroySource(int source) {
    // Returns the voices' AL sources to the pool, which erasing the entry alone would not do.
    Stop(source);
    impl_->sources.erase(source);
}

void OpenALBackend::SetPitch(int source, float pitch) {
    impl_->Use();
    auto& s = impl_->Get(source);
    s.pitch = SanitizePitch(pitch);
    // One-shots already sounding change pitch too, not just the main voice.
    for (auto& v : s.voices)
        alSourcef(v.al, AL_PITCH, s.pitch);
}

float OpenALBackend::Pitch(int source) const { return impl_->Get(source).pitch; }

void OpenALBackend::SetVolume(int source, float volume) {
    impl_->Use();
    auto& s = impl_->Get(source);
    s.volume = SanitizeVolume(volume);
    for (auto& v : s.voices)
        impl_->ApplyGain(s, v);
}

float OpenALBackend::Volume(int source) const { return impl_->Get(source).volume; }

void OpenALBackend::SetLooping(int source, bool loop) {
    impl_->Use();
    auto& s = impl_->Get(source);
    s.loop = loop;
    // One-shots are left out: looping would keep them from ending by themselves.
    for (auto& v : s.voices)
        if (v.main) alSourcei(v.al, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

bool OpenALBackend::Looping(int source) const { return impl_->Get(source).loop; }

void OpenALBackend::Play(int source, std::shared_ptr<const AudioClip> clip) {
    impl_->Use();
    auto& s = impl_->Get(source);
    if (!clip) NullClip(source);
    // Releasing the old main voice before Start puts its AL source in the pool, ready for the new
    // one.
    std::erase_if(s.voices, [&](Impl::Voice& v) {
        if (!v.main) return false;
        impl_->Release(v);
        return true;
    });
    impl_->Start(s, std::move(clip), true, 1.f);
}

void OpenALBackend::PlayOneShot(int source, std::shared_ptr<const AudioClip> clip, float volumeScale) {
    impl_->Use();
    auto& s = impl_->Get(source);
    if (!clip) NullClip(source);
    impl_->Start(s, std::move(clip), false, SanitizeVolume(volumeScale));
}

void OpenALBackend::Stop(int source) {
    impl_->Use();
    auto& s = impl_->Get(source);
    for (auto& v : s.voices)
        impl_->Release(v);
    s.voices.clear();
}

bool OpenALBackend::IsPlaying(int source) const { return PlayingVoices(source) > 0; }

int OpenALBackend::PlayingVoices(int source) const {
    impl_->Use();
    const auto& s = impl_->Get(source);
    return static_cast<int>(std::count_if(s.voices.begin(), s.voices.end(), Impl::Sounding));
}

void OpenALBackend::Update() {
    Impl& m = *impl_;
    m.Use();
    m.ReleaseFinished();
    m.PruneBuffers();
#ifndef __EMSCRIPTEN__
    if (m.canSeeDisconnect && !m.disconnectReported) {
        ALCint connected = ALC_TRUE;
        alcGetIntegerv(m.device, ALC_CONNECTED, 1, &connected);
        if (connected == ALC_FALSE) {
            // Never reset, so a lost device is reported once and not on every update.
            m.disconnectReported = true;
            m.Warning("audio: the audio device was disconnected; sound is off");
        }
    }
#endif
}

void OpenALBackend::SetListenerGain(float gain) {
    impl_->Use();
    impl_->listenerGain = SanitizeVolume(gain);
    alListenerf(AL_GAIN, impl_->listenerGain);
}

float OpenALBackend::listenerGain() const { return impl_->listenerGain; }

void OpenALBackend::SetPaused(bool paused) {
    Impl& m = *impl_;
    if (paused == m.paused) return;
    m.Use();
    m.paused = paused;
    for (auto& [id, s] : m.sources)
        for (auto& v : s.voices) {
            ALint state = AL_STOPPED;
            alGetSourcei(v.al, AL_SOURCE_STATE, &state);
            // Only voices the pause holds back are started again. A stopped voice awaiting
            // ReleaseFinished is skipped, since alSourcePlay would replay it from its beginning.
            if (paused && state == AL_PLAYING)
                alSourcePause(v.al);
            else if (!paused && (state == AL_PAUSED || state == AL_INITIAL))
                alSourcePlay(v.al);
        }
}

bool OpenALBackend::paused() const { return impl_->paused; }

// Includes buffers of clips that have gone until the next Update prunes them.
int OpenALBackend::CachedBuffers() const { return static_cast<int>(impl_->buffers.size()); }
// Counts AL sources in use and free alike; it does not fall, as they are kept until the backend is
// destroyed.
int OpenALBackend::AllocatedVoices() const { return impl_->allocatedVoices; }

} // namespace Engine
