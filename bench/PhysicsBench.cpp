// The lane, built the same way through the engine and on the physics library alone, so that the
// engine's own cost per step can be read off (BM_LaneEngineStep/N against BM_LaneRawStep/N):
//
//  - Gravity (0, -9.81, 0); one fixed step of 0.02 s per iteration, one substep (the library is
//    stepped with stepSimulation(0.02, 0)); 100 warm-up steps, then 500 timed steps.
//  - Floor: one static box, 40 m wide (x), 1 m thick, (rows + 20) m long (z), its top face at y = 0,
//    centred under the coins; layer "Lane" (library group 1 << 11, mask 1 << 8).
//  - Coins: N bodies (the argument, a multiple of 20), each a sphere of radius 0.3 m, mass 1, drag 1
//    (library linear damping 1 - (1 + 1 * 0.02)^(-1/0.02)), angular drag 0.05 (the same formula),
//    gravity on, no freezes; layer "Coin" (group 1 << 8, mask 1 << 11: coins touch the floor and
//    not each other). 20 coins to a row across x = 0..19, N / 20 rows along z = 0, 1, 2, ...,
//    1 m apart, centres at y = 0.3 (resting on the floor).
//  - Magnet: not a body. Its centre C at step s (counted from 0 at the first warm-up step),
//    t = s * 0.02: x = 9.5 + 3 sin(t), y = 0.3, z = L - p with L = rows - 1, p = (4t mod 2L),
//    folded back (p > L gives p = 2L - p): it runs from the far row to z = 0 at 4 m/s and back,
//    weaving 3 m to either side. With rows = 5 (N = 100) L is 4.
//  - Force law, the game's field at Magnet upgrade 2: radius R = 8 m, strength M = 3, a coin's
//    ForceMultiplier F = 25. Every step, before the physics step, each coin whose sphere overlaps
//    the sphere of radius R around C (centre distance <= R + 0.3) gets the continuous force
//    normalised(C - P) * M * |R - d| * F, P the coin's centre, d = |C - P|, the direction the full
//    3-vector (no force when d <= 1e-5), and is woken.
//  - Query per step: one sphere query of radius R around C on the coin layer only (the library
//    runs btDbvtBroadphase::aabbTest over C +- (R + 0.3), filters the coin group and tests centre
//    distances), its results kept in a vector reserved up front.
//  - The library side is its default setup: btDefaultCollisionConfiguration, btCollisionDispatcher,
//    btDbvtBroadphase, btSequentialImpulseConstraintSolver, btDiscreteDynamicsWorld.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletDynamicsCommon.h>

#include "bench/AllocationCounter.h"
#include "bench/BulletAllocations.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Rope.h"
#include "engine/physics/RopeParticleAttachment.h"
#include "engine/physics/SphereCollider.h"
#include "engine/runtime/EngineTypes.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"

