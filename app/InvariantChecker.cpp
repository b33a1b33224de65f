/*
 * Tests the running game's state at the end of each frame and ends the run at the first broken
 * rule. The log sink and the two currency listeners only gather facts as the frame goes on;
 * EndFrame judges them, first the log, then, once a level is in, the wallet, then the level. The
 * level check measures against a lane read once per scene from its colliders, and against lists of
 * bodies and coins that are refreshed now and then. Fail keeps the first message and asks the
 * runtime to quit, and Finish turns that message into the exit code after the loop.
 */
#include "app/InvariantChecker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glm/common.hpp>

#include "app/CommandLine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/Preferences.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/Transform.h"
#include "game/core/EventArgs.h"
#include "game/core/EventManager.h"
#include "game/core/MainManager.h"
#include "game/economy/Currency.h"
#include "game/economy/CurrencyManager.h"
#include "game/economy/UpgradeItemData.h"
#include "game/gameplay/GameClassesReferences.h"
#include "game/gameplay/IncrementalManager.h"
#include "game/gameplay/MagnetController.h"
#include "game/gameplay/PlayerSwerveController.h"
#include "game/pooling/PoolElement.h"
#include "game/pooling/PoolingManager.h"

namespace App {
namespace {

using ::EventTypes;
using Orvo::Managers::Events::CurrencyArgs;
using Orvo::Managers::Events::EventArgs;
using Orvo::Managers::Events::EventListener;

// The money that catches pay and upgrades cost.
constexpr int kMoney = 0;
// Room for the physics step's own give: a body resting on a face sits a hair inside it.
constexpr float kSlack = 0.05f;
// Counted in frames, not seconds: at 60 frames a second the lists are at most two seconds old.
constexpr int64_t kRescanFrames = 120;

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Broken positions are printed too, and a huge float can run to some forty digits; snprintf then
// cuts the text at 95 characters instead of writing past the buffer.
std::string Where(const glm::vec3& p) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", p.x, p.y, p.z);
    return text;
}

// Starts at the parent, so a transform does not count as under itself.
bool Under(const Engine::Transform& t, const Engine::Transform& ancestor) {
    for (const Engine::Transform* p = t.parent(); p; p = p->parent())
        if (p == &ancestor) return true;
    return false;
}

// Bounds are built from a centre and a size, so the corners are converted back: x from -3 to -2
// joined with 2 to 3 gives centre 0 and size 6.
Engine::Bounds Union(const Engine::Bounds& a, const Engine::Bounds& b) {
    const glm::vec3 lo = glm::min(a.min(), b.min()), hi = glm::max(a.max(), b.max());
    return {(lo + hi) * 0.5f, hi - lo};
}

} // namespace

InvariantChecker* InvariantChecker::Attach(Engine::Runtime& runtime, const CommandLine& commandLine) {
    if (!commandLine.check) return nullptr;
    // The constructor is private, which std::make_unique cannot reach. The runtime takes
    // ownership, and the caller keeps a plain pointer for Finish.
    return runtime.AddSystem(std::unique_ptr<InvariantChecker>(new InvariantChecker(runtime)));
}

InvariantChecker::InvariantChecker(Engine::Runtime& runtime) : runtime_(runtime) {
    // Lines are only stored here and judged in EndFrame. Because the sink is set at construction,
    // warnings from before the first level count as well.
    Engine::Log::SetSink([this](const Engine::Log::Line& line) {
        if (line.level != Engine::LogLevel::Info) logged_.emplace_back(line.text);
    });
}

// The sink captures this, so it must be cleared before the object goes, whether or not Shutdown
// ran.
InvariantChecker::~InvariantChecker() { Engine::Log::SetSink(nullptr); }

void InvariantChecker::Shutdown() {
    Engine::Log::SetSink(nullptr);
    auto* main = main_.Get();
    // The condition is both main and listening_: without a level there was no main manager to
    // listen to, and nothing to unregister.
    if (auto* bus = main && listening_ ? main->EventManager() : nullptr) {
        bus->Unregister(EventTypes::CurrencyEarned, EventListener::Of<&InvariantChecker::OnEarned>(this));
        bus->Unregister(EventTypes::CurrencySpent, EventListener::Of<&InvariantChecker::OnSpent>(this));
    }
    listening_ = false;
}

