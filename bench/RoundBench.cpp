// Whole rounds of the first level, headless, booted the way the program boots (start scene, then
// the manager scene, then the level), played through the scripted finger: a start tap, then a
// finger held down and swept from side to side to steer until the round is over. The lane is laid
// at a stored Income level, so its size is the one a player at that level sees.
//
// Then the lane of that level against the physics library: the library's own world is filled with
// copies of the bodies the engine holds at that moment, and both are stepped under the same pull.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletDynamicsCommon.h>

#include "bench/AllocationCounter.h"
#include "bench/BulletAllocations.h"
#include "bench/Samples.h"
#include "bench/SqliteAllocations.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ScriptedInput.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Rope.h"
#include "engine/physics/SphereCollider.h"
#include "engine/prefs/Preferences.h"
#include "engine/render/Camera.h"
#include "engine/runtime/EngineTypes.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "game/composition/GameTypes.h"
#include "game/core/MainManager.h"
#include "game/economy/CurrencyManager.h"
#include "game/gameplay/Collectable.h"
#include "game/gameplay/GameFlowManager.h"
#include "game/ui/MenuManager.h"

namespace {
using Clock = std::chrono::steady_clock;
using Orvo::Tidewick::GameFlowManager;

// The stored level of the Income track, read when the level's upgrades are applied.
constexpr const char* kIncomeLevelKey = "Incomelvl";
// Where the start tap puts the cast: on the lane, off to the side of the first level's big
// objects, so that every round is a round of coins and the level is not won part-way.
constexpr float kCastX = -5.f;
constexpr float kCastZ = 20.f;
// A round is over in well under a minute; one that is not has gone wrong.
constexpr int kRoundFrameLimit = 60 * 120;
// Rounds timed per benchmark run, after one untimed round that warms every pool and buffer.
constexpr int kTimedRounds = 3;
// A player's sweep: 120 pixels to either side and back, once every three seconds.
constexpr float kSweepPixels = 120.f;
constexpr float kSweepSeconds = 3.f;
// Frames and fixed steps of the timed rounds are kept in storage made before timing begins.
constexpr size_t kSampleCapacity = 64 * 1024;

// Brackets the physics step inside the frame loop. Joined last, its FixedStep runs after every
// other system's and its PhysicsStep after theirs, so what lies between is the physics world's
// step: body sync, the library's step, write-back and triggers.
class StepTimer final : public Engine::System {
public:
    const char* name() const override { return "StepTimer"; }
    void FixedStep(float) override { began_ = Clock::now(); }
    void PhysicsStep(float) override {
        if (recording && samples.size() < samples.capacity())
            samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - began_).count());
    }
    bool recording = false;
    std::vector<double> samples;

private:
    Clock::time_point began_;
};

using Bench::Median;
using Bench::Worst;

// The game booted as the program boots it, headless, with the Income track at `incomeLevel`.
struct BootedLevel {
    std::unique_ptr<Engine::Runtime> rt;
    StepTimer* steps = nullptr;

    explicit BootedLevel(int incomeLevel, uint64_t seed = 7) {
        Engine::Log::SetEcho(false);
        Engine::RegisterEngineTypes();
        Orvo::RegisterGameTypes();
        Engine::RuntimeOptions o;
        o.defaultSystems = true;
        o.seed = seed;
        rt = std::make_unique<Engine::Runtime>(o);
        Engine::RegisterEngineLoaders(*rt);
        steps = rt->AddSystem(std::make_unique<StepTimer>());
        steps->samples.reserve(kSampleCapacity);
        Engine::Preferences::SetInt(kIncomeLevelKey, incomeLevel);
        rt->Scenes().LoadNow("EmptyScene", Engine::LoadSceneMode::Single);
    }

    static GameFlowManager* Flow() { return Engine::Objects::FindObjectOfType<GameFlowManager>(); }
    static Engine::GameObject* Prompt() {
        auto* menu = Engine::Objects::FindObjectOfType<Orvo::Managers::MenuManager>();
        return menu ? menu->StartPrompt() : nullptr;
    }
    static bool PromptUp() {
        Engine::GameObject* prompt = Prompt();
        GameFlowManager* flow = Flow();
        return prompt && prompt->activeInHierarchy() && flow && !flow->ShotActionFlag();
    }