namespace {
using namespace Engine;

constexpr int kLaneWidth = 20;
constexpr int kDefaultLaneCoins = 400;
constexpr float kSpacing = 1.0f;
constexpr float kCoinRadius = 0.3f;
constexpr float kMagnetRadius = 8.f;
constexpr float kMagnetStrength = 3.f;
constexpr float kCoinForceMultiplier = 25.f;
constexpr float kCoinDrag = 1.f;
constexpr float kStep = 0.02f;
constexpr int kWarmupSteps = 100;
// Engine and library runs take the same number of steps, so their coins travel the same paths.
constexpr int kTimedSteps = 500;

int LaneRows(int coins) { return std::max(1, coins / kLaneWidth); }

glm::vec3 CoinPosition(int i) {
    return {float(i % kLaneWidth) * kSpacing, kCoinRadius, float(i / kLaneWidth) * kSpacing};
}

glm::vec3 FloorCentre(int coins) {
    return {(kLaneWidth - 1) * kSpacing * 0.5f, -0.5f, (float(LaneRows(coins)) - 1.f) * kSpacing * 0.5f};
}
glm::vec3 FloorSize(int coins) { return {40.f, 1.f, float(LaneRows(coins)) + 20.f}; }

// The magnet is carried back along the lane to the rod and out again, weaving across it as the
// player steers, so it keeps waking coins that have come to rest.
glm::vec3 MagnetAt(long step, int coins) {
    const float t = float(step) * kStep;
    const float length = std::max((float(LaneRows(coins)) - 1.f) * kSpacing, 1.f);
    float along = std::fmod(t * 4.f, 2.f * length);
    if (along > length) along = 2.f * length - along;
    return {(kLaneWidth - 1) * kSpacing * 0.5f + 3.f * std::sin(t), kCoinRadius, length - along};
}

// The field's pull on a coin at `coin` from a magnet at `at`, or none when it sits on the centre.
glm::vec3 FieldForce(const glm::vec3& at, const glm::vec3& coin) {
    const glm::vec3 toCentre = at - coin;
    const float d = std::sqrt(toCentre.x * toCentre.x + toCentre.y * toCentre.y + toCentre.z * toCentre.z);
    if (d <= 1e-5f) return glm::vec3(0);
    return toCentre * (kMagnetStrength * std::fabs(kMagnetRadius - d) * kCoinForceMultiplier / d);
}

// The game side of the lane: pulls what the sphere finds, every physics step.
struct Magnet : Component {
    uint32_t mask = 0;
    int coins = 0;
    long step = 0;
    std::vector<Collider*> found;
    size_t lastHits = 0;
    void FixedUpdate() override {
        glm::vec3 at = MagnetAt(step++, coins);
        Physics::OverlapSphereNonAlloc(at, kMagnetRadius, found, mask);
        lastHits = found.size();
        for (Collider* c : found)
            if (Rigidbody* rb = c->attachedRigidbody())
                rb->AddForce(FieldForce(at, c->transform().position()));
    }
};

struct EngineLane {
    std::unique_ptr<Runtime> rt;
    PhysicsWorld* world = nullptr;
    Magnet* magnet = nullptr;
    int coins = 0;

    explicit EngineLane(int count, bool withMagnet, bool withLine = false) : coins(count) {
        RuntimeOptions options;
        options.headlessFrameTime = kStep;
        RegisterPhysicsTypes();
        rt = std::make_unique<Runtime>(options);
        RegisterEngineLoaders(*rt);
        world = rt->AddSystem(std::make_unique<PhysicsWorld>());
        SceneManager::CreateScene("Lane");
        auto* floor = GameObject::Create("Floor");
        floor->SetLayer(LayerMask::NameToLayer("Lane"));
        floor->transform().SetPosition(FloorCentre(coins));
        floor->AddComponent<BoxCollider>()->SetSize(FloorSize(coins));
        int coinLayer = LayerMask::NameToLayer("Coin");
        for (int i = 0; i < coins; ++i) {
            auto* coin = GameObject::Create("Coin");
            coin->SetLayer(coinLayer);
            coin->transform().SetPosition(CoinPosition(i));
            auto* rb = coin->AddComponent<Rigidbody>();
            rb->SetDrag(kCoinDrag);
            coin->AddComponent<SphereCollider>()->SetRadius(kCoinRadius);
        }
        if (withMagnet) {
            magnet = GameObject::Create("Magnet")->AddComponent<Magnet>();
            magnet->mask = 1u << coinLayer;
            magnet->coins = coins;
            magnet->found.reserve(size_t(coins) + 16);
        }
        if (withLine) AddLine();
        rt->RunFrames(kWarmupSteps);
    }

