// The lane scene: 400 coins resting in rows on a floor, a magnet moving over them that pulls every
// coin within 8 m each physics step. Run through the engine and on the physics library directly
// with the same bodies, so the engine's own cost per step can be read off.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletDynamicsCommon.h>

#include "bench/AllocationCounter.h"
#include "engine/runtime/EngineTypes.h"
#include "engine/runtime/Runtime.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Rope.h"
#include "engine/physics/RopeParticleAttachment.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"

// Bullet's own allocations are counted through its allocation hook, ours by the program-wide
// counter, so the steady state can be shown to allocate nothing.
namespace {
std::atomic<long> physicsAllocs{0};
} // namespace

namespace {
using namespace Engine;

constexpr int kRows = 20;
constexpr float kSpacing = 1.0f;
constexpr float kCoinRadius = 0.3f;
constexpr float kMagnetRadius = 8.f;
constexpr float kPull = 0.2f;
constexpr float kCoinDrag = 1.f;
constexpr float kStep = 0.02f;
constexpr int kWarmupSteps = 100;
// Engine and library runs take the same number of steps, so their coins travel the same paths.
constexpr int kTimedSteps = 500;

void* CountedPhysicsAlloc(size_t n) {
    physicsAllocs.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n);
}
void CountedPhysicsFree(void* p) {
    std::free(p);
}
struct InstallPhysicsHook {
    InstallPhysicsHook() { btAlignedAllocSetCustom(CountedPhysicsAlloc, CountedPhysicsFree); }
} installPhysicsHook;

glm::vec3 CoinPosition(int i) {
    return {float(i % kRows) * kSpacing, kCoinRadius, float(i / kRows) * kSpacing};
}
// The magnet circles the middle of the lane, a little under one turn every 9 seconds. The pull is
// gentle, so the coins drift towards it rather than piling up under it, as they do in play before
// they are reeled in.
glm::vec3 MagnetAt(long step) {
    float t = float(step) * kStep * 0.7f;
    float mid = (kRows - 1) * kSpacing * 0.5f;
    return {mid + 4.f * std::cos(t), kCoinRadius, mid + 4.f * std::sin(t)};
}

// The game side of the lane: pulls what the sphere finds, every physics step.
struct Magnet : Component {
    uint32_t mask = 0;
    long step = 0;
    std::vector<Collider*> found;
    size_t lastHits = 0;
    void FixedUpdate() override {
        glm::vec3 at = MagnetAt(step++);
        Physics::OverlapSphereNonAlloc(at, kMagnetRadius, found, mask);
        lastHits = found.size();
        for (Collider* c : found)
            if (Rigidbody* rb = c->attachedRigidbody()) {
                glm::vec3 d = at - rb->position();
                float len = std::sqrt(d.x * d.x + d.z * d.z);
                if (len > 1e-4f) rb->AddForce(glm::vec3(d.x, 0, d.z) * (kPull / len));
            }
    }
};

struct EngineLane {
    std::unique_ptr<Runtime> rt;
    PhysicsWorld* world = nullptr;
    Magnet* magnet = nullptr;

    explicit EngineLane(bool withMagnet, bool withLine = false) {
        RuntimeOptions options;
        options.headlessFrameTime = kStep;
        RegisterPhysicsTypes();
        rt = std::make_unique<Runtime>(options);
        RegisterEngineLoaders(*rt);
        world = rt->AddSystem(std::make_unique<PhysicsWorld>());
        SceneManager::CreateScene("Lane");
        auto* floor = GameObject::Create("Floor");
        floor->SetLayer(LayerMask::NameToLayer("Lane"));
        floor->transform().SetPosition({10, -0.5f, 10});
        floor->AddComponent<BoxCollider>()->SetSize({60, 1, 60});
        int coinLayer = LayerMask::NameToLayer("Coin");
        for (int i = 0; i < kRows * kRows; ++i) {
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
            magnet->found.reserve(512);
        }
        if (withLine) AddLine();
        rt->RunFrames(kWarmupSteps);
    }