    // Runs until the level is in and its start prompt is up, then a second more, as a player takes
    // a moment before the first tap.
    bool WaitForPrompt() {
        for (int i = 0; i < 1200 && !PromptUp(); ++i) {
            rt->Frame();
            if (rt->exitCode() != 0) return false;
        }
        if (!PromptUp()) return false;
        rt->RunFrames(60);
        return PromptUp();
    }

    // Coins in play: out of the pool and not parked out of sight.
    static std::vector<glm::vec3> LaidCoins() {
        std::vector<glm::vec3> out;
        for (auto* c : Engine::Objects::FindObjectsOfType<Orvo::Tidewick::Collectable>(true)) {
            const glm::vec3 at = c->transform().position();
            if (c->gameObject().activeInHierarchy() && !c->BigObject && at.z > -100.f) out.push_back(at);
        }
        return out;
    }
};

// Plays rounds of the booted level, keeping what each frame cost and allocated.
struct RoundPlayer {
    // Heap allocations of the frames counted.
    struct Allocations {
        long frames = 0;
        long total = 0;
        long allocatingFrames = 0;
        long worstFrame = 0;
        void Add(long allocs) {
            ++frames;
            total += allocs;
            if (allocs > 0) ++allocatingFrames;
            worstFrame = std::max(worstFrame, allocs);
        }
        double PerFrame() const { return frames > 0 ? double(total) / double(frames) : 0; }
    };

    BootedLevel& level;
    std::vector<double> frames;
    // Every frame after the level's first one, and the timed rounds' frames alone.
    Allocations afterFirstFrame;
    Allocations timed;
    // What the preference store's database allocated in the frames after the level's first one,
    // and the store's writes in them (each coin earned writes the purse).
    Allocations sqliteAfterFirstFrame;
    // What the physics library allocated through its own allocator in the same frames.
    Allocations bulletAfterFirstFrame;
    uint64_t prefsWrites = 0;
    long levelLoadAllocs = 0;
    bool counting = false;
    bool recording = false;
    std::string error;

    explicit RoundPlayer(BootedLevel& l) : level(l) { frames.reserve(kSampleCapacity); }

    // Counts what goes through operator new, and apart from it what the preference store's
    // database and the physics library allocate, each through an allocator of its own.
    void Frame() {
        const long before = Bench::HeapAllocations();
        const long sqliteBefore = Bench::SqliteAllocations();
        const long bulletBefore = Bench::BulletAllocations();
        const uint64_t writesBefore = Engine::Preferences::revision();
        const auto began = Clock::now();
        level.rt->Frame();
        const auto took = Clock::now() - began;
        const long allocs = Bench::HeapAllocations() - before;
        if (!counting) {
            levelLoadAllocs += allocs;
            return;
        }
        afterFirstFrame.Add(allocs);
        sqliteAfterFirstFrame.Add(Bench::SqliteAllocations() - sqliteBefore);
        bulletAfterFirstFrame.Add(Bench::BulletAllocations() - bulletBefore);
        prefsWrites += Engine::Preferences::revision() - writesBefore;
        if (!recording) return;
        timed.Add(allocs);
        if (frames.size() < frames.capacity())
            frames.push_back(std::chrono::duration<double, std::micro>(took).count());
    }

    // Runs the boot up to and including the level's first frame: the frame after the one its
    // scene came in on, in which its objects have their first Start.
    bool RunToLevelsFirstFrame() {
        for (int i = 0; i < 1200 && !BootedLevel::Flow(); ++i) {
            Frame();
            if (level.rt->exitCode() != 0) return Fail("the program ended");
        }
        if (!BootedLevel::Flow()) return Fail("the first level did not come up");
        Frame();
        return true;
    }

    // As BootedLevel::WaitForPrompt, through this player's counted frames.
    bool WaitForPrompt() {
        for (int i = 0; i < 1200 && !BootedLevel::PromptUp(); ++i)
            Frame();
        if (!BootedLevel::PromptUp()) return Fail("the start prompt did not come up");
        for (int i = 0; i < 60; ++i)
            Frame();
        return BootedLevel::PromptUp() || Fail("the start prompt went away");
    }