    // The fishing line over the lane: a rope from a rod tip to a weight that swings on it.
    void AddLine() {
        float mid = (kLaneWidth - 1) * kSpacing * 0.5f;
        auto* tip = GameObject::Create("Tip");
        tip->transform().SetPosition({mid, 8, mid});
        auto* weight = GameObject::Create("Weight");
        weight->SetLayer(LayerMask::NameToLayer("Magnet"));
        weight->transform().SetPosition({mid + 3, 8, mid});
        weight->AddComponent<Rigidbody>()->SetDrag(0.2f);
        weight->AddComponent<SphereCollider>()->SetRadius(0.3f);
        auto* rope = GameObject::Create("Line")->AddComponent<Rope>();
        rope->SetRestLength(4);
        auto attach = [rope](GameObject& target, int particle, RopeAttachmentType type) {
            auto* a = target.AddComponent<RopeParticleAttachment>();
            a->SetTarget(&target.transform());
            a->SetParticle(particle);
            a->SetAttachmentType(type);
            a->SetRope(rope);
        };
        attach(*tip, 0, RopeAttachmentType::Static);
        attach(*weight, -1, RopeAttachmentType::Dynamic);
    }
};

// The same scene on the library alone: coins in their own group, which the floor collides with
// and coins do not, as the engine's collision matrix has it.
struct RawLane {
    static constexpr int kCoinGroup = 1 << 8;
    static constexpr int kFloorGroup = 1 << 11;

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape floorShape;
    btSphereShape coinShape{kCoinRadius};
    std::unique_ptr<btRigidBody> floor;
    std::vector<std::unique_ptr<btRigidBody>> coins;
    std::vector<btRigidBody*> found;
    int count = 0;
    long step = 0;

    struct Gather : btBroadphaseAabbCallback {
        std::vector<btRigidBody*>* out;
        btVector3 center;
        bool process(const btBroadphaseProxy* proxy) override {
            auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (!(proxy->m_collisionFilterGroup & kCoinGroup)) return true;
            float r = kMagnetRadius + kCoinRadius;
            if ((o->getWorldTransform().getOrigin() - center).length2() <= r * r)
                out->push_back(static_cast<btRigidBody*>(o));
            return true;
        }
    };

    static btVector3 HalfFloor(int coins) {
        const glm::vec3 s = FloorSize(coins) * 0.5f;
        return {s.x, s.y, s.z};
    }

    RawLane(int coinCount, bool coinsCollide) : floorShape(HalfFloor(coinCount)), count(coinCount) {
        world.setGravity(btVector3(0, -9.81f, 0));
        btRigidBody::btRigidBodyConstructionInfo floorInfo(0, nullptr, &floorShape);
        const glm::vec3 fc = FloorCentre(count);
        floorInfo.m_startWorldTransform.setOrigin(btVector3(fc.x, fc.y, fc.z));
        floor = std::make_unique<btRigidBody>(floorInfo);
        world.addRigidBody(floor.get(), kFloorGroup, kCoinGroup);
        btVector3 inertia;
        coinShape.calculateLocalInertia(1, inertia);
        float damping = 1.f - std::pow(1.f + kCoinDrag * kStep, -1.f / kStep);
        for (int i = 0; i < count; ++i) {
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &coinShape, inertia);
            glm::vec3 p = CoinPosition(i);
            info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
            info.m_linearDamping = damping;
            info.m_angularDamping = 1.f - std::pow(1.f + 0.05f * kStep, -1.f / kStep);
            coins.push_back(std::make_unique<btRigidBody>(info));
            world.addRigidBody(coins.back().get(), kCoinGroup, kFloorGroup | (coinsCollide ? kCoinGroup : 0));
        }
        found.reserve(size_t(count) + 16);
        for (int i = 0; i < kWarmupSteps; ++i)
            Step();
    }
    ~RawLane() {
        for (auto& c : coins)
            world.removeRigidBody(c.get());
        world.removeRigidBody(floor.get());
    }
    [[gnu::noinline]] void Step() {
        glm::vec3 m = MagnetAt(step++, count);
        btVector3 at(m.x, m.y, m.z);
        btVector3 r(kMagnetRadius + kCoinRadius, kMagnetRadius + kCoinRadius, kMagnetRadius + kCoinRadius);
        found.clear();
        Gather gather;
        gather.out = &found;
        gather.center = at;
        broadphase.aabbTest(at - r, at + r, gather);
        for (btRigidBody* b : found) {
            const btVector3& o = b->getWorldTransform().getOrigin();
            const glm::vec3 f = FieldForce(m, {o.x(), o.y(), o.z()});
            b->applyCentralForce(btVector3(f.x, f.y, f.z));
            b->activate();
        }
        world.stepSimulation(kStep, 0);
    }
};