void InvariantChecker::Fail(const std::string& what) {
    // Later failures are often consequences of the first, so the first message stays. Fail returns
    // normally, which is why the callers return right after it.
    if (!failure_.empty()) return;
    char when[64];
    std::snprintf(when, sizeof when, "frame %lld (%.2f game seconds)",
                  static_cast<long long>(Engine::Time::frameCount()), Engine::Time::time());
    failure_ = std::string("invariant failed at ") + when + ": " + what;
    runtime_.Quit();
}

void InvariantChecker::EndFrame() {
    if (!failure_.empty()) return;
    // A failure here does not skip the checks below in this frame, but their own Fail calls then
    // change nothing.
    CheckLog();
    // Looked at only once a level is in: by then every manager is up and has read the store, and
    // looking up the main manager earlier would make one.
    if (!Orvo::Tidewick::GameClassesReferences::Instance()) {
        // A hold must not carry over from one level into the next.
        holdSeconds_ = 0;
        return;
    }
    if (!main_) main_ = Engine::Ref<Orvo::Managers::MainManager>(Orvo::Managers::MainManager::Instance());
    if (!main_) return;
    CheckMoney();
    CheckLevel();
}

void InvariantChecker::CheckLog() {
    if (!logged_.empty()) Fail("the log has a warning or an error: " + logged_.front());
}

void InvariantChecker::ListenToMoney() {
    auto* bus = main_->EventManager();
    if (!bus || listening_) return;
    // Heard after the registry has applied the change: it registered at start-up, before us.
    bus->Register(EventTypes::CurrencyEarned, EventListener::Of<&InvariantChecker::OnEarned>(this), false);
    bus->Register(EventTypes::CurrencySpent, EventListener::Of<&InvariantChecker::OnSpent>(this), false);
    listening_ = true;
}

void InvariantChecker::OnEarned(EventArgs* args) {
    auto* money = static_cast<CurrencyArgs*>(args);
    if (money && money->currencyId == kMoney) moneyExpected_ += money->changeAmount;
}

void InvariantChecker::OnSpent(EventArgs* args) {
    auto* money = static_cast<CurrencyArgs*>(args);
    if (money && money->currencyId == kMoney) moneyExpected_ -= money->changeAmount;
}

// Keeps a ledger beside the wallet: with 100 stored at the start, 30 earned and 50 spent, both the
// wallet and the store must show 80. Nothing is judged while the currency or the event bus is not
// there yet.
void InvariantChecker::CheckMoney() {
    auto* registry = main_->CurrencyManager();
    auto* money = registry ? registry->GetCurrency(kMoney) : nullptr;
    if (!money || !main_->EventManager()) return;
    if (!moneyKnown_) {
        // What was stored when the run began: from here on only earnings and spending move it.
        moneyExpected_ = money->currencyAmount;
        // The starting amount and the listeners are taken in the same call, so no change can fall
        // between them or be counted twice. Comparing begins with the next frame.
        moneyKnown_ = true;
        ListenToMoney();
        return;
    }
    const int held = money->currencyAmount;
    if (held < 0) return Fail("the wallet holds " + std::to_string(held));
    if (held != moneyExpected_)
        return Fail("the wallet holds " + std::to_string(held) +
                    " but what was stored, earned and spent makes " + std::to_string(moneyExpected_));
    // A missing key reads as 0, so an empty wallet that was never stored passes, while any other
    // amount must have been written.
    const int stored = Engine::Preferences::GetInt(money->PrefKey(), 0);
    if (stored != held)
        return Fail("the wallet holds " + std::to_string(held) + " but the store keeps " +
                    std::to_string(stored));
}