    static void Script(Engine::ScriptedInput s) { Engine::InputSystem::Current()->SetScript(std::move(s)); }

    // From the prompt up to the prompt back: tap, wait for the line to be handed over, steer with a
    // held finger until the round has ended, let go.
    bool PlayRound() {
        GameFlowManager* flow = BootedLevel::Flow();
        Engine::Camera* camera = Engine::Camera::main();
        if (!flow || !camera) return Fail("no level or camera");
        const glm::vec3 p = camera->WorldToScreenPoint({kCastX, 0.f, kCastZ});
        const glm::vec2 tap{std::round(p.x), std::round(p.y)};
        const int64_t now = Engine::Time::frameCount();
        Script(Engine::ScriptedInput().Press(now + 1, tap).Release(now + 2, tap));
        int frame = 0;
        for (; frame < 10 && !flow->ShotActionFlag(); ++frame)
            Frame();
        if (!flow->ShotActionFlag()) return Fail("the start tap did not cast");
        // Steering is handed over once the reel lock is lifted.
        for (; frame < kRoundFrameLimit && flow->PullTheRodFlag(); ++frame)
            Frame();
        const glm::vec2 hold{tap.x, tap.y * 0.6f};
        Script(Engine::ScriptedInput().Press(Engine::Time::frameCount() + 1, hold));
        Frame();
        const float steerStart = Engine::Time::time();
        glm::vec2 finger = hold;
        for (; frame < kRoundFrameLimit && flow->ShotActionFlag(); ++frame) {
            const float phase = (Engine::Time::time() - steerStart) / kSweepSeconds * 6.2831853f;
            finger = {std::round(hold.x + kSweepPixels * std::sin(phase)), hold.y};
            Script(Engine::ScriptedInput().Move(Engine::Time::frameCount() + 1, finger));
            Frame();
        }
        if (flow->ShotActionFlag()) return Fail("the round did not end");
        Script(Engine::ScriptedInput().Release(Engine::Time::frameCount() + 1, finger));
        for (int i = 0; i < 600 && !BootedLevel::PromptUp(); ++i)
            Frame();
        if (!BootedLevel::PromptUp()) return Fail("the start prompt did not come back");
        if (flow->BigObjectCounter() >= flow->TargetBigObjectCount() && flow->TargetBigObjectCount() > 0)
            return Fail("the level was won; the cast should stay clear of its big objects");
        // A player's pause before the next tap.
        for (int i = 0; i < 30; ++i)
            Frame();
        return true;
    }

    bool Fail(const char* why) {
        error = why;
        return false;
    }
};

int Money() {
    auto* wallet = Orvo::Managers::MainManager::Instance()->CurrencyManager();
    return wallet && !wallet->currencies.empty() ? wallet->currencies[0].currencyAmount : 0;
}