void ReportAllocs(benchmark::State& state, long heapBefore, long physicsBefore) {
    double n = double(state.iterations());
    state.counters["heap_allocs_per_step"] = double(Bench::HeapAllocations() - heapBefore) / n;
    state.counters["physics_allocs_per_step"] = double(Bench::BulletAllocations() - physicsBefore) / n;
}

void BM_LaneEngineStep(benchmark::State& state) {
    EngineLane lane(int(state.range(0)), true);
    long heap = Bench::HeapAllocations(), phys = Bench::BulletAllocations();
    for (auto _ : state)
        lane.rt->Frame();
    ReportAllocs(state, heap, phys);
    state.counters["hits"] = double(lane.magnet->lastHits);
}
BENCHMARK(BM_LaneEngineStep)
    ->Arg(100)
    ->Arg(400)
    ->Arg(1600)
    ->Arg(6400)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kTimedSteps);

void BM_LaneRawStep(benchmark::State& state) {
    RawLane lane(int(state.range(0)), false);
    long heap = Bench::HeapAllocations(), phys = Bench::BulletAllocations();
    for (auto _ : state)
        lane.Step();
    ReportAllocs(state, heap, phys);
    state.counters["hits"] = double(lane.found.size());
}
BENCHMARK(BM_LaneRawStep)
    ->Arg(100)
    ->Arg(400)
    ->Arg(1600)
    ->Arg(6400)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kTimedSteps);

// Why the collision matrix keeps coins from touching each other: with coin-coin contacts every
// pile the magnet gathers becomes a large contact island.
void BM_LaneRawStepCoinsCollide(benchmark::State& state) {
    RawLane lane(kDefaultLaneCoins, true);
    for (auto _ : state)
        lane.Step();
    state.counters["hits"] = double(lane.found.size());
}
BENCHMARK(BM_LaneRawStepCoinsCollide)->Unit(benchmark::kMicrosecond)->Iterations(kTimedSteps);

// The magnet and the physics step by themselves, without the rest of the frame loop around them.
void BM_LaneEnginePhysicsStepOnly(benchmark::State& state) {
    EngineLane lane(kDefaultLaneCoins, true);
    long heap = Bench::HeapAllocations(), phys = Bench::BulletAllocations();
    for (auto _ : state) {
        lane.magnet->FixedUpdate();
        lane.world->PhysicsStep(kStep);
    }
    ReportAllocs(state, heap, phys);
}
BENCHMARK(BM_LaneEnginePhysicsStepOnly)->Unit(benchmark::kMicrosecond)->Iterations(kTimedSteps);

// The lane with the line in it: what one rope (the default 16 particles, 64 solver passes) adds.
void BM_LaneEngineStepWithRope(benchmark::State& state) {
    EngineLane lane(kDefaultLaneCoins, true, true);
    long heap = Bench::HeapAllocations(), phys = Bench::BulletAllocations();
    for (auto _ : state)
        lane.rt->Frame();
    ReportAllocs(state, heap, phys);
}
BENCHMARK(BM_LaneEngineStepWithRope)->Unit(benchmark::kMicrosecond)->Iterations(kTimedSteps);

void BM_LaneSphereQuery(benchmark::State& state) {
    EngineLane lane(kDefaultLaneCoins, false);
    std::vector<Collider*> found;
    found.reserve(512);
    uint32_t mask = LayerMask::GetMask({"Coin"});
    float mid = (kLaneWidth - 1) * kSpacing * 0.5f;
    glm::vec3 at{mid, kCoinRadius, mid};
    long heap = Bench::HeapAllocations(), phys = Bench::BulletAllocations();
    for (auto _ : state) {
        Physics::OverlapSphereNonAlloc(at, kMagnetRadius, found, mask);
        benchmark::DoNotOptimize(found.data());
    }
    ReportAllocs(state, heap, phys);
    state.counters["hits"] = double(found.size());
}
BENCHMARK(BM_LaneSphereQuery)->Unit(benchmark::kMicrosecond);

// ---- building and unloading a scene of bodies --------------------------------------------------

