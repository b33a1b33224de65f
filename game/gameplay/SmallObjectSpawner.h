#pragma once
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/timers/Subscription.h"
#include "game/core/EventArgs.h"
#include "game/pooling/PoolID.h"

namespace Orvo::Managers {
class MainManager;
}
namespace Orvo::Managers::Pool {
class PoolingManager;
}

namespace Orvo::Tidewick {

class Collectable;
class MagnetController;

// Fills the level's lane with pooled coins and refills it after each reel. Coins are laid a few
// per timer tick, never a whole lane in one frame.
class SmallObjectSpawner : public Engine::Component {
public:
    // Every caught object a re-lay has handled, big ones included, in order; only a record.
    std::vector<Engine::Ref<Engine::GameObject>> test;

    // The Length value, kept in step by the upgrades before the first income report.
    float lengthValue = 0;

    // The first report lays the whole lane; every later one (an Income purchase) lays a trail.
    void IncomeUpdate(float incomeValue, float level);
    void ShotLengthUpdate(float targetLengthValue);
    void GetSpawnObjects(float level);
    // Lays the small coins of the last reel back where they were first laid.
    void UpdateSmallObject();

    // How many ticks a full lane at `level` takes; each lays five coins.
    int LaneTickCount(float level) const;
    static int TrailTickCount(float level);

    // Where the lane's coins are kept.
    Engine::Transform* CollectableParent() const { return collectableParent.Get(); }
    bool IsLayingLane() const { return !spawnDisposable.IsDisposed(); }
    bool IsLayingTrail() const { return !incomeDisposable.IsDisposed(); }
    bool IsRelaying() const { return !updateDisposable.IsDisposed(); }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void VisitFields(Engine::FieldVisitor& v) override;

private:
    // The counters of one laying run, shared by all its ticks.
    struct Run {
        int loopCounter = 0;
        int spawnDistanceCounter = 0;
    };

    void IncomeCallSpawnObject(float level);
    // One coin of a run each; false when the pool has no coin to give.
    bool LayLaneCoin(Run& run);
    bool LayTrailCoin(Run& run);
    // One tick of the re-lay: up to two entries of the magnet's recycle queue.
    void RelayCaught();
    void StopLaying(Managers::Events::EventArgs* args);
    // A pooled coin parked out of sight, or null (reported) when the pool has none.
    Collectable* TakeCoin(const char* run);
    float ColumnX(int loopCounter, float jitter) const;
    bool CanLayRows() const;
    bool CanLayLane() const;

    std::vector<PoolID> spawnObjects;
    Engine::Ref<Engine::Transform> spawnStartPositionInfo;
    Engine::Ref<Engine::Transform> spawnEndPositionInfo;
    float positionXLimit = 3;
    int spawnCountWithPositionZ = 0;
    float spawnDistanceZ = 0;
    Engine::Ref<Engine::Transform> collectableParent;
    Engine::Ref<Managers::Pool::PoolingManager> poolingManager;
    // The lane run in progress (or the last one).
    Run laneRun;
    Engine::Subscription spawnDisposable;
    Engine::Subscription updateDisposable;
    Engine::Subscription incomeDisposable;
    bool firstCall = false;
    Engine::Ref<MagnetController> magnetController;
    Engine::Ref<Managers::MainManager> mainManager;
};

} // namespace Orvo::Tidewick
