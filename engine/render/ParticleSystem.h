#pragma once
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/RendererRegistry.h"
#include "engine/scene/Component.h"

namespace Engine {

// A small CPU particle emitter: particles leave the transform's position inside a cone around its
// forward, fly on at their start speed (bent by gravity if asked) and die at the end of their
// lifetime. The window draws `particles()`; nothing here draws.
class ParticleSystem final : public Component {
public:
    struct Particle {
        glm::vec3 position{0};
        glm::vec3 velocity{0};
        float age = 0;
        float lifetime = 1;
        float size = 1;
        glm::vec4 color{1};
    };

    // Seconds of emission in one cycle; a looping system starts the next cycle at once.
    float duration = 5.f;
    bool loop = true;
    // Plays whenever the object is enabled, so a pooled effect replays each time it is reused.
    bool playOnAwake = true;
    glm::vec4 startColor{1.f};
    // Particles per second while emitting.
    float emissionRate = 10.f;
    float startLifetime = 5.f;
    float startSpeed = 5.f;
    float startSize = 1.f;
    // Half-angle of the emission cone, degrees.
    float coneAngle = 25.f;
    // Multiplies world gravity; 0 lets particles fly straight.
    float gravityModifier = 0.f;
    int maxParticles = 1000;

    ~ParticleSystem() override;

    // Starts a new cycle from time 0; does nothing while already playing.
    void Play();
    // Ends emission at once; particles already out live their lifetime.
    void Stop();
    // Removes every particle; whether the system plays is unchanged.
    void Clear();
    // Sends out `count` particles now, playing or not.
    void Emit(int count);

    // True from Play until Stop, or until a one-shot system has emitted for its duration and its
    // last particle has died.
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return emitting_; }
    // Seconds into the current cycle.
    float time() const { return time_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void VisitFields(FieldVisitor& v) override;

private:
    bool playing_ = false;
    bool emitting_ = false;
    float time_ = 0;
    // Fractions of a particle owed by earlier frames, so low rates still emit on time.
    float owed_ = 0;
    std::vector<Particle> particles_;
    RendererRegistry::Membership listing_;
};

} // namespace Engine
