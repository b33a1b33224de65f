#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/files/FieldVisitor.h"
#include "engine/scene/Transform.h"

namespace Engine {
namespace {
const glm::vec3 kGravity{0, -9.81f, 0};
}

void ParticleSystem::Play() {
    if (playing_) return;
    playing_ = emitting_ = true;
    time_ = 0;
    owed_ = 0;
}

void ParticleSystem::Stop() { playing_ = emitting_ = false; }

void ParticleSystem::Clear() { particles_.clear(); }

void ParticleSystem::Emit(int count) {
    const glm::vec3 origin = transform().position();
    const glm::quat rotation = transform().rotation();
    // Uniform over the cone's cap: cos of the angle from the axis is uniform in [cos(cone), 1].
    const float cosCone = std::cos(glm::radians(std::clamp(coneAngle, 0.f, 180.f)));
    for (int i = 0; i < count && particleCount() < maxParticles; ++i) {
        float cosTheta = Random::Range(cosCone, 1.f);
        float sinTheta = std::sqrt(std::max(0.f, 1.f - cosTheta * cosTheta));
        float phi = Random::Range(0.f, glm::two_pi<float>());
        glm::vec3 local{sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta};
        Particle p;
        p.position = origin;
        p.velocity = rotation * local * startSpeed;
        p.lifetime = startLifetime;
        p.size = startSize;
        p.color = startColor;
        particles_.push_back(p);
    }
}

void ParticleSystem::Update() {
    const float dt = Time::deltaTime();
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity += kGravity * gravityModifier * dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

    if (emitting_) {
        // A one-shot system emits only for what is left of its duration.
        float emitTime = loop ? dt : std::clamp(duration - time_, 0.f, dt);
        time_ += dt;
        owed_ += emissionRate * emitTime;
        int count = static_cast<int>(owed_);
        owed_ -= static_cast<float>(count);
        Emit(count);
        if (time_ >= duration) {
            if (loop)
                time_ = duration > 0 ? std::fmod(time_, duration) : 0.f;
            else
                emitting_ = false;
        }
    }
    if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

// Normally OnDisable has already taken it off the list; this covers objects freed without it.
ParticleSystem::~ParticleSystem() { RendererRegistry::Leave(listing_); }

void ParticleSystem::OnEnable() {
    RendererRegistry::Join(*this, listing_);
    if (playOnAwake) Play();
}

// A disabled effect leaves nothing behind; enabling it again starts clean.
void ParticleSystem::OnDisable() {
    RendererRegistry::Leave(listing_);
    Stop();
    Clear();
}

void ParticleSystem::VisitFields(FieldVisitor& v) {
    v.Field("duration", duration);
    v.Field("loop", loop);
    v.Field("playOnAwake", playOnAwake);
    v.Field("startColor", startColor);
    v.Field("emissionRate", emissionRate);
    v.Field("startLifetime", startLifetime);
    v.Field("startSpeed", startSpeed);
    v.Field("startSize", startSize);
    v.Field("coneAngle", coneAngle);
    v.Field("gravityModifier", gravityModifier);
    v.Field("maxParticles", maxParticles);
}

} // namespace Engine