// One iteration is one whole round; its time is the round's wall time.
//
// Heap allocations are counted from the frame after the level's first frame to the end:
// the wait for the start prompt, one untimed round and the timed rounds. "allocs_per_frame",
// "worst_frame_allocs" and "allocating_frames" are over all of those frames, the figure a player's
// device sees once the level is in; "timed_allocs_per_frame" is the timed rounds alone, and
// "level_load_allocs" what the boot made up to and including the level's first frame.
// "sqlite_allocs_per_frame" and "sqlite_worst_frame_allocs" are the preference store's database
// over the same frames as "allocs_per_frame", the "bullet_" ones the physics library's own
// allocator over them, "prefs_writes" the store's writes in them and
// "sqlite_allocs_per_prefs_write" the first over the second. The store is in memory, as in every
// headless run; bench/PreferenceBench.cpp has a write to a store on disk.
void BM_RoundLevel1(benchmark::State& state) {
    const int income = static_cast<int>(state.range(0));
    BootedLevel level(income);
    RoundPlayer player(level);
    if (!player.RunToLevelsFirstFrame()) {
        state.SkipWithError(player.error.c_str());
        return;
    }
    player.counting = true;
    if (!player.WaitForPrompt()) {
        state.SkipWithError(player.error.c_str());
        return;
    }
    const size_t coins = BootedLevel::LaidCoins().size();
    if (!player.PlayRound()) {
        state.SkipWithError(player.error.c_str());
        return;
    }
    player.recording = true;
    level.steps->recording = true;
    const float gameStart = Engine::Time::time();
    const int moneyStart = Money();
    Clock::duration wall{};
    for (auto _ : state) {
        const auto began = Clock::now();
        if (!player.PlayRound()) {
            state.SkipWithError(player.error.c_str());
            return;
        }
        wall += Clock::now() - began;
    }
    const double gameSeconds = Engine::Time::time() - gameStart;
    const double n = double(player.frames.size());
    state.counters["coins_laid"] = double(coins);
    state.counters["money_per_round"] = double(Money() - moneyStart) / double(state.iterations());
    state.counters["frames_per_round"] = n / double(state.iterations());
    state.counters["frame_median_us"] = Median(player.frames);
    state.counters["frame_worst_us"] = Worst(player.frames);
    state.counters["step_median_us"] = Median(level.steps->samples);
    state.counters["step_worst_us"] = Worst(level.steps->samples);
    state.counters["allocs_per_frame"] = player.afterFirstFrame.PerFrame();
    state.counters["allocating_frames"] = double(player.afterFirstFrame.allocatingFrames);
    state.counters["worst_frame_allocs"] = double(player.afterFirstFrame.worstFrame);
    state.counters["timed_allocs_per_frame"] = player.timed.PerFrame();
    state.counters["level_load_allocs"] = double(player.levelLoadAllocs);
    state.counters["sqlite_allocs_per_frame"] = player.sqliteAfterFirstFrame.PerFrame();
    state.counters["sqlite_worst_frame_allocs"] = double(player.sqliteAfterFirstFrame.worstFrame);
    state.counters["bullet_allocs_per_frame"] = player.bulletAfterFirstFrame.PerFrame();
    state.counters["bullet_allocating_frames"] = double(player.bulletAfterFirstFrame.allocatingFrames);
    state.counters["bullet_worst_frame_allocs"] = double(player.bulletAfterFirstFrame.worstFrame);
    state.counters["prefs_writes"] = double(player.prefsWrites);
    state.counters["sqlite_allocs_per_prefs_write"] =
        player.prefsWrites > 0 ? double(player.sqliteAfterFirstFrame.total) / double(player.prefsWrites) : 0;
    state.counters["game_x_wall"] = gameSeconds / std::chrono::duration<double>(wall).count();
}
// Income 5 is the track's top level (a stored level past it reads as never bought).
BENCHMARK(BM_RoundLevel1)
    ->ArgName("income")
    ->Arg(0)
    ->Arg(5)
    ->Iterations(kTimedRounds)
    ->Unit(benchmark::kMillisecond);

// ---- the lane against the library -------------------------------------------------------------

constexpr float kStep = 0.02f;
constexpr int kWarmupSteps = 100;
constexpr int kTimedSteps = 500;
constexpr float kPullRadius = 6.f;
constexpr float kPull = 2.f;

btVector3 Bt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
btTransform Bt(const glm::vec3& p, const glm::quat& q) {
    return btTransform(btQuaternion(q.x, q.y, q.z, q.w), Bt(p));
}

// The lane the booted level laid, read back from its coins, and a pull that sweeps it from the far
// end to the rod and back, as the magnet does over a round.
struct LanePath {
    glm::vec3 low{0}, high{0};
    static LanePath Of(const std::vector<glm::vec3>& coins) {
        LanePath lane;
        if (coins.empty()) return lane;
        lane.low = lane.high = coins.front();
        for (const glm::vec3& c : coins) {
            lane.low = glm::min(lane.low, c);
            lane.high = glm::max(lane.high, c);
        }
        return lane;
    }
    glm::vec3 At(long step) const {
        const float t = float(step) * kStep;
        const float length = std::max(high.z - low.z, 1.f);
        // Out and back at 4 m/s, weaving 3 m to either side.
        const float along = std::fmod(t * 4.f, 2.f * length);
        const float z = high.z - (along < length ? along : 2.f * length - along);
        return {0.5f * (low.x + high.x) + 3.f * std::sin(t), low.y, z};
    }
};

// The game's level with its lane laid and nothing running but the physics world: the rope is put
// away (the library world below has no soft bodies) and the pull stands in for the magnet's field.
struct EngineLane {
    BootedLevel level;
    Engine::PhysicsWorld* world = nullptr;
    LanePath path;
    uint32_t coinMask = 0;
    std::vector<Engine::Collider*> found;
    long step = 0;
    bool ok = false;

