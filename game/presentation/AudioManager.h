#pragma once
#include <map>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "game/presentation/AudioID.h"
#include "game/presentation/ScriptableAudio.h"

namespace Orvo::Managers {

// Plays the game's short sounds by identifier. Each sound gets a source of its own on this
// object, so one sound's rising pitch never bends another's.
class AudioManager : public Engine::Component {
public:
    Engine::Ref<Audio::ScriptableAudio> scriptableAudio;
    AudioID testAudioID = AudioID::Fly;

    // Throws when the table lacks an entry for some AudioID: a gap would only show up as a crash
    // the first time that sound plays.
    void Initialize();
    void PlayAudio(AudioID audioEnum);
    void StopAudio(AudioID audioEnum);
    // An editor aid.
    void PlayTestAudio();

    // Null before Initialize.
    Audio::AudioData* Sound(AudioID audioEnum);
    bool IsInitialized() const { return isInitlialize; }

    void VisitFields(Engine::FieldVisitor& v) override;

private:
    std::map<AudioID, Audio::AudioData*> soundDict;
    bool isInitlialize = false;
};

} // namespace Orvo::Managers