glm::vec3 GridPosition(int i, int rows) {
    return {float(i % rows) * kSpacing, kCoinRadius, float(i / rows) * kSpacing};
}

// Made in code the way a spawner or a scene file makes a coin: the body first, then its collider,
// then the collider's size.
GameObject* MakeCoin(Scene& scene, const glm::vec3& at, int layer) {
    auto* coin = GameObject::Create("Coin", scene);
    coin->SetLayer(layer);
    coin->transform().SetPosition(at);
    coin->AddComponent<Rigidbody>()->SetDrag(kCoinDrag);
    coin->AddComponent<SphereCollider>()->SetRadius(kCoinRadius);
    return coin;
}

struct EngineWorld {
    std::unique_ptr<Runtime> rt;
    PhysicsWorld* world = nullptr;
    EngineWorld() {
        RuntimeOptions options;
        options.headlessFrameTime = kStep;
        RegisterPhysicsTypes();
        rt = std::make_unique<Runtime>(options);
        RegisterEngineLoaders(*rt);
        world = rt->AddSystem(std::make_unique<PhysicsWorld>());
    }
};

// A floor and `count` coins, then one step so that the world has found its pairs.
[[gnu::noinline]] Scene* BuildEngineScene(PhysicsWorld& world, int count) {
    Scene* scene = SceneManager::CreateScene("Build");
    auto* floor = GameObject::Create("Floor", *scene);
    floor->SetLayer(LayerMask::NameToLayer("Lane"));
    floor->transform().SetPosition({40, -0.5f, 40});
    floor->AddComponent<BoxCollider>()->SetSize({200, 1, 200});
    int layer = LayerMask::NameToLayer("Coin");
    int rows = int(std::sqrt(double(count)));
    for (int i = 0; i < count; ++i)
        MakeCoin(*scene, GridPosition(i, rows), layer);
    world.PhysicsStep(kStep);
    return scene;
}

[[gnu::noinline]] void UnloadEngineScene(Scene* scene) { SceneManager::UnloadScene(scene); }

struct RawWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    RawWorld() { world.setGravity(btVector3(0, -9.81f, 0)); }
};

// The same bodies made directly, each with a shape of its own as the engine's colliders have.
[[gnu::noinline]] void BuildRawScene(RawWorld& raw, int count) {
    raw.shapes.push_back(std::make_unique<btBoxShape>(btVector3(100, 0.5f, 100)));
    btRigidBody::btRigidBodyConstructionInfo floorInfo(0, nullptr, raw.shapes.back().get());
    floorInfo.m_startWorldTransform.setOrigin(btVector3(40, -0.5f, 40));
    raw.bodies.push_back(std::make_unique<btRigidBody>(floorInfo));
    raw.world.addRigidBody(raw.bodies.back().get(), RawLane::kFloorGroup, RawLane::kCoinGroup);
    int rows = int(std::sqrt(double(count)));
    for (int i = 0; i < count; ++i) {
        raw.shapes.push_back(std::make_unique<btSphereShape>(kCoinRadius));
        btVector3 inertia;
        raw.shapes.back()->calculateLocalInertia(1, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, raw.shapes.back().get(), inertia);
        glm::vec3 p = GridPosition(i, rows);
        info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
        raw.bodies.push_back(std::make_unique<btRigidBody>(info));
        raw.world.addRigidBody(raw.bodies.back().get(), RawLane::kCoinGroup, RawLane::kFloorGroup);
    }
    raw.world.stepSimulation(kStep, 0);
}

[[gnu::noinline]] void UnloadRawScene(RawWorld& raw) {
    for (auto it = raw.bodies.rbegin(); it != raw.bodies.rend(); ++it)
        raw.world.removeRigidBody(it->get());
    raw.bodies.clear();
    raw.shapes.clear();
}

using Clock = std::chrono::steady_clock;
double Millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Times building and then unloading the scene once per iteration, each phase on its own clock.
template <class Build, class Unload>
void TimeBuildAndUnload(benchmark::State& state, Build build, Unload unload) {
    double buildMs = 0, unloadMs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto built = build();
        auto t1 = Clock::now();
        unload(built);
        auto t2 = Clock::now();
        buildMs += Millis(t1 - t0);
        unloadMs += Millis(t2 - t1);
    }
    state.counters["build_ms"] = buildMs / double(state.iterations());
    state.counters["unload_ms"] = unloadMs / double(state.iterations());
}