    explicit EngineLane(int income) : level(income) {
        if (!level.WaitForPrompt()) return;
        for (auto* rope : Engine::Objects::FindObjectsOfType<Engine::Rope>())
            rope->gameObject().SetActive(false);
        world = Engine::PhysicsWorld::Current();
        const std::vector<glm::vec3> coins = BootedLevel::LaidCoins();
        path = LanePath::Of(coins);
        coinMask = 1u << Engine::LayerMask::NameToLayer("Coin");
        found.reserve(1024);
        Engine::Physics::SyncTransforms();
        ok = world != nullptr && !coins.empty();
    }
    void Step() {
        const glm::vec3 at = path.At(step++);
        Engine::Physics::OverlapSphereNonAlloc(at, kPullRadius, found, coinMask);
        for (Engine::Collider* c : found)
            if (Engine::Rigidbody* rb = c->attachedRigidbody()) {
                glm::vec3 d = at - rb->position();
                const float len = std::sqrt(d.x * d.x + d.z * d.z);
                if (len > 1e-4f) rb->AddForce(glm::vec3(d.x, 0, d.z) * (kPull / len));
            }
        world->PhysicsStep(kStep);
    }
};

// The engine's shape for a collider at its object's world scale, as the engine measures it.
std::unique_ptr<btCollisionShape> ShapeOf(const Engine::Collider& c) {
    const glm::vec3 s = glm::abs(c.transform().lossyScale());
    if (auto* sphere = dynamic_cast<const Engine::SphereCollider*>(&c))
        return std::make_unique<btSphereShape>(std::abs(sphere->radius()) * std::max({s.x, s.y, s.z}));
    if (auto* box = dynamic_cast<const Engine::BoxCollider*>(&c))
        return std::make_unique<btBoxShape>(Bt(glm::abs(box->size() * s) * 0.5f));
    if (auto* capsule = dynamic_cast<const Engine::CapsuleCollider*>(&c)) {
        const int axis = std::clamp(capsule->direction(), 0, 2);
        const float r = std::abs(capsule->radius()) * std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
        const float half = std::max(0.f, std::abs(capsule->height()) * s[axis] * 0.5f - r);
        if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, 2 * half);
        if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, 2 * half);
        return std::make_unique<btCapsuleShape>(r, 2 * half);
    }
    return nullptr;
}

// The same bodies in the library's own world: every collider and body the engine holds, with its
// shape, pose, mass, damping, freezes and velocity, and the engine's collision matrix as groups
// and masks. Triggers are there as objects without contact response.
struct RawLane {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<btRigidBody*> found;
    LanePath path;
    int coinGroup = 0;
    long step = 0;
    int bodies = 0;

    struct Gather : btBroadphaseAabbCallback {
        std::vector<btRigidBody*>* out = nullptr;
        btVector3 center;
        int group = 0;
        bool process(const btBroadphaseProxy* proxy) override {
            if (!(proxy->m_collisionFilterGroup & group)) return true;
            auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (auto* rb = btRigidBody::upcast(o); rb && !rb->isStaticOrKinematicObject()) out->push_back(rb);
            return true;
        }
    };

