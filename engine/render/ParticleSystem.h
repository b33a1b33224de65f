#pragma once
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Ref.h"
#include "engine/files/EnumTraits.h"
#include "engine/render/Material.h"
#include "engine/render/RendererRegistry.h"
#include "engine/scene/Component.h"

namespace Engine {

// Where new particles start and which way they fly, in the emitter's own frame.
// Cone: from a disc of `shapeRadius` across the forward axis, within `coneAngle` of forward.
// Sphere: from a ball of `shapeRadius`, straight outwards in every direction.
// Circle: from a ring of `shapeRadius` across the forward axis, outwards in that plane.
enum class ParticleShape { Cone, Sphere, Circle };
// World: particles fly on where they were let go. Local: they follow the emitter as it moves (not
// as it turns), so a trail around a moving object stays around it.
enum class ParticleSimulationSpace { World, Local };

// A small CPU particle emitter: particles leave the transform's position in the chosen shape, fly
// on at their start speed (bent by gravity if asked), change size and colour over their life and
// die at the end of it. The whole effect scales with the transform's world scale, so a pooled
// splash handed out at scale 3 is three times the size in every way. The window draws
// `particles()`; nothing here draws.
class ParticleSystem final : public Component {
public:
    struct Particle {
        glm::vec3 position{0};
        glm::vec3 velocity{0};
        float age = 0;
        float lifetime = 1;
        // What it was born with; `size` and `color` are those times the over-lifetime rules.
        float startSize = 1;
        glm::vec4 startColor{1};
        float size = 1;
        glm::vec4 color{1};
    };

    // `count` particles at once when the cycle reaches `time` seconds.
    struct Burst {
        float time = 0;
        int count = 0;
        void VisitFields(FieldVisitor& v);
    };

    // Multiplies the start colour: `start` at birth, `end` at death, linear in between.
    struct ColorOverLifetime {
        glm::vec4 start{1};
        glm::vec4 end{1};
        void VisitFields(FieldVisitor& v);
    };

    // Seconds of emission in one cycle; a looping system starts the next cycle at once.
    float duration = 5.f;
    bool loop = true;
    // Plays whenever the object is enabled, so a pooled effect replays each time it is reused.
    bool playOnAwake = true;
    glm::vec4 startColor{1.f};
    // Particles per second while emitting.
    float emissionRate = 10.f;
    std::vector<Burst> bursts;
    // Each start value is drawn between it and its `...Max` when the max is above it; otherwise
    // every particle takes the start value itself.
    float startLifetime = 5.f;
    float startLifetimeMax = 0.f;
    float startSpeed = 5.f;
    float startSpeedMax = 0.f;
    float startSize = 1.f;
    float startSizeMax = 0.f;
    // Multiplies the start size: x at birth, y at death, linear in between.
    glm::vec2 sizeOverLifetime{1.f, 1.f};
    ColorOverLifetime colorOverLifetime;
    ParticleShape shape = ParticleShape::Cone;
    // Half-angle of the emission cone, degrees.
    float coneAngle = 25.f;
    // The size of the shape that particles start in; 0 lets them all start at its centre.
    float shapeRadius = 0.f;
    // The outer share of the shape's radius that emits: 1 the whole disc or ball, 0 its rim only.
    float radiusThickness = 1.f;
    ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::World;
    // Multiplies world gravity; 0 lets particles fly straight.
    float gravityModifier = 0.f;
    int maxParticles = 1000;
    // How the window draws the particles; none draws them as soft alpha-blended discs.
    Ref<Material> material;

    ~ParticleSystem() override;

    // Starts a new cycle from time 0; does nothing while already playing.
    void Play();
    // Ends emission at once; particles already out live their lifetime.
    void Stop();
    // Removes every particle; whether the system plays is unchanged.
    void Clear();
    // Sends out `count` particles now, playing or not, never past `maxParticles` alive.
    void Emit(int count);

    // The over-lifetime rules at `t`, the share of a particle's life gone (0 to 1).
    float SizeAt(float t) const;
    glm::vec4 ColorAt(float t) const;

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

    // Whether the running engine simulates particles (it does unless told otherwise). A run in
    // which nothing draws them, as the game without a window, turns it off: systems then emit
    // nothing and move nothing, and only Play and Stop change whether they play.
    static bool simulated();
    static void SetSimulated(bool on);

private:
    // The world scale the effect is drawn at: the largest axis of the transform's.
    float EffectScale() const;
    // Bursts whose time lies in [from, to) of the cycle, and those at `from` itself, so a burst at
    // 0 fires even in a cycle of no length.
    void EmitBursts(float from, float to);

    bool playing_ = false;
    bool emitting_ = false;
    float time_ = 0;
    // Fractions of a particle owed by earlier frames, so low rates still emit on time.
    float owed_ = 0;
    // Where the emitter was last frame, for local simulation.
    glm::vec3 lastOrigin_{0};
    std::vector<Particle> particles_;
    RendererRegistry::Membership listing_;
};

} // namespace Engine

ENGINE_ENUM(Engine::ParticleShape, {"Cone", 0}, {"Sphere", 1}, {"Circle", 2})
ENGINE_ENUM(Engine::ParticleSimulationSpace, {"World", 0}, {"Local", 1})
