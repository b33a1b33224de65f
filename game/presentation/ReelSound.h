#pragma once
#include "engine/audio/AudioSource.h"
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

#include <glm/vec3.hpp>

namespace Orvo::Tidewick {

// The reel's loop while the magnet moves through the water: it plays on `source` (looping) while
// the object is at or under the water and moving faster than `minSpeed`, and stops a moment
// after it is still or out of the water, so a steer that pauses for a frame does not chop it.
class ReelSound : public Engine::Component {
public:
    bool IsSounding() const { return source && source->isPlaying(); }

    void Start() override;
    void Update() override;
    void OnDisable() override;
    void VisitFields(Engine::FieldVisitor& v) override;

private:
    // The object's own source when left unset.
    Engine::Ref<Engine::AudioSource> source;
    // World height of the water surface, and how far above it the object still counts as in it.
    float waterHeight = 0;
    float above = 0.3f;
    // Units a second.
    float minSpeed = 0.6f;
    // Seconds the sound goes on after the object has stopped.
    float linger = 0.2f;

    glm::vec3 last{0};
    float quietFor = 0;
};

} // namespace Orvo::Tidewick