    explicit RawLane(const EngineLane& engine) : path(engine.path) {
        world.setGravity(Bt(engine.world->gravity()));
        int masks[32];
        for (int a = 0; a < 32; ++a) {
            masks[a] = 0;
            for (int b = 0; b < 32; ++b)
                if (!engine.world->GetIgnoreLayerCollision(a, b)) masks[a] |= 1 << b;
        }
        coinGroup = 1 << Engine::LayerMask::NameToLayer("Coin");
        auto groupOf = [](const Engine::Collider& c) {
            return 1 << std::clamp(c.gameObject().layer(), 0, 31);
        };
        auto maskOf = [&](const Engine::Collider& c) {
            return masks[std::clamp(c.gameObject().layer(), 0, 31)];
        };

        for (auto* rb : Engine::Objects::FindObjectsOfType<Engine::Rigidbody>()) {
            std::vector<Engine::Collider*> parts;
            for (auto* c : rb->gameObject().GetComponentsInChildren<Engine::Collider>())
                if (c->attachedRigidbody() == rb && !c->isTrigger()) parts.push_back(c);
            if (parts.empty()) continue;
            const glm::vec3 bodyAt = rb->transform().position();
            const glm::quat bodyRot = rb->transform().rotation();
            btCollisionShape* shape = nullptr;
            if (parts.size() == 1 && &parts[0]->gameObject() == &rb->gameObject() &&
                parts[0]->center() == glm::vec3(0)) {
                shapes.push_back(ShapeOf(*parts[0]));
                shape = shapes.back().get();
            } else {
                auto compound = std::make_unique<btCompoundShape>(parts.size() > 8);
                const glm::quat inv = glm::inverse(bodyRot);
                for (auto* c : parts) {
                    shapes.push_back(ShapeOf(*c));
                    const glm::vec3 local = inv * (c->transform().TransformPoint(c->center()) - bodyAt);
                    compound->addChildShape(Bt(local, inv * c->transform().rotation()), shapes.back().get());
                }
                shape = compound.get();
                shapes.push_back(std::move(compound));
            }
            if (!shape) continue;
            const bool kinematic = rb->isKinematic();
            const float mass = kinematic ? 0.f : std::max(rb->mass(), 1e-6f);
            btVector3 inertia(0, 0, 0);
            if (!kinematic) shape->calculateLocalInertia(mass, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
            info.m_startWorldTransform = Bt(bodyAt, bodyRot);
            auto damping = [](float drag) {
                return drag <= 0 ? 0.f : 1.f - std::pow(1.f + drag * kStep, -1.f / kStep);
            };
            info.m_linearDamping = damping(rb->drag());
            info.m_angularDamping = damping(rb->angularDrag());
            auto body = std::make_unique<btRigidBody>(info);
            if (kinematic) {
                body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
                body->setActivationState(DISABLE_DEACTIVATION);
            } else {
                body->setLinearVelocity(Bt(rb->velocity()));
                body->setAngularVelocity(Bt(rb->angularVelocity()));
                // Coins at rest in the lane are asleep in the engine's world; they start so here.
                if (rb->IsSleeping()) body->setActivationState(ISLAND_SLEEPING);
            }
            world.addRigidBody(body.get(), groupOf(*parts[0]), maskOf(*parts[0]));
            if (!rb->useGravity()) body->setGravity(btVector3(0, 0, 0));
            using Engine::RigidbodyConstraints;
            auto free = [rb](RigidbodyConstraints axis) {
                return Engine::HasAny(rb->constraints(), axis) ? 0.f : 1.f;
            };
            body->setLinearFactor(btVector3(free(RigidbodyConstraints::FreezePositionX),
                                            free(RigidbodyConstraints::FreezePositionY),
                                            free(RigidbodyConstraints::FreezePositionZ)));
            body->setAngularFactor(btVector3(free(RigidbodyConstraints::FreezeRotationX),
                                             free(RigidbodyConstraints::FreezeRotationY),
                                             free(RigidbodyConstraints::FreezeRotationZ)));
            objects.push_back(std::move(body));
            ++bodies;
        }
        for (auto* c : Engine::Objects::FindObjectsOfType<Engine::Collider>()) {
            if (c->attachedRigidbody() && !c->isTrigger()) continue;
            shapes.push_back(ShapeOf(*c));
            if (!shapes.back()) continue;
            auto object = std::make_unique<btCollisionObject>();
            object->setCollisionShape(shapes.back().get());
            object->setWorldTransform(
                Bt(c->transform().TransformPoint(c->center()), c->transform().rotation()));
            if (c->isTrigger())
                object->setCollisionFlags(object->getCollisionFlags() |
                                          btCollisionObject::CF_NO_CONTACT_RESPONSE);
            // Asleep, as the library keeps its own static bodies: a pair of it and a resting coin
            // then costs no contact test.
            object->forceActivationState(ISLAND_SLEEPING);
            world.addCollisionObject(object.get(), groupOf(*c), maskOf(*c));
            objects.push_back(std::move(object));
        }
        found.reserve(1024);
    }
    // The pull's sphere against a coin: a box or a sphere, as the lane's coins are one or the other.
    static bool Touches(const btRigidBody& b, const btVector3& at) {
        const btCollisionShape* shape = b.getCollisionShape();
        const btTransform& pose = b.getWorldTransform();
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            const btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithoutMargin();
            const btVector3 local = pose.invXform(at);
            btVector3 nearest = local;
            for (int i = 0; i < 3; ++i)
                nearest[i] = std::clamp(local[i], -h[i], h[i]);
            return (local - nearest).length2() <= kPullRadius * kPullRadius;
        }
        btVector3 centre;
        btScalar radius;
        shape->getBoundingSphere(centre, radius);
        return (at - pose.getOrigin()).length() <= kPullRadius + radius;
    }
    ~RawLane() {
        for (auto& o : objects) {
            if (auto* rb = btRigidBody::upcast(o.get()))
                world.removeRigidBody(rb);
            else
                world.removeCollisionObject(o.get());
        }
    }
    void Step() {
        const glm::vec3 m = path.At(step++);
        const btVector3 at = Bt(m);
        const btVector3 r(kPullRadius, kPullRadius, kPullRadius);
        found.clear();
        Gather gather;
        gather.out = &found;
        gather.center = at;
        gather.group = coinGroup;
        broadphase.aabbTest(at - r, at + r, gather);
        // The engine's query tests the shapes themselves, not their boxes.
        size_t kept = 0;
        for (btRigidBody* b : found) {
            if (!Touches(*b, at)) continue;
            found[kept++] = b;
            btVector3 d = at - b->getWorldTransform().getOrigin();
            d.setY(0);
            const float len = d.length();
            if (len <= 1e-4f) continue;
            b->applyCentralForce(d * (kPull / len));
            b->activate();
        }
        found.resize(kept);
        world.stepSimulation(kStep, 0);
    }
};