void BM_SceneBuildUnloadEngine(benchmark::State& state) {
    EngineWorld w;
    const int count = int(state.range(0));
    TimeBuildAndUnload(
        state, [&] { return BuildEngineScene(*w.world, count); },
        [](Scene* scene) { UnloadEngineScene(scene); });
}
BENCHMARK(BM_SceneBuildUnloadEngine)->Arg(400)->Arg(6400)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SceneBuildUnloadRaw(benchmark::State& state) {
    RawWorld raw;
    const int count = int(state.range(0));
    TimeBuildAndUnload(
        state,
        [&] {
            BuildRawScene(raw, count);
            return &raw;
        },
        [](RawWorld* built) { UnloadRawScene(*built); });
}
BENCHMARK(BM_SceneBuildUnloadRaw)->Arg(400)->Arg(6400)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- pooled bodies -----------------------------------------------------------------------------

// A pool hands a coin out and takes it back many times a second; with `range(0)` coins in the
// world, one cycle deactivates a coin and activates it again, and `range(1)` steps the world after
// each half so the body really leaves and re-enters the simulation.
[[gnu::noinline]] void PoolCycle(GameObject& coin, PhysicsWorld& world, bool step) {
    coin.SetActive(false);
    if (step) world.PhysicsStep(kStep);
    coin.SetActive(true);
    if (step) world.PhysicsStep(kStep);
}

void BM_PoolCycle(benchmark::State& state) {
    EngineWorld w;
    int count = int(state.range(0));
    bool step = state.range(1) != 0;
    Scene* scene = BuildEngineScene(*w.world, count);
    std::vector<GameObject*> pooled;
    for (GameObject* g : scene->GetRootGameObjects())
        if (pooled.size() < 16 && g->name() == "Coin") pooled.push_back(g);
    // The first cycles settle the world's own storage.
    for (GameObject* g : pooled)
        PoolCycle(*g, *w.world, step);
    long heap = Bench::HeapAllocations(), phys = Bench::BulletAllocations();
    size_t i = 0;
    for (auto _ : state)
        PoolCycle(*pooled[i++ % pooled.size()], *w.world, step);
    double n = double(state.iterations());
    state.counters["heap_allocs_per_cycle"] = double(Bench::HeapAllocations() - heap) / n;
    state.counters["physics_allocs_per_cycle"] = double(Bench::BulletAllocations() - phys) / n;
}
BENCHMARK(BM_PoolCycle)
    ->Args({100, 0})
    ->Args({6400, 0})
    ->Args({100, 1})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000);

// A pool's copies wait parked in the world; they should cost a step nothing. 100 coins in play and
// `range(0)` more parked: the step should take as long with 6,300 parked as with none.
void BM_StepWithParked(benchmark::State& state) {
    EngineWorld w;
    const int parked = int(state.range(0));
    Scene* scene = BuildEngineScene(*w.world, 100 + parked);
    int n = 0;
    for (GameObject* g : scene->GetRootGameObjects())
        if (g->name() == "Coin" && n++ >= 100) g->SetActive(false);
    for (int i = 0; i < kWarmupSteps; ++i)
        w.world->PhysicsStep(kStep);
    long heap = Bench::HeapAllocations(), phys = Bench::BulletAllocations();
    for (auto _ : state)
        w.world->PhysicsStep(kStep);
    ReportAllocs(state, heap, phys);
}
BENCHMARK(BM_StepWithParked)
    ->ArgName("parked")
    ->Arg(0)
    ->Arg(6300)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(500);

// ---- many colliders in one scene file -----------------------------------------------------------

// N one-metre boxes 1.5 m apart on a square grid, each on a child of one holder, loaded from a
// scene file: `range(1)` 0 leaves them as scenery, 1 makes the holder a kinematic body, so they
// make up its shape; 4,000 stays inside what one scene file may hold (4,096 components). Each
// iteration loads the scene and steps once (the body's shape is finished before the
// step); the time per collider should stay flat as N grows.
constexpr float kGridSpacing = 1.5f;

