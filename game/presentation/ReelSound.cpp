/*
 * Works out the object's speed from its change of position between frames and starts or stops a
 * looping source by it. Start seeds the position that the first Update measures from.
 */
#include "game/presentation/ReelSound.h"

#include <glm/geometric.hpp>

#include "engine/core/Time.h"
#include "engine/files/FieldVisitor.h"
#include "engine/scene/Transform.h"

namespace Orvo::Tidewick {

void ReelSound::VisitFields(Engine::FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("source", source);
    v.Field("waterHeight", waterHeight);
    v.Field("above", above);
    v.Field("minSpeed", minSpeed);
    v.Field("linger", linger);
}

void ReelSound::Start() {
    if (!source) source = Engine::Ref<Engine::AudioSource>(GetComponent<Engine::AudioSource>());
    last = transform().position();
    // Counts as already quiet, so a source found playing while the object is still stops at the
    // first running Update, without the linger.
    quietFor = linger;
}

void ReelSound::Update() {
    const float dt = Engine::Time::deltaTime();
    // A paused game holds its sound where it is.
    if (dt <= 0 || !source) return;
    const glm::vec3 at = transform().position();
    const float speed = glm::length(at - last) / dt;
    last = at;
    const bool moving = at.y <= waterHeight + above && speed > minSpeed;
    // With frames of 0.1 s and a linger of 0.2, the second still frame reaches the limit; one
    // moving frame resets the count.
    quietFor = moving ? 0.f : quietFor + dt;
    if (moving && !source->isPlaying()) {
        source->SetLoop(true);
        source->Play();
    } else if (!moving && quietFor >= linger && source->isPlaying()) {
        source->Stop();
    }
}

void ReelSound::OnDisable() {
    if (source) source->Stop();
}

} // namespace Orvo::Tidewick
