#include "game/gameplay/SmallObjectSpawner.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/files/FieldVisitor.h"
#include "engine/timers/Observable.h"
#include "game/core/EventManager.h"
#include "game/core/MainManager.h"
#include "game/gameplay/Collectable.h"
#include "game/gameplay/GameClassesReferences.h"
#include "game/gameplay/MagnetController.h"
#include "game/gameplay/SceneDataReport.h"
#include "game/pooling/PoolingManager.h"

namespace Orvo::Tidewick {

namespace {

constexpr int kLaneCoinsPerTick = 5;
constexpr int kRelayCoinsPerTick = 2;
constexpr float kCoinHeight = 2;
constexpr float kCoinScale = 0.65f;
// Coins laid again that the record holds before it has to grow: hundreds of rounds.
constexpr size_t kRelaidRecordRoom = 4096;
constexpr float kTrailRowSpacing = 5;
// Coins wait out of sight until they are placed.
const glm::vec3 kParkedPosition{0, 0, -150};

// A tick count from a float, truncated toward zero; nothing for a count below one or not a number.
int TickCount(float ticks) {
    if (!(ticks >= 1)) return 0;
    if (ticks >= static_cast<float>(INT_MAX)) return INT_MAX;
    return static_cast<int>(std::trunc(ticks));
}

} // namespace

void SmallObjectSpawner::VisitFields(Engine::FieldVisitor& v) {
    v.Field("spawnObjects", spawnObjects);
    v.Field("spawnStartPositionInfo", spawnStartPositionInfo);
    v.Field("spawnEndPositionInfo", spawnEndPositionInfo);
    v.Field("positionXLimit", positionXLimit);
    v.Field("spawnCountWithPositionZ", spawnCountWithPositionZ);
    v.Field("spawnDistanceZ", spawnDistanceZ);
    v.Field("collectableParent", collectableParent);
    v.Field("lengthValue", lengthValue);
}

void SmallObjectSpawner::Awake() {
    // Broken lane data would divide by zero on every coin; the level can still be played without
    // the coins it cannot lay, so each fault is reported once here and its laying skipped.
    if (spawnCountWithPositionZ < 1)
        SceneDataReport::Warn(*this, "spawnCountWithPositionZ",
                              "a row needs at least 1 coin (is " + std::to_string(spawnCountWithPositionZ) +
                                  "); no coins are laid in this level");
    else if (!spawnStartPositionInfo)
        SceneDataReport::Warn(*this, "spawnStartPositionInfo",
                              "the lane has no start; no coins are laid in this level");
    else if (spawnDistanceZ == 0 || !std::isfinite(spawnDistanceZ))
        SceneDataReport::Warn(
            *this, "spawnDistanceZ",
            "the rows need a spacing other than 0; the lane is not laid, only income trails");
    else if (!spawnEndPositionInfo)
        SceneDataReport::Warn(*this, "spawnEndPositionInfo",
                              "the lane has no end; the lane is not laid, only income trails");
}

void SmallObjectSpawner::Start() {
    // Every coin laid again is appended; room for a long level's worth is made before play.
    test.reserve(kRelaidRecordRoom);
    auto* main = Managers::MainManager::Instance();
    mainManager = Engine::Ref<Managers::MainManager>(main);
    poolingManager = Engine::Ref<Managers::Pool::PoolingManager>(main->PoolingManager());
    if (auto* references = GameClassesReferences::Instance()) magnetController = references->MagnetController;
    // The pool takes its coins back when the level ends, but this scene lives on for a few frames
    // after that; a run still going would leave coins of this level lying in the next one.
    if (auto* bus = main->EventManager())
        for (EventTypes type : {EventTypes::LevelFinish, EventTypes::LevelRestart})
            bus->Register(type, Managers::Events::EventListener::Of<&SmallObjectSpawner::StopLaying>(this),
                          true);
}

void SmallObjectSpawner::OnDestroy() {
    auto* main = mainManager.Get();
    if (auto* bus = main ? main->EventManager() : nullptr)
        for (EventTypes type : {EventTypes::LevelFinish, EventTypes::LevelRestart})
            bus->Unregister(type, Managers::Events::EventListener::Of<&SmallObjectSpawner::StopLaying>(this));
}

void SmallObjectSpawner::StopLaying(Managers::Events::EventArgs*) {
    spawnDisposable.Dispose();
    incomeDisposable.Dispose();
    updateDisposable.Dispose();
}

bool SmallObjectSpawner::CanLayRows() const { return spawnCountWithPositionZ >= 1 && spawnStartPositionInfo; }

bool SmallObjectSpawner::CanLayLane() const {
    return CanLayRows() && spawnEndPositionInfo && spawnDistanceZ != 0 && std::isfinite(spawnDistanceZ);
}

void SmallObjectSpawner::IncomeUpdate(float /*incomeValue*/, float level) {
    if (!firstCall) {
        firstCall = true;
        GetSpawnObjects(level);
    } else {
        IncomeCallSpawnObject(level);
    }
}

void SmallObjectSpawner::ShotLengthUpdate(float targetLengthValue) { lengthValue = targetLengthValue; }

int SmallObjectSpawner::LaneTickCount(float level) const {
    if (!CanLayLane()) return 0;
    float zEnd = spawnEndPositionInfo->position().z;
    float z0 = spawnStartPositionInfo->position().z;
    // The row count is deliberately not rounded before it is multiplied: part rows add coins.
    float rows = (zEnd + 0.2f * lengthValue - z0) / spawnDistanceZ;
    return TickCount((5.f * level + rows * static_cast<float>(spawnCountWithPositionZ)) / 5.f);
}

int SmallObjectSpawner::TrailTickCount(float level) { return TickCount(2.f * level + 10.f); }

float SmallObjectSpawner::ColumnX(int loopCounter, float jitter) const {
    float w = 2.f * positionXLimit / static_cast<float>(spawnCountWithPositionZ);
    int column = loopCounter % spawnCountWithPositionZ;
    return jitter + w * 0.5f + (w * static_cast<float>(column) - positionXLimit);
}

Collectable* SmallObjectSpawner::TakeCoin(const char* run) {
    if (!poolingManager)
        poolingManager =
            Engine::Ref<Managers::Pool::PoolingManager>(Managers::MainManager::Instance()->PoolingManager());
    Engine::GameObject* coin = poolingManager
                                   ? poolingManager->GetGameObjectById(PoolID::Coin, kParkedPosition,
                                                                       glm::quat(1, 0, 0, 0), glm::vec3(1))
                                   : nullptr;
    auto* collectable = coin ? coin->GetComponent<Collectable>() : nullptr;
    if (!collectable)
        Engine::Log::Error(SceneDataReport::Describe(
            *this, "spawnObjects",
            std::string("the Coin pool hands out no collectable coin; the ") + run + " stops here"));
    return collectable;
}

void SmallObjectSpawner::GetSpawnObjects(float level) {
    spawnDisposable.Dispose();
    int ticks = LaneTickCount(level);
    if (ticks <= 0) return;
    // Every coin of the lane comes to rest under the lane's parent, and comes back to it after a
    // catch; its room is made before the first is laid.
    if (Engine::Transform* parent = collectableParent.Get())
        parent->ReserveChildren(static_cast<size_t>(parent->childCount()) +
                                static_cast<size_t>(ticks) * kLaneCoinsPerTick);
    // The run before this one was disposed above and never completes, so one record serves.
    laneRun = Run{};
    spawnDisposable =
        Engine::Observable::Interval(Engine::Time::fixedDeltaTime() * 0.5f)
            .Take(ticks)
            .TakeUntilDisable(this)
            .Subscribe(
                [this](int64_t) {
                    for (int i = 0; i < kLaneCoinsPerTick; ++i)
                        if (!LayLaneCoin(laneRun)) return spawnDisposable.Dispose();
                },
                [this] {
                    char line[48];
                    std::snprintf(line, sizeof line, "Lane laid: %d coins", laneRun.loopCounter);
                    Engine::Log::Info(line);
                });
}

bool SmallObjectSpawner::LayLaneCoin(Run& run) {
    if (run.loopCounter % spawnCountWithPositionZ == 0) run.spawnDistanceCounter += 1;
    float z0 = spawnStartPositionInfo->position().z;
    float dz = Engine::Random::Range(-1.f, 1.f);
    float dx = Engine::Random::Range(-2.f, 2.f);
    Collectable* coin = TakeCoin("lane");
    if (!coin) return false;
    coin->CloseObject();
    coin->transform().SetLocalScale(glm::vec3(kCoinScale));
    glm::vec3 point{ColumnX(run.loopCounter, dx), kCoinHeight,
                    z0 + spawnDistanceZ * static_cast<float>(run.spawnDistanceCounter) + dz};
    coin->LastSpawnPoint = point;
    coin->transform().SetPosition(point);
    coin->transform().SetParent(collectableParent.Get(), true);
    coin->ResetObject();
    run.loopCounter += 1;
    return true;
}

void SmallObjectSpawner::IncomeCallSpawnObject(float level) {
    incomeDisposable.Dispose();
    if (!CanLayRows()) return;
    int ticks = TrailTickCount(level);
    if (ticks <= 0) return;
    // The run's counters ride in the timer's callback, which keeps them from tick to tick.
    incomeDisposable = Engine::Observable::Interval(Engine::Time::fixedDeltaTime())
                           .Take(ticks)
                           .TakeUntilDisable(this)
                           .Subscribe([this, run = Run{}](int64_t) mutable {
                               if (!LayTrailCoin(run)) incomeDisposable.Dispose();
                           });
}

bool SmallObjectSpawner::LayTrailCoin(Run& run) {
    run.spawnDistanceCounter += 1;
    float z0 = spawnStartPositionInfo->position().z;
    float dz = Engine::Random::Range(-1.f, 1.f);
    float dx = Engine::Random::Range(-2.f, 2.f);
    Collectable* coin = TakeCoin("trail");
    if (!coin) return false;
    // Each trail coin has a row of its own at the fixed trail spacing, whatever the lane's.
    glm::vec3 point{ColumnX(run.loopCounter, dx), kCoinHeight,
                    z0 + kTrailRowSpacing * static_cast<float>(run.spawnDistanceCounter) + dz};
    coin->CloseObject();
    coin->LastSpawnPoint = point;
    coin->transform().SetPosition(point);
    coin->transform().SetParent(nullptr, true);
    coin->transform().SetLocalScale(glm::vec3(kCoinScale));
    coin->ResetObject();
    run.loopCounter += 1;
    return true;
}

void SmallObjectSpawner::UpdateSmallObject() {
    updateDisposable.Dispose();
    if (!magnetController)
        if (auto* references = GameClassesReferences::Instance())
            magnetController = references->MagnetController;
    if (!magnetController) return;
    size_t n = magnetController->CatchObjects.size();
    // Two per tick, and a last tick for the odd one out: every coin of the reel goes back.
    int ticks = static_cast<int>((n + kRelayCoinsPerTick - 1) / kRelayCoinsPerTick);
    if (ticks <= 0) return;
    updateDisposable = Engine::Observable::Interval(Engine::Time::fixedDeltaTime())
                           .Take(ticks)
                           .TakeUntilDisable(this)
                           .Subscribe([this](int64_t) { RelayCaught(); });
}

void SmallObjectSpawner::RelayCaught() {
    auto* magnet = magnetController.Get();
    if (!magnet) return updateDisposable.Dispose();
    // The queue is read as it is now: if something else took entries meanwhile, the run lays
    // what is left and ends early.
    auto& queue = magnet->CatchObjects;
    for (int i = 0; i < kRelayCoinsPerTick && !queue.empty(); ++i) {
        Collectable* caught = queue.front().Get();
        queue.erase(queue.begin());
        if (!caught) continue;
        Engine::GameObject& object = caught->gameObject();
        test.emplace_back(&object);
        if (caught->BigObject) continue;
        object.transform().SetPosition(caught->LastSpawnPoint);
        object.SetActive(true);
        caught->CloseObject();
        object.transform().SetParent(collectableParent.Get(), true);
        caught->ResetObject();
        object.transform().SetLocalScale(glm::vec3(kCoinScale));
    }
    if (queue.empty()) updateDisposable.Dispose();
}

} // namespace Orvo::Tidewick
