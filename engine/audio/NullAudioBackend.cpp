/*
 * Simulates playback with plain bookkeeping: a source holds its settings and a list of voices, and
 * a voice is a clip with a position in seconds. Play and PlayOneShot add voices, Advance moves
 * them and marks the finished ones, and Update removes those. The calls that change state also go
 * through Note, which writes them to the record log with the clock's current time.
 */
#include "engine/audio/NullAudioBackend.h"

#include <algorithm>
#include <cmath>

namespace Engine {

NullAudioBackend::Source& NullAudioBackend::Get(int source) {
    auto it = sources_.find(source);
    // The line after this one relies on UnknownSource not returning, since the iterator is then
    // the end of the map.
    if (it == sources_.end()) UnknownSource(source);
    return it->second;
}

const NullAudioBackend::Source& NullAudioBackend::Get(int source) const {
    auto it = sources_.find(source);
    if (it == sources_.end()) UnknownSource(source);
    return it->second;
}

void NullAudioBackend::Note(Record::Kind kind, int source, const Source* s, std::string_view clip,
                            float volumeScale) {
    // Filled in place: the slot's clip string keeps its buffer from the record it held before.
    Record& r = records.Next();
    r.kind = kind;
    r.source = source;
    r.clip.assign(clip);
    r.pitch = s ? s->pitch : 1.f;
    r.volume = s ? s->volume : listenerGain_;
    r.volumeScale = volumeScale;
    r.time = now_;
}

int NullAudioBackend::CreateSource() {
    int id = nextId_++;
    Source& s = sources_[id];
    s.voices.reserve(kVoicesPerSource);
    Note(Record::Kind::CreateSource, id, &s);
    return id;
}

void NullAudioBackend::DestroySource(int source) {
    // Noted before the erase, because the record copies pitch and volume from the source.
    Note(Record::Kind::DestroySource, source, &Get(source));
    sources_.erase(source);
}

void NullAudioBackend::SetPitch(int source, float pitch) {
    Source& s = Get(source);
    s.pitch = SanitizePitch(pitch);
    Note(Record::Kind::SetPitch, source, &s);
}

float NullAudioBackend::Pitch(int source) const { return Get(source).pitch; }

void NullAudioBackend::SetVolume(int source, float volume) {
    Source& s = Get(source);
    s.volume = SanitizeVolume(volume);
    Note(Record::Kind::SetVolume, source, &s);
}

float NullAudioBackend::Volume(int source) const { return Get(source).volume; }

void NullAudioBackend::SetLooping(int source, bool loop) {
    Source& s = Get(source);
    s.loop = loop;
    Note(Record::Kind::SetLooping, source, &s);
}

bool NullAudioBackend::Looping(int source) const { return Get(source).loop; }

void NullAudioBackend::Play(int source, std::shared_ptr<const AudioClip> clip) {
    Source& s = Get(source);
    if (!clip) NullClip(source);
    // Only the main voice is replaced; one-shots on the same source carry on.
    std::erase_if(s.voices, [](const Voice& v) { return v.main; });
    // Refers to the clip object itself, so its name and frame count can still be read after the
    // pointer has moved into the voice.
    const AudioClip& played = *clip;
    // A clip without frames is done from the start: it never counts as playing, and Advance never
    // divides by its zero length.
    s.voices.push_back({std::move(clip), 0, true, played.frameCount() == 0});
    Note(Record::Kind::Play, source, &s, played.name());
}

void NullAudioBackend::PlayOneShot(int source, std::shared_ptr<const AudioClip> clip, float volumeScale) {
    Source& s = Get(source);
    if (!clip) NullClip(source);
    const AudioClip& played = *clip;
    s.voices.push_back({std::move(clip), 0, false, played.frameCount() == 0});
    Note(Record::Kind::PlayOneShot, source, &s, played.name(), SanitizeVolume(volumeScale));
}

void NullAudioBackend::Stop(int source) {
    Source& s = Get(source);
    s.voices.clear();
    Note(Record::Kind::Stop, source, &s);
}

bool NullAudioBackend::IsPlaying(int source) const { return PlayingVoices(source) > 0; }

int NullAudioBackend::PlayingVoices(int source) const {
    const Source& s = Get(source);
    return static_cast<int>(
        std::count_if(s.voices.begin(), s.voices.end(), [](const Voice& v) { return !v.done; }));
}

void NullAudioBackend::Update() {
    for (auto& [id, s] : sources_)
        std::erase_if(s.voices, [](const Voice& v) { return v.done; });
}

void NullAudioBackend::SetListenerGain(float gain) {
    listenerGain_ = SanitizeVolume(gain);
    Note(Record::Kind::SetListenerGain, -1, nullptr);
}

void NullAudioBackend::SetPaused(bool paused) {
    paused_ = paused;
    Note(Record::Kind::SetPaused, -1, nullptr);
}

void NullAudioBackend::Advance(double seconds) {
    // Written as a negation so that NaN is turned away along with zero and negative steps.
    if (!(seconds > 0)) return;
    // The clock runs on during a pause, so records keep their times while the voices stand still.
    now_ += seconds;
    if (paused_) return;
    for (auto& [id, s] : sources_)
        for (Voice& v : s.voices) {
            if (v.done) continue;
            // At pitch 2, a step of 0.5 s moves a voice 1 s. In a 0.8 s clip, a looping main voice
            // starting at 0 wraps to 0.2, while a one-shot is done, whatever the source's loop
            // setting.
            v.position += seconds * s.pitch;
            double length = v.clip->length();
            if (v.main && s.loop)
                v.position = std::fmod(v.position, length);
            else if (v.position >= length)
                v.done = true;
        }
}

int NullAudioBackend::HeldVoices() const {
    int n = 0;
    for (auto& [id, s] : sources_)
        n += static_cast<int>(s.voices.size());
    return n;
}

// Counts only what the bounded log still holds, so calls pushed out by newer ones or cleared are
// not included.
int NullAudioBackend::Count(Record::Kind kind) const {
    return static_cast<int>(
        std::count_if(records.begin(), records.end(), [&](const Record& r) { return r.kind == kind; }));
}

int NullAudioBackend::Count(Record::Kind kind, int source) const {
    return static_cast<int>(std::count_if(records.begin(), records.end(), [&](const Record& r) {
        return r.kind == kind && r.source == source;
    }));
}

} // namespace Engine
