#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/core/RecordLog.h"

namespace Engine {

// A backend without a device, for tests and headless runs. It records each call and keeps the
// playing state from the clips' lengths against a clock of its own that only Advance moves, so a
// run's sound is as deterministic as the rest of it.
class NullAudioBackend final : public AudioBackend {
public:
    struct Record {
        enum class Kind {
            CreateSource,
            DestroySource,
            SetPitch,
            SetVolume,
            SetLooping,
            Play,
            PlayOneShot,
            Stop,
            SetListenerGain,
            SetPaused
        };
        Kind kind;
        int source;       // -1 for SetListenerGain and SetPaused
        std::string clip; // Play and PlayOneShot only
        // The source's pitch and volume after the call (for SetListenerGain, volume is the gain).
        float pitch;
        float volume;
        float volumeScale; // PlayOneShot's scale; 1 for the other kinds
        double time;       // the backend clock at the call
    };

    // The latest calls, oldest first: enough for any test to read back what it did, and bounded so
    // a long headless run neither grows nor allocates for it. Tests read and clear it.
    static constexpr size_t kRecordCapacity = 2048;
    RecordLog<Record> records{kRecordCapacity};

    const char* name() const override { return "null"; }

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
    float listenerGain() const override { return listenerGain_; }
    void SetPaused(bool paused) override;
    bool paused() const override { return paused_; }

    // Moves the clock; each voice advances by seconds × its source's pitch, unless paused.
    void Advance(double seconds);
    double Now() const { return now_; }
    int SourceCount() const { return static_cast<int>(sources_.size()); }
    // Voices held, finished or not, until Update recycles them.
    int HeldVoices() const;
    int Count(Record::Kind kind) const;
    int Count(Record::Kind kind, int source) const;

private:
    struct Voice {
        std::shared_ptr<const AudioClip> clip;
        double position = 0; // seconds into the clip
        bool main = false;
        // Set once a voice that does not loop passes its end; turning looping on later does not
        // bring it back, as on a device.
        bool done = false;
    };
    struct Source {
        float pitch = 1.f;
        float volume = 1.f;
        bool loop = false;
        std::vector<Voice> voices;
    };

    // Voices a source has room for from the start, so its first plays do not allocate.
    static constexpr size_t kVoicesPerSource = 8;

    Source& Get(int source);
    const Source& Get(int source) const;
    void Note(Record::Kind kind, int source, const Source* s, std::string_view clip = {},
              float volumeScale = 1.f);

    std::unordered_map<int, Source> sources_;
    int nextId_ = 1;
    float listenerGain_ = 1.f;
    bool paused_ = false;
    double now_ = 0;
};

} // namespace Engine