    // The fishing line over the lane: a rope from a rod tip to a weight that swings on it.
    void AddLine() {
        float mid = (kRows - 1) * kSpacing * 0.5f;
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
    btBoxShape floorShape{btVector3(30, 0.5f, 30)};
    btSphereShape coinShape{kCoinRadius};
    std::unique_ptr<btRigidBody> floor;
    std::vector<std::unique_ptr<btRigidBody>> coins;
    std::vector<btRigidBody*> found;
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

    explicit RawLane(bool coinsCollide) {
        world.setGravity(btVector3(0, -9.81f, 0));
        btRigidBody::btRigidBodyConstructionInfo floorInfo(0, nullptr, &floorShape);
        floorInfo.m_startWorldTransform.setOrigin(btVector3(10, -0.5f, 10));
        floor = std::make_unique<btRigidBody>(floorInfo);
        world.addRigidBody(floor.get(), kFloorGroup, kCoinGroup);
        btVector3 inertia;
        coinShape.calculateLocalInertia(1, inertia);
        float damping = 1.f - std::pow(1.f + kCoinDrag * kStep, -1.f / kStep);
        for (int i = 0; i < kRows * kRows; ++i) {
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &coinShape, inertia);
            glm::vec3 p = CoinPosition(i);
            info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
            info.m_linearDamping = damping;
            info.m_angularDamping = 1.f - std::pow(1.f + 0.05f * kStep, -1.f / kStep);
            coins.push_back(std::make_unique<btRigidBody>(info));
            world.addRigidBody(coins.back().get(), kCoinGroup, kFloorGroup | (coinsCollide ? kCoinGroup : 0));
        }
        found.reserve(512);
        for (int i = 0; i < kWarmupSteps; ++i)
            Step();
    }
    ~RawLane() {
        for (auto& c : coins)
            world.removeRigidBody(c.get());
        world.removeRigidBody(floor.get());
    }
    void Step() {
        glm::vec3 m = MagnetAt(step++);
        btVector3 at(m.x, m.y, m.z);
        btVector3 r(kMagnetRadius + kCoinRadius, kMagnetRadius + kCoinRadius, kMagnetRadius + kCoinRadius);
        found.clear();
        Gather gather;
        gather.out = &found;
        gather.center = at;
        broadphase.aabbTest(at - r, at + r, gather);
        for (btRigidBody* b : found) {
            btVector3 d = at - b->getWorldTransform().getOrigin();
            d.setY(0);
            float len = d.length();
            if (len > 1e-4f) b->applyCentralForce(d * (kPull / len));
            b->activate();
        }
        world.stepSimulation(kStep, 0);
    }
};

void ReportAllocs(benchmark::State& state, long heapBefore, long physicsBefore) {
    double n = double(state.iterations());
    state.counters["heap_allocs_per_step"] = double(Bench::HeapAllocations() - heapBefore) / n;
    state.counters["physics_allocs_per_step"] = double(physicsAllocs.load() - physicsBefore) / n;
}

void BM_LaneEngineStep(benchmark::State& state) {
    EngineLane lane(true);
    long heap = Bench::HeapAllocations(), phys = physicsAllocs.load();
    for (auto _ : state)
        lane.rt->Frame();
    ReportAllocs(state, heap, phys);
    state.counters["hits"] = double(lane.magnet->lastHits);
}
BENCHMARK(BM_LaneEngineStep)->Unit(benchmark::kMicrosecond)->Iterations(kTimedSteps);

void BM_LaneRawStep(benchmark::State& state) {
    RawLane lane(false);
    long heap = Bench::HeapAllocations(), phys = physicsAllocs.load();
    for (auto _ : state)
        lane.Step();
    ReportAllocs(state, heap, phys);
    state.counters["hits"] = double(lane.found.size());
}
BENCHMARK(BM_LaneRawStep)->Unit(benchmark::kMicrosecond)->Iterations(kTimedSteps);

// Why the collision matrix keeps coins from touching each other: with coin-coin contacts every
// pile the magnet gathers becomes a large contact island.
void BM_LaneRawStepCoinsCollide(benchmark::State& state) {
    RawLane lane(true);
    for (auto _ : state)
        lane.Step();
    state.counters["hits"] = double(lane.found.size());
}
BENCHMARK(BM_LaneRawStepCoinsCollide)->Unit(benchmark::kMicrosecond)->Iterations(kTimedSteps);

// The magnet and the physics step by themselves, without the rest of the frame loop around them.
void BM_LaneEnginePhysicsStepOnly(benchmark::State& state) {
    EngineLane lane(true);
    long heap = Bench::HeapAllocations(), phys = physicsAllocs.load();
    for (auto _ : state) {
        lane.magnet->FixedUpdate();
        lane.world->PhysicsStep(kStep);
    }
    ReportAllocs(state, heap, phys);
}
BENCHMARK(BM_LaneEnginePhysicsStepOnly)->Unit(benchmark::kMicrosecond)->Iterations(kTimedSteps);

// The lane with the line in it: what one rope (the default 16 particles, 64 solver passes) adds.
void BM_LaneEngineStepWithRope(benchmark::State& state) {
    EngineLane lane(true, true);
    long heap = Bench::HeapAllocations(), phys = physicsAllocs.load();
    for (auto _ : state)
        lane.rt->Frame();
    ReportAllocs(state, heap, phys);
}
BENCHMARK(BM_LaneEngineStepWithRope)->Unit(benchmark::kMicrosecond)->Iterations(kTimedSteps);

void BM_LaneSphereQuery(benchmark::State& state) {
    EngineLane lane(false);
    std::vector<Collider*> found;
    found.reserve(512);
    uint32_t mask = LayerMask::GetMask({"Coin"});
    float mid = (kRows - 1) * kSpacing * 0.5f;
    glm::vec3 at{mid, kCoinRadius, mid};
    long heap = Bench::HeapAllocations(), phys = physicsAllocs.load();
    for (auto _ : state) {
        Physics::OverlapSphereNonAlloc(at, kMagnetRadius, found, mask);
        benchmark::DoNotOptimize(found.data());
    }
    ReportAllocs(state, heap, phys);
    state.counters["hits"] = double(found.size());
}
BENCHMARK(BM_LaneSphereQuery)->Unit(benchmark::kMicrosecond);

} // namespace