std::filesystem::path WriteManyCollidersScene(int n, bool underBody) {
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / ("tidewick-physics-bench-" + std::to_string(::getpid()));
    fs::create_directories(root / "Scenes");
    const int side = std::max(1, int(std::sqrt(double(n))));
    auto spot = [side](int i) {
        return nlohmann::json::array({float(i % side) * kGridSpacing, 0.f, float(i / side) * kGridSpacing});
    };
    // Each box on a child object of its own: an object holds at most 64 components, so N boxes
    // cannot sit on the holder itself.
    nlohmann::json children = nlohmann::json::array();
    for (int i = 0; i < n; ++i)
        children.push_back(
            {{"name", "Part"}, {"position", spot(i)}, {"components", {{{"type", "BoxCollider"}}}}});
    nlohmann::json holder = {{"name", "Holder"}, {"children", children}};
    if (underBody) holder["components"] = {{{"type", "Rigidbody"}, {"isKinematic", true}}};
    std::ofstream(root / "Scenes" / "ManyColliders.scene.json")
        << nlohmann::json{{"objects", nlohmann::json::array({holder})}}.dump();
    return root;
}

void BM_LoadManyColliders(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::filesystem::path root = WriteManyCollidersScene(n, state.range(1) != 0);
    {
        RuntimeOptions options;
        options.headlessFrameTime = kStep;
        options.assetRoots = {root.string()};
        RegisterPhysicsTypes();
        Runtime rt(options);
        RegisterEngineLoaders(rt);
        PhysicsWorld* world = rt.AddSystem(std::make_unique<PhysicsWorld>());
        for (auto _ : state) {
            Scene* scene = rt.Scenes().LoadNow("ManyColliders", LoadSceneMode::Additive);
            world->PhysicsStep(kStep);
            benchmark::DoNotOptimize(scene);
            state.PauseTiming();
            SceneManager::UnloadScene(scene);
            state.ResumeTiming();
        }
        state.counters["time_per_collider"] = benchmark::Counter(
            double(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_LoadManyColliders)
    ->ArgNames({"colliders", "underBody"})
    ->Args({1000, 0})
    ->Args({4000, 0})
    ->Args({1000, 1})
    ->Args({4000, 1})
    ->Unit(benchmark::kMillisecond);

// ---- resting coins -----------------------------------------------------------------------------

// A lane whose coins have all come to rest: what a step costs for each of them, in the engine and
// on the library alone (whose default setup refreshes every box each step).
constexpr int kSettleSteps = 200;

[[gnu::noinline]] void IdleEngineStep(PhysicsWorld& world) { world.PhysicsStep(kStep); }
[[gnu::noinline]] void IdleRawStep(RawWorld& raw) { raw.world.stepSimulation(kStep, 0); }

void BM_IdleStepEngine(benchmark::State& state) {
    EngineWorld w;
    BuildEngineScene(*w.world, int(state.range(0)));
    for (int i = 0; i < kSettleSteps; ++i)
        w.world->PhysicsStep(kStep);
    long heap = Bench::HeapAllocations(), phys = Bench::BulletAllocations();
    for (auto _ : state)
        IdleEngineStep(*w.world);
    ReportAllocs(state, heap, phys);
    state.counters["ns_per_coin"] =
        benchmark::Counter(double(state.iterations()) * double(state.range(0)),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_IdleStepEngine)->Arg(6400)->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_IdleStepRaw(benchmark::State& state) {
    RawWorld raw;
    BuildRawScene(raw, int(state.range(0)));
    for (int i = 0; i < kSettleSteps; ++i)
        raw.world.stepSimulation(kStep, 0);
    for (auto _ : state)
        IdleRawStep(raw);
    state.counters["ns_per_coin"] =
        benchmark::Counter(double(state.iterations()) * double(state.range(0)),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    UnloadRawScene(raw);
}
BENCHMARK(BM_IdleStepRaw)->Arg(6400)->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace
