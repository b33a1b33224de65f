#pragma once
#include <vector>

#include "engine/files/Asset.h"
#include "engine/files/FieldVisitor.h"
#include "game/presentation/AudioData.h"

namespace Orvo::Managers::Audio {

// The sound table: entry i is the sound whose AudioID value is i, one entry per member.
class ScriptableAudio : public Engine::DataAsset {
public:
    std::vector<Audio::AudioData> audioData;

    std::vector<Audio::AudioData>& AudioData() { return audioData; }

    void VisitFields(Engine::FieldVisitor& v) override { v.Field("audioData", audioData); }
};

} // namespace Orvo::Managers::Audio