bool InvariantChecker::ReadLane(const Engine::Scene& scene) {
    lane_ = Lane{};
    // Makes CheckLevel take the body and coin lists again in this same frame, as the old ones
    // belong to the previous scene.
    sinceScan_ = 0;
    lane_.scene = &scene;
    const int laneLayer = Engine::LayerMask::NameToLayer("Lane");
    const int waterLayer = Engine::LayerMask::NameToLayer("Water");
    const Engine::Collider* bed = nullptr;
    std::vector<const Engine::Collider*> walls;
    bool haveSurface = false;
    for (const Engine::Collider* c : Engine::Objects::FindObjectsOfType<Engine::Collider>()) {
        if (c->gameObject().scene() != &scene) continue;
        const int layer = c->gameObject().layer();
        if (layer == waterLayer && c->isTrigger()) {
            const float top = c->bounds().max().y;
            // The flag matters for water below zero: a plain maximum with the initial 0 would turn
            // a surface at -0.5 into 0. Of several water triggers the highest top counts.
            lane_.surface = haveSurface ? std::max(lane_.surface, top) : top;
            haveSurface = true;
        }
        if (layer != laneLayer || c->isTrigger()) continue;
        // The bed is the widest of the lane's colliders; the rest are its walls.
        const glm::vec3 size = c->bounds().size;
        // Compared by area seen from above. If a wall of 0.5 by 40 comes first it stands as the
        // bed until one of 6 by 40 arrives, and is then moved to the walls, so the order of the
        // colliders does not matter.
        if (!bed || size.x * size.z > bed->bounds().size.x * bed->bounds().size.z) {
            if (bed) walls.push_back(bed);
            bed = c;
        } else {
            walls.push_back(c);
        }
    }
    if (!bed || walls.empty() || !haveSurface) return false;
    lane_.bedTop = bed->bounds().max().y;
    lane_.bedBottom = bed->bounds().min().y;
    lane_.walls = walls.front()->bounds();
    for (const Engine::Collider* wall : walls)
        lane_.walls = Union(lane_.walls, wall->bounds());
    lane_.known = true;
    return true;
}

