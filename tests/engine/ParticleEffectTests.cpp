/*
 * Drives ParticleSystem through a complete test runtime and reads the resulting particles back.
 * The tests start from a system with no steady emission, then fill it by bursts, which fire while
 * a frame runs, or by direct Emit calls, which take effect at once. Checks on start values
 * therefore need no frame, while checks on age, bursts and following the emitter run frames at 60
 * a second. The fixture remembers just the object made last, so a test with several systems has to
 * save earlier ones itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include <glm/geometric.hpp>

#include "engine/render/ParticleSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "tests/engine/AllocationCount.h"
#include "tests/engine/TestRuntime.h"

using namespace Engine;

namespace {

class ParticleEffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The runtime is built before the scene, so the scene is created while an engine is
        // running.
        rt = MakeTestRuntime();
        SceneManager::CreateScene("Effects");
    }
    // A system that emits only what a test asks of it.
    ParticleSystem* Quiet(const char* name = "Effect") {
        // Overwrites the previous object: a test that calls this twice must copy `go` in between
        // if it still needs the first one.
        go = GameObject::Create(name);
        auto* ps = go->AddComponent<ParticleSystem>();
        ps->emissionRate = 0;
        // One second is about 60 frames, so a test that counts for longer than that has to raise
        // the lifetime first.
        ps->startLifetime = 1;
        return ps;
    }
    std::unique_ptr<Runtime> rt;
    GameObject* go = nullptr;
};

} // namespace

TEST_F(ParticleEffectTest, BurstsFireOnceEachCycleAndNeverPastMaxParticles) {
    ParticleSystem* ps = Quiet();
    ps->loop = false;
    ps->duration = 0; // a pure burst: a cycle of no length still fires its burst at 0
    ps->bursts = {{0.f, 12}};
    EXPECT_EQ(ps->particleCount(), 0) << "a burst fires in the frame, not at Play";
    rt->Frame();
    EXPECT_EQ(ps->particleCount(), 12);
    // Eleven frames in all are about 0.18 s, well inside the lifetime of 1 s, so the 12 counted
    // are the first burst, neither renewed nor expired.
    rt->RunFrames(10);
    EXPECT_EQ(ps->particleCount(), 12) << "a one-shot burst fires once";

    ParticleSystem* looping = Quiet("Looping");
    looping->duration = 0.5f;
    looping->startLifetime = 10;
    // 55 frames are about 0.92 s, so bursts fall at 0, 0.25, 0.5 and 0.75: 5 + 3 + 5 + 3 = 16. The
    // lifetime of 10 s keeps the early ones in the count.
    looping->bursts = {{0.f, 5}, {0.25f, 3}};
    rt->RunFrames(55); // most of a second at 60 frames a second: into the second cycle past its 0.25
    EXPECT_EQ(looping->particleCount(), 16) << "each cycle fires both bursts";

    ParticleSystem* capped = Quiet("Capped");
    capped->maxParticles = 7;
    // A burst larger than the room left is cut down rather than dropped: 20 asked for, 7 made.
    capped->bursts = {{0.f, 20}};
    rt->Frame();
    EXPECT_EQ(capped->particleCount(), 7);
    capped->Emit(5);
    EXPECT_EQ(capped->particleCount(), 7) << "Emit keeps to the cap too";
}

// A run that draws no particles (the game without a window) simulates none; the next run is
// simulated again, as the setting belongs to the running engine.
TEST_F(ParticleEffectTest, ARunWithoutSimulationEmitsNothingAndStillPlays) {
    ParticleSystem::SetSimulated(false);
    ParticleSystem* ps = Quiet();
    ps->bursts = {{0.f, 12}};
    // With simulation on, half a second at this rate would give about 50 particles besides the
    // burst, so a count of zero covers both sources, and the Emit below covers the third.
    ps->emissionRate = 100;
    rt->RunFrames(30);
    ps->Emit(5);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->isPlaying());
    ps->Stop();
    EXPECT_FALSE(ps->isPlaying());

    // The old runtime must be gone before the new one is built. A plain assignment would build the
    // new one first and tear the old one down after it.
    rt.reset();
    rt = MakeTestRuntime();
    EXPECT_TRUE(ParticleSystem::simulated());
}

TEST_F(ParticleEffectTest, SizeAndColourFollowTheirLifetimeRules) {
    ParticleSystem* ps = Quiet();
    ps->sizeOverLifetime = {1.f, 0.2f};
    ps->colorOverLifetime = {{1, 1, 1, 1}, {0.5f, 1, 0, 0}};
    struct Case {
        float t, size;
        glm::vec4 color;
    };
    // Values run linearly from start to end: size at 0.5 is 1 + (0.2 - 1) * 0.5 = 0.6. A time past
    // 1 holds the end value, as the case at 2 shows.
    for (const Case& c : {Case{0.f, 1.f, {1, 1, 1, 1}}, Case{0.5f, 0.6f, {0.75f, 1, 0.5f, 0.5f}},
                          Case{1.f, 0.2f, {0.5f, 1, 0, 0}}, Case{2.f, 0.2f, {0.5f, 1, 0, 0}}}) {
        EXPECT_NEAR(ps->SizeAt(c.t), c.size, 1e-6f) << "t " << c.t;
        EXPECT_LT(glm::length(ps->ColorAt(c.t) - c.color), 1e-6f) << "t " << c.t;
    }

    // The particles themselves: born at the start values, half-way at half their life.
    ps->startSize = 2;
    ps->startColor = {0.8f, 0.4f, 1, 1};
    ps->bursts = {{0.f, 3}};
    rt->Frame();
    // Stops here if the burst is missing, because the loop below would pass over an empty list
    // without checking anything.
    ASSERT_EQ(ps->particleCount(), 3);
    for (const auto& p : ps->particles()) {
        EXPECT_FLOAT_EQ(p.size, 2.f);
        EXPECT_EQ(p.color, glm::vec4(0.8f, 0.4f, 1, 1));
    }
    // The frame that fires the burst adds no age, so 30 more frames bring the particles to exactly
    // half of their one second.
    rt->RunFrames(30);
    for (const auto& p : ps->particles()) {
        EXPECT_NEAR(p.age, 0.5f, 1e-4f);
        EXPECT_NEAR(p.size, 2.f * 0.6f, 1e-4f);
        // The curve multiplies the start colour channel by channel: 0.8 * 0.75 = 0.6, 0.4 * 1 =
        // 0.4, 1 * 0.5 = 0.5, and alpha 1 * 0.5 = 0.5.
        EXPECT_LT(glm::length(p.color - glm::vec4(0.6f, 0.4f, 0.5f, 0.5f)), 1e-4f);
    }
    rt->RunFrames(31);
    EXPECT_EQ(ps->particleCount(), 0) << "gone at the end of their life";
}

TEST_F(ParticleEffectTest, StartValuesSpreadOverTheirRangesAndScaleWithTheTransform) {
    ParticleSystem* ps = Quiet();
    ps->Stop();
    go->transform().SetLocalScale(glm::vec3(3));
    ps->startSpeed = 2;
    ps->startSpeedMax = 4;
    ps->startSize = 0.1f;
    ps->startSizeMax = 0.2f;
    ps->startLifetime = 0.5f;
    ps->startLifetimeMax = 0.9f;
    // Emit works on a stopped system, and with no frame run the values read below are still those
    // given at birth.
    ps->Emit(200);
    float slowest = 1e9f, fastest = 0, smallest = 1e9f, largest = 0, shortest = 1e9f, longest = 0;
    for (const auto& p : ps->particles()) {
        const float speed = glm::length(p.velocity);
        slowest = std::min(slowest, speed), fastest = std::max(fastest, speed);
        smallest = std::min(smallest, p.size), largest = std::max(largest, p.size);
        shortest = std::min(shortest, p.lifetime), longest = std::max(longest, p.lifetime);
    }
    // At scale 3 the effect is three times as big and as fast; its timing is its own.
    EXPECT_GE(slowest, 6.f - 1e-4f);
    EXPECT_LE(fastest, 12.f + 1e-4f);
    // Speeds of 2 to 4 become 6 to 12 at scale 3. With 200 samples, a spread of more than 4 out of
    // the possible 6 is all but certain.
    EXPECT_GT(fastest - slowest, 4.f) << "the range is used, not one value";
    EXPECT_GE(smallest, 0.3f - 1e-5f);
    EXPECT_LE(largest, 0.6f + 1e-5f);
    EXPECT_GT(largest - smallest, 0.2f);
    EXPECT_GE(shortest, 0.5f);
    EXPECT_LE(longest, 0.9f);
    EXPECT_GT(longest - shortest, 0.3f);

    ps->Clear();
    ps->startSpeedMax = 1; // below the start value: every particle takes the start value
    ps->Emit(20);
    for (const auto& p : ps->particles())
        EXPECT_NEAR(glm::length(p.velocity), 6.f, 1e-4f);
}

TEST_F(ParticleEffectTest, SphereAndCircleShapesStartInsideTheirRadiusAndFlyOutwards) {
    ParticleSystem* ps = Quiet();
    ps->Stop();
    go->transform().SetPosition({1, 2, 3});
    go->transform().SetEulerAngles({-90, 0, 0}); // forward up: a circle lies flat
    ps->shapeRadius = 0.5f;
    // Unit speed makes each velocity a unit vector, so the dot products below are plain cosines of
    // the angle to the outward direction.
    ps->startSpeed = 1;

    ps->shape = ParticleShape::Sphere;
    ps->Emit(100);
    float nearest = 1e9f;
    for (const auto& p : ps->particles()) {
        const glm::vec3 offset = p.position - glm::vec3(1, 2, 3);
        EXPECT_LE(glm::length(offset), 0.5f + 1e-4f);
        nearest = std::min(nearest, glm::length(offset));
        // Next to the centre the offset is too short to give a reliable direction, so those
        // particles are left out of the check.
        if (glm::length(offset) > 1e-3f) {
            EXPECT_GT(glm::dot(glm::normalize(offset), p.velocity), 0.999f) << "straight out from the centre";
        }
    }
    // Were the ball filled evenly, about half the particles would lie within 0.4, as (0.4 / 0.5)^3
    // is 0.51, so 100 of them leave practically no chance of missing.
    EXPECT_LT(nearest, 0.4f) << "the whole ball emits, not just its skin";

    ps->Clear();
    ps->shape = ParticleShape::Circle;
    ps->radiusThickness = 0; // the rim only
    ps->Emit(100);
    for (const auto& p : ps->particles()) {
        const glm::vec3 offset = p.position - glm::vec3(1, 2, 3);
        EXPECT_NEAR(glm::length(offset), 0.5f, 1e-4f);
        EXPECT_NEAR(offset.y, 0.f, 1e-4f) << "in the plane across the forward axis";
        EXPECT_NEAR(p.velocity.y, 0.f, 1e-4f);
        EXPECT_GT(glm::dot(glm::normalize(offset), p.velocity), 0.999f);
    }
}

TEST_F(ParticleEffectTest, LocalParticlesFollowTheEmitterAndWorldOnesStayBehind) {
    ParticleSystem* local = Quiet("Local");
    local->startSpeed = 0;
    local->simulationSpace = ParticleSimulationSpace::Local;
    // Saved now because the next Quiet call points `go` at the other object.
    GameObject* localObject = go;
    ParticleSystem* world = Quiet("World");
    world->startSpeed = 0;
    GameObject* worldObject = go;
    local->Emit(1);
    world->Emit(1);
    localObject->transform().SetPosition({4, 0, 0});
    worldObject->transform().SetPosition({4, 0, 0});
    rt->Frame();
    // Positions are read in world space even for a system simulated locally, so the particle shows
    // the emitter's move to x = 4.
    EXPECT_LT(glm::length(local->particles()[0].position - glm::vec3(4, 0, 0)), 1e-5f);
    EXPECT_EQ(world->particles()[0].position, glm::vec3(0));
}

// An effect enabled with the scene plays its first bursts in a round without allocating.
TEST_F(ParticleEffectTest, AnEnabledSystemEmitsUpToItsLimitWithoutAllocating) {
    ParticleSystem* ps = Quiet();
    ps->maxParticles = 80;
    go->SetActive(false);
    // Switching the object back on repeats the enabling step with the limit of 80 already set.
    go->SetActive(true);
    ps->Emit(1);
    // Emitting once and clearing gets first-use work out of the way before counting starts; Clear
    // has to keep the storage for the count to stay at zero.
    ps->Clear();
    AllocationCount count;
    ps->Emit(100);
    EXPECT_EQ(count.allocations(), 0);
    EXPECT_EQ(ps->particleCount(), 80);
}
