/*
 * Checks PoolingManager, which makes copies of templates up front and keeps the idle ones in one
 * queue per PoolID. Requests take the front copy, place and activate it, or make a new one when
 * the queue is empty. Deactivating a copy puts it at the back if its PoolElement allows that.
 * Copies moved to another parent are tracked, and a level's finish or restart brings them back
 * under the pool. Most tests use a small fixture scene; the last two check the game's own pool
 * data and its state after a full boot.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/FileError.h"
#include "engine/files/AssetDatabase.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Image.h"
#include "game/core/EventRunner.h"
#include "game/core/MainManager.h"
#include "game/gameplay/Collectable.h"
#include "game/pooling/PoolElement.h"
#include "game/pooling/PoolingManager.h"
#include "tests/engine/TestRuntime.h"
#include "tests/game/GameHarness.h"

using Engine::GameObject;
using Engine::Objects;
using Orvo::Managers::Events::EventRunner;
using Orvo::Managers::Pool::PoolElement;
using Orvo::Managers::Pool::PoolingManager;
using Orvo::Managers::Pool::PoolObject;
using Orvo::Managers::Pool::ScriptablePooling;

namespace {

// glm's quaternion constructor takes w first, so this is no rotation.
const glm::quat kIdentity{1, 0, 0, 0};

// The manager scene (for its bus) and a small pool fixture: Coin 3 copies that go back on
// deactivation, WaterSplash 1 that does not, Currency 2.
class PoolingTest : public ::testing::Test {
protected:
    // The pool scene is loaded additively so that the manager scene with its event bus stays. The
    // level end tests need that bus to reach the pool.
    void SetUp() override {
        rt = MakeManagerSceneRuntime({"Managers2"});
        rt->Scenes().LoadNow("PoolFixture", Engine::LoadSceneMode::Additive);
        pool = Objects::Find("Pool")->GetComponent<PoolingManager>();
        parked = pool->PoolParent();
        pool->Initialize();
    }

    GameObject* Coin(const glm::vec3& at = {0, 0, -150}) {
        return pool->GetGameObjectById(PoolID::Coin, at, kIdentity, glm::vec3(1));
    }
    static Engine::Transform* Obj(const std::string& name) { return &Objects::Find(name)->transform(); }

    std::unique_ptr<Engine::Runtime> rt;
    // Not owned: both point into the loaded scene and are valid only while rt lives.
    PoolingManager* pool = nullptr;
    Engine::Transform* parked = nullptr;
};

TEST_F(PoolingTest, StartUpCopiesGoOutInCreationOrderThenTheEmptyPoolGrowsByOneUnqueuedCopy) {
    // A snapshot, front of the queue first, so it can still be compared after the requests below
    // have emptied the queue.
    auto made = pool->Waiting(PoolID::Coin);
    ASSERT_EQ(made.size(), 3u);
    for (auto* copy : made) {
        EXPECT_FALSE(copy->activeSelf());
        EXPECT_EQ(copy->transform().parent(), parked);
    }

    std::vector<GameObject*> got;
    // One request more than the three copies waiting. The fourth asks for z = -150 - 3 = -153,
    // which is checked on the grown copy.
    for (int i = 0; i < 4; ++i)
        got.push_back(Coin({0, 0, -150.f - i}));

    EXPECT_EQ(std::vector<GameObject*>(got.begin(), got.begin() + 3), made);
    GameObject* grown = got[3];
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(std::find(made.begin(), made.end(), grown) == made.end());
    EXPECT_TRUE(pool->Waiting(PoolID::Coin).empty()) << "a grown copy is handed out, not queued";
    EXPECT_EQ(grown->transform().parent(), parked);
    EXPECT_EQ(grown->transform().position(), glm::vec3(0, 0, -153));
    auto* element = grown->GetComponent<PoolElement>();
    // The grown copy needs the same id and return flag as the starting ones, or it would not join
    // the queue once it is switched off.
    EXPECT_EQ(element->PoolId(), PoolID::Coin);
    EXPECT_TRUE(element->GoBackOnDisable());
    for (auto* copy : got)
        EXPECT_TRUE(copy->activeInHierarchy());
}

TEST_F(PoolingTest, ADeactivatedCopyQueuesAtTheBackAndTheLongestWaitingGoesOutFirst) {
    GameObject* a = Coin();
    GameObject* b = Coin();
    GameObject* c = pool->Waiting(PoolID::Coin).front();
    b->SetActive(false);
    a->SetActive(false);
    // The order of deactivation counts, not the order of handing out: c never left, b was switched
    // off first, then a.
    EXPECT_EQ(pool->Waiting(PoolID::Coin), (std::vector<GameObject*>{c, b, a}));
    EXPECT_EQ(Coin(), c);
    EXPECT_EQ(Coin(), b);
    EXPECT_EQ(Coin(), a);
}

TEST_F(PoolingTest, CopiesThatMayNotGoBackStayOutOfTheQueues) {
    GameObject* quitting = Coin();
    // After the quit message a copy no longer queues itself when deactivated, so two of the three
    // coins remain below.
    quitting->GetComponent<PoolElement>()->OnApplicationQuit();
    quitting->SetActive(false);

    GameObject* splash = pool->GetParticleById(PoolID::WaterSplash, *Obj("Lane"));
    splash->SetActive(false);

    EXPECT_EQ(pool->Waiting(PoolID::Coin).size(), 2u);
    EXPECT_TRUE(pool->Waiting(PoolID::WaterSplash).empty());
    // The pool never hands out an idle copy again: the next splash is a new one.
    GameObject* next = pool->GetParticleById(PoolID::WaterSplash, *Obj("Lane"));
    EXPECT_NE(next, splash);
}

TEST_F(PoolingTest, TheLevelEndPullsMovedCopiesBackUnderThePoolAndQueuesThemOnce) {
    // With three coins made and two taken next, the last in the queue is the one that stays
    // behind.
    GameObject* waiting = pool->Waiting(PoolID::Coin).back();
    GameObject* a = Coin();
    GameObject* b = Coin();
    a->transform().SetParent(Obj("Lane"), true);
    b->transform().SetParent(Obj("Lane"), true);
    b->transform().SetParent(Obj("Rod"), true);
    GameObject* splash = pool->GetParticleById(PoolID::WaterSplash, *Obj("Lane"));

    auto reported = pool->ParentsChangedPoolObjects();
    // The three moves are a to Lane, b to Lane and b to Rod. The splash was only placed at Lane's
    // position, not parented there, so it is not listed.
    ASSERT_EQ(reported.size(), 3u) << "one entry per move, duplicates kept";
    EXPECT_EQ(&reported[1]->gameObject(), b);
    EXPECT_EQ(&reported[2]->gameObject(), b);

    EventRunner::LevelFinish();

    EXPECT_TRUE(pool->ParentsChangedPoolObjects().empty());
    // The splash is included because the level end also switches off copies that never left the
    // pool's parent.
    for (auto* copy : {a, b, splash}) {
        EXPECT_EQ(copy->transform().parent(), parked) << copy->name();
        EXPECT_FALSE(copy->activeSelf()) << copy->name();
    }
    // b was reported twice but may be queued only once. The coin that stayed behind keeps its
    // place in front.
    EXPECT_EQ(pool->Waiting(PoolID::Coin), (std::vector<GameObject*>{waiting, a, b}));
    EXPECT_TRUE(pool->Waiting(PoolID::WaterSplash).empty()) << "a splash that does not go back stays idle";
    EXPECT_EQ(a->transform().position(), glm::vec3(0, 0, -150)) << "moved back with its world position kept";
}

TEST_F(PoolingTest, ACopyHandedBackWhileActiveIsQueuedOnlyOnceWhenTheResetDeactivatesIt) {
    GameObject* a = Coin();
    a->transform().SetParent(Obj("Lane"), true);
    // Handing back moves the copy under the pool but leaves it active. The level's restart then
    // switches it off, which is a second occasion on which it could be queued.
    pool->GoBackToPool(*a);
    EXPECT_EQ(a->transform().parent(), parked);
    EXPECT_TRUE(a->activeSelf());

    EventRunner::LevelRestart();

    auto queue = pool->Waiting(PoolID::Coin);
    EXPECT_EQ(std::count(queue.begin(), queue.end(), a), 1);
    std::vector<GameObject*> out;
    // The queue holds the two untouched coins and a. A second entry for a would come out as the
    // fourth coin; without one, the fourth is newly made.
    for (int i = 0; i < 4; ++i)
        out.push_back(Coin());
    EXPECT_EQ(std::count(out.begin(), out.end(), a), 1) << "one copy must never be given to two users";
}

TEST_F(PoolingTest, AWaitingCopyDestroyedByOthersIsPassedOver) {
    GameObject* doomed = pool->Waiting(PoolID::Coin).front();
    Objects::DestroyImmediate(doomed);

    // Only two live copies wait behind the destroyed one, so the third request has to make a new
    // coin.
    std::vector<GameObject*> out{Coin(), Coin(), Coin()};
    for (auto* copy : out) {
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(copy->IsAlive());
        EXPECT_TRUE(copy->activeInHierarchy());
    }
    EXPECT_NE(out[0], out[1]);
    EXPECT_NE(out[1], out[2]);
}

TEST_F(PoolingTest, ACopyThatWentBackWhileParentedElsewhereComesOutUnderThatParentAtTheAskedPosition) {
    GameObject* a = Coin();
    a->transform().SetParent(Obj("Lane"), true);
    a->SetActive(false);
    // Takes the two coins queued ahead of a, so the next request must return a itself.
    for (int i = 0; i < 2; ++i)
        Coin();

    EXPECT_EQ(Coin({1, 2, 3}), a);
    EXPECT_EQ(a->transform().parent(), Obj("Lane"));
    EXPECT_EQ(a->transform().position(), glm::vec3(1, 2, 3));
}

TEST_F(PoolingTest, AParticleRequestWithAParentReferenceBecomesItsSiblingAtTheAskedPose) {
    // Tip is a child of Rod. The reference names a neighbour, so the splash is expected under Rod
    // and not under Tip.
    GameObject* splash =
        pool->GetParticleById(PoolID::WaterSplash, {4, 5, 6}, glm::vec3(3), {-90, 0, 0}, Obj("Tip"));
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->transform().parent(), Obj("Rod"));
    glm::vec3 at = splash->transform().position();
    EXPECT_NEAR(at.x, 4, 1e-4);
    EXPECT_NEAR(at.y, 5, 1e-4);
    EXPECT_NEAR(at.z, 6, 1e-4);
    EXPECT_EQ(splash->transform().localScale(), glm::vec3(3));
    // A quaternion and its negative describe the same rotation, so the dot product may be 1 or -1.
    EXPECT_NEAR(std::abs(glm::dot(splash->transform().rotation(), Engine::EulerToQuat({-90, 0, 0}))), 1.f,
                1e-5);
    EXPECT_TRUE(splash->GetComponent<Engine::ParticleSystem>()->isPlaying());
    ASSERT_EQ(pool->ParentsChangedPoolObjects().size(), 1u) << "the move out of the pool is tracked";

    // This overload uses Lane only as a position, so the copy stays under the pool. The fixture
    // made a single splash, so this one is grown.
    GameObject* plain = pool->GetParticleById(PoolID::WaterSplash, *Obj("Lane"), glm::vec3(2));
    EXPECT_EQ(plain->transform().parent(), parked);
    EXPECT_EQ(plain->transform().position(), glm::vec3(10, 0, 5));
    EXPECT_EQ(plain->transform().rotation(), kIdentity);
}

TEST_F(PoolingTest, AnIdWithoutAnEntryGetsAnEmptyQueueAndNoObject) {
    auto unknown = static_cast<PoolID>(7);
    EXPECT_EQ(pool->GetGameObjectById(unknown), nullptr);
    // The request itself creates the queue for the unknown id, so HasPool is true here although no
    // object came of it.
    EXPECT_TRUE(pool->HasPool(unknown));
    EXPECT_TRUE(pool->Waiting(unknown).empty());
    EXPECT_EQ(pool->GetParticleById(unknown, *Obj("Lane")), nullptr);
}

TEST_F(PoolingTest, ATemplateWithoutAPoolElementStopsInitialisationNamingIt) {
    auto* other = GameObject::Create("Other")->AddComponent<PoolingManager>();
    other->poolingData = Engine::Ref<ScriptablePooling>(
        rt->Assets().Load<ScriptablePooling>("Data/PoolingNoElement.asset.json"));
    try {
        other->Initialize();
        FAIL() << "expected the missing PoolElement to be reported";
    } catch (const std::runtime_error& e) {
        // The message has to contain the template's name, so that the faulty entry can be found in
        // the data.
        EXPECT_NE(std::string(e.what()).find("BareIcon"), std::string::npos) << e.what();
    }
}

TEST_F(PoolingTest, ACountOutsideItsBoundIsRefusedBeforeAnyCopyIsMade) {
    // One below zero, one above the maximum, and the largest 32-bit value.
    for (int32_t count : {-1, PoolObject::kMaxObjectCount + 1, INT32_MAX}) {
        SCOPED_TRACE(count);
        auto data = std::make_unique<ScriptablePooling>();
        // Starts from a copy of the fixture's entries, so the count changed in entry 2, the coins,
        // is the only thing wrong and the fixture's own data keeps its values.
        data->poolObjects = pool->poolingData->poolObjects;
        data->poolObjects[2].objectCount = count;
        auto* other = GameObject::Create("Other")->AddComponent<PoolingManager>();
        other->poolingData = Engine::Ref<ScriptablePooling>(data.get());
        try {
            other->Initialize();
            // Unlike FAIL, this does not leave the test, so the remaining counts are still tried.
            ADD_FAILURE() << "expected the count to be refused";
        } catch (const Engine::FileError& e) {
            EXPECT_EQ(e.field(), "poolObjects[2].objectCount");
            EXPECT_NE(std::string(e.what()).find("'Coin'"), std::string::npos) << e.what();
        }
        // A refused count must leave no coin queue behind.
        EXPECT_FALSE(other->HasPool(PoolID::Coin));
    }
}

TEST(PoolingData, TheGamesPoolsStandInPoolIdOrderAndBuildFromTheirTemplates) {
    auto rt = MakeManagerSceneRuntime();
    auto* data = rt->Assets().Load<ScriptablePooling>("Managers/Pooling.asset.json");
    ASSERT_EQ(data->poolObjects.size(), 3u);
    // The game's pool, which the main manager initialised as the scene loaded.
    auto* pool = Orvo::Managers::MainManager::Instance()->PoolingManager();
    ASSERT_NE(pool, nullptr);
    ASSERT_EQ(pool->poolingData.Get(), data);
    for (int i = 0; i < 3; ++i) {
        auto id = static_cast<PoolID>(i);
        // Entries are indexed by the numeric PoolID here and in the checks below, so their order
        // in the asset must follow the enum.
        EXPECT_EQ(data->poolObjects[i].poolName, PoolIDName(id));
        // Nothing has been handed out yet, so the whole starting count must still be waiting.
        EXPECT_EQ(pool->Waiting(id).size(), static_cast<size_t>(data->poolObjects[i].objectCount));
    }
    // Every coin laid in the lane falls into the water and splashes once, and a finished splash is
    // only taken back when the level ends: a lane's worth of coins needs as many splashes ready.
    EXPECT_GE(data->poolObjects[static_cast<int>(PoolID::WaterSplash)].objectCount,
              data->poolObjects[static_cast<int>(PoolID::Coin)].objectCount);
    EXPECT_TRUE(data->poolObjects[static_cast<int>(PoolID::Coin)].goBackOnDisable)
        << "lane coins come back when the level's end switches them off";
    // Takes one copy from each pool to show that its template carries the component or tag
    // expected of it.
    EXPECT_NE(pool->GetGameObjectById(PoolID::Currency)->GetComponent<Engine::Image>(), nullptr);
    EXPECT_NE(pool->GetGameObjectById(PoolID::WaterSplash)->GetComponent<Engine::ParticleSystem>(), nullptr);
    EXPECT_TRUE(pool->GetGameObjectById(PoolID::Coin)->CompareTag("Coin"));
}

} // namespace

// The game's own pools: by the time a level is in, every waiting coin has set itself up (its
// parts found, its body in the physics world), so the first time a round hands one out costs
// nothing; the copies still wait switched off, each queued once, in the order they were made.
TEST(PoolWarmUp, WaitingCopiesHaveWokenOnceTheLevelIsIn) {
    GameHarness game;
    ASSERT_TRUE(game.Boot());
    PoolingManager* pool = Orvo::Managers::MainManager::Instance()->PoolingManager();
    ASSERT_NE(pool, nullptr);
    auto waiting = pool->Waiting(PoolID::Coin);
    ASSERT_FALSE(waiting.empty());
    // Sorts a separate copy, because std::unique only finds equal neighbours and the queue's own
    // order should stay as it is. Getting the end back means there were no duplicates.
    std::vector<GameObject*> unique(waiting);
    std::sort(unique.begin(), unique.end());
    EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end()) << "a copy queued twice";
    for (GameObject* copy : waiting) {
        EXPECT_FALSE(copy->activeSelf());
        auto* coin = copy->GetComponent<Orvo::Tidewick::Collectable>();
        ASSERT_NE(coin, nullptr);
        // The collider reference is already set although the copy is switched off, which shows
        // that it woke before it went back to waiting.
        EXPECT_NE(coin->MyCollider(), nullptr) << copy->name() << " has not woken";
    }
}