void InvariantChecker::CheckLevel() {
    using namespace Orvo::Tidewick;
    auto* level = GameClassesReferences::Instance();
    const Engine::Scene* scene = level->gameObject().scene();
    if (!scene) return;
    // ReadLane notes the scene before it looks for colliders, so each new scene is read once, not
    // every frame.
    if (lane_.scene != scene && !ReadLane(*scene))
        return Fail("the level has no lane (bed, walls and water)");
    if (!lane_.known) return;

    const glm::vec3 wallsLo = lane_.walls.min(), wallsHi = lane_.walls.max();
    // Height plays no part here. The limits are the outer faces of the walls plus the slack: walls
    // from x -3 to 3 accept -3.05 to 3.05.
    auto inLaneFootprint = [&](const glm::vec3& p) {
        return p.x >= wallsLo.x - kSlack && p.x <= wallsHi.x + kSlack && p.z >= wallsLo.z - kSlack &&
               p.z <= wallsHi.z + kSlack;
    };

    // The lists are taken again now and then, so copies a pool makes on the spot are watched too;
    // between takes a destroyed one reads empty.
    if (sinceScan_++ % kRescanFrames == 0 || bodies_.empty()) {
        bodies_.clear();
        for (Engine::Rigidbody* body : Engine::Objects::FindObjectsOfType<Engine::Rigidbody>(true))
            bodies_.emplace_back(body);
        coins_.clear();
        for (auto* element : Engine::Objects::FindObjectsOfType<Orvo::Managers::Pool::PoolElement>(true))
            if (element->PoolId() == PoolID::Coin) coins_.emplace_back(element);
    }
    for (const auto& ref : bodies_) {
        const Engine::Rigidbody* body = ref.Get();
        if (!body || !body->gameObject().activeInHierarchy()) continue;
        const glm::vec3 p = body->position();
        // Must come before the bed test: comparisons with NaN are false, so a NaN position would
        // pass it unnoticed.
        if (!Finite(p) || !Finite(body->velocity()))
            return Fail("'" + body->gameObject().name() + "' is at " + Where(p) + " moving at " +
                        Where(body->velocity()));
        // Only bodies below the lane's own footprint count, so one lying lower beside the lane is
        // no failure.
        if (p.y < lane_.bedBottom - kSlack && inLaneFootprint(p))
            return Fail("'" + body->gameObject().name() + "' fell through the lane bed to " + Where(p));
    }

    PlayerSwerveController* steering = level->PlayerSwerveController.Get();
    MagnetController* magnet = level->MagnetController.Get();
    if (steering && magnet && steering->IsPlayerControlActive()) {
        // In the water: from landing until the reel takes it, the magnet is the player's to steer.
        const glm::vec3 at = magnet->transform().position();
        if (!inLaneFootprint(at) || at.y > lane_.surface + kSlack || at.y < lane_.bedTop - kSlack)
            return Fail("the magnet left its lane's water: it is at " + Where(at) + ", the lane spans x " +
                        std::to_string(wallsLo.x) + " to " + std::to_string(wallsHi.x) + ", z " +
                        std::to_string(wallsLo.z) + " to " + std::to_string(wallsHi.z) + ", y " +
                        std::to_string(lane_.bedTop) + " to " + std::to_string(lane_.surface));
        // Adds up game time over unbroken frames with a target; a single frame without one starts
        // the count again from 0.
        holdSeconds_ = steering->IsTargetSet() ? holdSeconds_ + Engine::Time::deltaTime() : 0;
        if (holdSeconds_ > kHoldSeconds)
            return Fail("a hold of " + std::to_string(static_cast<int>(kHoldSeconds)) +
                        " s did not bring the magnet home; it is at " + Where(at));
    } else {
        holdSeconds_ = 0;
    }

    if (auto* upgrades = level->IncrementalManager.Get()) {
        for (auto* track : {upgrades->LengthData(), upgrades->MagnetForceData(), upgrades->IncomeData()}) {
            if (!track) continue;
            // Both ends are allowed, so a track bought out to its maxLevel passes.
            if (track->currentLevel < 0 || track->currentLevel > track->maxLevel)
                return Fail("the upgrade " + track->name + " is at level " +
                            std::to_string(track->currentLevel) + " of 0 to " +
                            std::to_string(track->maxLevel));
        }
    }

    auto* pools = main_->PoolingManager();
    if (!pools || !pools->HasPool(PoolID::Coin)) return;
    size_t coins = 0;
    bool waitingRead = false;
    for (const auto& ref : coins_) {
        const auto* element = ref.Get();
        if (!element) continue;
        ++coins;
        const Engine::GameObject& coin = element->gameObject();
        if (!coin.activeInHierarchy()) {
            // The pool's list is read at most once a frame, and only when an inactive coin turns
            // up.
            if (!waitingRead) {
                waiting_.clear();
                for (const Engine::GameObject* copy : pools->Waiting(PoolID::Coin))
                    waiting_.push_back(copy);
                waitingRead = true;
            }
            // An inactive coin is accounted for only if its pool lists it as waiting; the pointers
            // are compared, not followed.
            if (std::find(waiting_.begin(), waiting_.end(), &coin) == waiting_.end())
                return Fail("the coin '" + coin.name() +
                            "' is neither in the lane, nor caught, nor in its pool");
            continue;
        }
        // A caught coin hangs under the magnet and travels with it, so the lane's limits no longer
        // apply.
        if (magnet && Under(coin.transform(), magnet->transform())) continue;
        const glm::vec3 p = coin.transform().position();
        if (!inLaneFootprint(p))
            return Fail("the coin '" + coin.name() + "' left the lane: it is at " + Where(p));
    }
    // Counts active and inactive coins alike. A destroyed one reads empty and lowers the count: 40
    // last frame and 38 now means 2 are gone. Growth is fine and raises the mark for the next
    // frame.
    if (coins < coinsSeen_)
        return Fail(std::to_string(coinsSeen_ - coins) + " pooled coins are gone (" + std::to_string(coins) +
                    " of " + std::to_string(coinsSeen_) + " are left)");
    coinsSeen_ = coins;
}

// main returns this code ahead of the runtime's own exit code and the autopilot's.
int InvariantChecker::Finish() const {
    if (failure_.empty()) return 0;
    std::fprintf(stderr, "tidewick: %s\n", failure_.c_str());
    return 3;
}

} // namespace App