// The lane at no Income bought and at Income 5, the track's top level: its coins are the most a
// player's lane holds.
void BM_LevelLaneEngineStep(benchmark::State& state) {
    EngineLane lane(static_cast<int>(state.range(0)));
    if (!lane.ok) {
        state.SkipWithError("the level's lane did not come up");
        return;
    }
    for (int i = 0; i < kWarmupSteps; ++i)
        lane.Step();
    const long heap = Bench::HeapAllocations();
    size_t pulled = 0;
    for (auto _ : state) {
        lane.Step();
        pulled += lane.found.size();
    }
    int awake = 0;
    for (auto* rb : Engine::Objects::FindObjectsOfType<Engine::Rigidbody>())
        awake += !rb->isKinematic() && !rb->IsSleeping();
    state.counters["bodies"] = double(Engine::Objects::FindObjectsOfType<Engine::Rigidbody>().size());
    state.counters["awake_at_end"] = awake;
    state.counters["pulled_per_step"] = double(pulled) / double(state.iterations());
    state.counters["heap_allocs_per_step"] =
        double(Bench::HeapAllocations() - heap) / double(state.iterations());
}
BENCHMARK(BM_LevelLaneEngineStep)
    ->ArgName("income")
    ->Arg(0)
    ->Arg(5)
    ->Iterations(kTimedSteps)
    ->Unit(benchmark::kMicrosecond);

void BM_LevelLaneRawStep(benchmark::State& state) {
    EngineLane engine(static_cast<int>(state.range(0)));
    if (!engine.ok) {
        state.SkipWithError("the level's lane did not come up");
        return;
    }
    RawLane lane(engine);
    for (int i = 0; i < kWarmupSteps; ++i)
        lane.Step();
    size_t pulled = 0;
    for (auto _ : state) {
        lane.Step();
        pulled += lane.found.size();
    }
    int awake = 0;
    for (auto& o : lane.objects)
        if (auto* rb = btRigidBody::upcast(o.get()))
            awake += !rb->isStaticOrKinematicObject() && rb->isActive();
    state.counters["bodies"] = double(lane.bodies);
    state.counters["awake_at_end"] = awake;
    state.counters["pulled_per_step"] = double(pulled) / double(state.iterations());
}
BENCHMARK(BM_LevelLaneRawStep)
    ->ArgName("income")
    ->Arg(0)
    ->Arg(5)
    ->Iterations(kTimedSteps)
    ->Unit(benchmark::kMicrosecond);

} // namespace
