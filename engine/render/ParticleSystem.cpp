#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <random>

#include <glm/common.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Context.h"
#include "engine/core/Time.h"
#include "engine/files/FieldVisitor.h"
#include "engine/scene/Transform.h"

namespace Engine {
namespace {
const glm::vec3 kGravity{0, -9.81f, 0};
// Particles a system has room for from the moment it is read (and again as it is enabled, for one
// made in code): a pooled copy waits under an inactive parent and is first enabled mid-round, where
// growing its storage would allocate in the frame.
constexpr int kReservedParticles = 256;

// The effects' own random source, one per run like the game's. Effects never draw from the game's:
// tuning a splash must not move where the coins land or what the autopilot does.
struct EffectRandom {
    std::mt19937 generator{0x5eed};
};

struct ParticleSimulation {
    bool on = true;
};

float Range(float min, float max) {
    return std::uniform_real_distribution<float>(min,
                                                 max)(Context::Current().State<EffectRandom>().generator);
}

// A start value: `min` for all, or uniform up to `max` when that is above it.
float Between(float min, float max) { return max > min ? Range(min, max) : min; }

// A distance from the centre that spreads particles evenly over the emitting outer share of a
// shape of `dimensions` 2 (disc) or 3 (ball): the inner radius is 1 - thickness.
float SpreadRadius(float radius, float thickness, int dimensions) {
    if (radius <= 0.f) return 0.f;
    const float inner = 1.f - std::clamp(thickness, 0.f, 1.f);
    const float innerPow = dimensions == 2 ? inner * inner : inner * inner * inner;
    const float u = Range(innerPow, 1.f);
    return radius * (dimensions == 2 ? std::sqrt(u) : std::cbrt(u));
}
} // namespace

void ParticleSystem::Burst::VisitFields(FieldVisitor& v) {
    v.Field("time", time);
    v.Field("count", count);
}

void ParticleSystem::ColorOverLifetime::VisitFields(FieldVisitor& v) {
    v.Field("start", start);
    v.Field("end", end);
}

void ParticleSystem::Play() {
    if (playing_) return;
    playing_ = emitting_ = true;
    time_ = 0;
    owed_ = 0;
    lastOrigin_ = transform().position();
}

void ParticleSystem::Stop() { playing_ = emitting_ = false; }

void ParticleSystem::Clear() { particles_.clear(); }

float ParticleSystem::SizeAt(float t) const {
    return glm::mix(sizeOverLifetime.x, sizeOverLifetime.y, std::clamp(t, 0.f, 1.f));
}

glm::vec4 ParticleSystem::ColorAt(float t) const {
    return glm::mix(colorOverLifetime.start, colorOverLifetime.end, std::clamp(t, 0.f, 1.f));
}

float ParticleSystem::EffectScale() const {
    const glm::vec3 s = glm::abs(transform().lossyScale());
    return std::max({s.x, s.y, s.z});
}

bool ParticleSystem::simulated() { return Context::Current().State<ParticleSimulation>().on; }

void ParticleSystem::SetSimulated(bool on) { Context::Current().State<ParticleSimulation>().on = on; }

void ParticleSystem::Emit(int count) {
    if (!simulated()) return;
    const glm::vec3 origin = transform().position();
    const glm::quat rotation = transform().rotation();
    const float scale = EffectScale();
    const float radius = std::max(shapeRadius, 0.f);
    // Uniform over the cone's cap: cos of the angle from the axis is uniform in [cos(cone), 1].
    const float cosCone = std::cos(glm::radians(std::clamp(coneAngle, 0.f, 180.f)));
    const glm::vec4 colorAtBirth = ColorAt(0.f);
    const float sizeAtBirth = SizeAt(0.f);
    for (int i = 0; i < count && particleCount() < maxParticles; ++i) {
        glm::vec3 direction{0, 0, 1}, offset{0};
        switch (shape) {
        case ParticleShape::Cone: {
            const float cosTheta = Range(cosCone, 1.f);
            const float sinTheta = std::sqrt(std::max(0.f, 1.f - cosTheta * cosTheta));
            const float phi = Range(0.f, glm::two_pi<float>());
            direction = {sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta};
            if (radius > 0.f) {
                const float around = Range(0.f, glm::two_pi<float>());
                offset = glm::vec3(std::cos(around), std::sin(around), 0) *
                         SpreadRadius(radius, radiusThickness, 2);
            }
            break;
        }
        case ParticleShape::Sphere: {
            const float z = Range(-1.f, 1.f);
            const float phi = Range(0.f, glm::two_pi<float>());
            const float r = std::sqrt(std::max(0.f, 1.f - z * z));
            direction = {r * std::cos(phi), r * std::sin(phi), z};
            offset = direction * SpreadRadius(radius, radiusThickness, 3);
            break;
        }
        case ParticleShape::Circle: {
            const float phi = Range(0.f, glm::two_pi<float>());
            direction = {std::cos(phi), std::sin(phi), 0};
            offset = direction * SpreadRadius(radius, radiusThickness, 2);
            break;
        }
        }
        Particle p;
        p.position = origin + rotation * (offset * scale);
        p.velocity = rotation * direction * (Between(startSpeed, startSpeedMax) * scale);
        p.lifetime = Between(startLifetime, startLifetimeMax);
        p.startSize = Between(startSize, startSizeMax) * scale;
        p.startColor = startColor;
        p.size = p.startSize * sizeAtBirth;
        p.color = p.startColor * colorAtBirth;
        particles_.push_back(p);
    }
}

void ParticleSystem::EmitBursts(float from, float to) {
    for (const Burst& burst : bursts)
        if (burst.time >= from && (burst.time < to || burst.time == from)) Emit(burst.count);
}

void ParticleSystem::Update() {
    if (!simulated()) return;
    const float dt = Time::deltaTime();
    const glm::vec3 origin = transform().position();
    const glm::vec3 carried =
        simulationSpace == ParticleSimulationSpace::Local ? origin - lastOrigin_ : glm::vec3(0);
    lastOrigin_ = origin;
    const glm::vec3 gravity = kGravity * (gravityModifier * EffectScale() * dt);
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity += gravity;
        p.position += p.velocity * dt + carried;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    for (auto& p : particles_) {
        const float t = p.lifetime > 0.f ? p.age / p.lifetime : 1.f;
        p.size = p.startSize * SizeAt(t);
        p.color = p.startColor * ColorAt(t);
    }

    if (emitting_) {
        // A one-shot system emits only for what is left of its duration.
        const float emitTime = loop ? dt : std::clamp(duration - time_, 0.f, dt);
        const float from = time_;
        time_ += dt;
        EmitBursts(from, std::min(time_, duration));
        owed_ += emissionRate * emitTime;
        const int count = static_cast<int>(owed_);
        owed_ -= static_cast<float>(count);
        Emit(count);
        if (time_ >= duration) {
            if (loop) {
                time_ = duration > 0 ? std::fmod(time_, duration) : 0.f;
                // The next cycle's bursts that this frame already reached; at exactly 0 the next
                // frame fires them.
                if (time_ > 0.f) EmitBursts(0.f, time_);
            } else {
                emitting_ = false;
            }
        }
    }
    if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

// Normally OnDisable has already taken it off the list; this covers objects freed without it.
ParticleSystem::~ParticleSystem() { RendererRegistry::Leave(listing_); }

void ParticleSystem::OnEnable() {
    // Room for a full system from the start, so a pooled effect's first play in a round does not
    // grow its storage; only very large limits grow as they fill.
    particles_.reserve(static_cast<size_t>(std::clamp(maxParticles, 0, kReservedParticles)));
    RendererRegistry::Join(*this, listing_);
    lastOrigin_ = transform().position();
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
    v.Field("bursts", bursts);
    v.Field("startLifetime", startLifetime);
    v.Field("startLifetimeMax", startLifetimeMax);
    v.Field("startSpeed", startSpeed);
    v.Field("startSpeedMax", startSpeedMax);
    v.Field("startSize", startSize);
    v.Field("startSizeMax", startSizeMax);
    v.Field("sizeOverLifetime", sizeOverLifetime);
    v.Field("colorOverLifetime", colorOverLifetime);
    v.Field("shape", shape);
    v.Field("coneAngle", coneAngle);
    v.Field("shapeRadius", shapeRadius);
    v.Field("radiusThickness", radiusThickness);
    v.Field("simulationSpace", simulationSpace);
    v.Field("gravityModifier", gravityModifier);
    v.Field("maxParticles", maxParticles);
    v.Field("material", material);
    particles_.reserve(static_cast<size_t>(std::clamp(maxParticles, 0, kReservedParticles)));
}

} // namespace Engine
