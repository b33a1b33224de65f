/*
 * Links each AudioID to the table entry at the same index and plays or stops sounds through that
 * entry. Initialize has to run first, since it gives the entries their audio sources; before that,
 * playing logs an error and stopping does nothing.
 */
#include "game/presentation/AudioManager.h"

#include <stdexcept>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/files/FieldVisitor.h"
#include "engine/scene/GameObject.h"

namespace Orvo::Managers {

void AudioManager::VisitFields(Engine::FieldVisitor& v) {
    v.Field("scriptableAudio", scriptableAudio);
    v.Field("testAudioID", testAudioID);
}

void AudioManager::Initialize() {
    if (isInitlialize) return;
    if (!scriptableAudio)
        throw std::runtime_error("AudioManager on '" + gameObject().name() + "' has no scriptableAudio");
    auto& table = scriptableAudio->AudioData();
    // A longer table passes, but entries from index 5 on get neither a source nor an identifier
    // here.
    if (table.size() < static_cast<size_t>(kAudioIDCount))
        throw std::runtime_error("The audio table '" + scriptableAudio->path() + "' has " +
                                 std::to_string(table.size()) + " entries; every one of the " +
                                 std::to_string(kAudioIDCount) + " AudioID members needs one");
    // Set after both checks, so a call that threw can be repeated, while a repeat after success
    // adds no second set of sources.
    isInitlialize = true;
    for (int value = 0; value < kAudioIDCount; ++value) {
        Audio::AudioData& entry = table[static_cast<size_t>(value)];
        // Points into the table itself, so its entries must stay in place for as long as sounds
        // are played.
        soundDict[static_cast<AudioID>(value)] = &entry;
        auto* source = gameObject().AddComponent<Engine::AudioSource>();
        source->playOnAwake = false;
        entry.Initialize(source);
    }
}

Audio::AudioData* AudioManager::Sound(AudioID audioEnum) {
    auto it = soundDict.find(audioEnum);
    return it == soundDict.end() ? nullptr : it->second;
}

void AudioManager::PlayAudio(AudioID audioEnum) {
    if (auto* sound = Sound(audioEnum))
        sound->PlaySound();
    else
        Engine::Log::Error("AudioManager: sound " + std::to_string(static_cast<int>(audioEnum)) +
                           " played before Initialize");
}

void AudioManager::StopAudio(AudioID audioEnum) {
    if (auto* sound = Sound(audioEnum)) sound->StopSound();
}

void AudioManager::PlayTestAudio() { PlayAudio(testAudioID); }

} // namespace Orvo::Managers
