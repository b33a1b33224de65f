/*
 * Checks the magnet from its pull to the payout, on a fixture level booted in the real game. Tests
 * spawn coins and big objects near the magnet, switch its force on and run single physics steps to
 * compare velocities with the expected formula. The catch is checked in its own order:
 * KinematicAllMagnetObject gathers what is in reach, then GetMoney pays it out over a second
 * through icons that fly to the wallet, with an event probe noting the credits. Other tests cover
 * splashes, coin resets, the progress bar and data with missing parts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/animation/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/files/AssetDatabase.h"
#include "engine/files/Prefab.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Objects.h"
#include "game/core/EventArgs.h"
#include "game/economy/CurrencyManager.h"
#include "game/gameplay/Collectable.h"
#include "game/gameplay/CollectableController.h"
#include "game/gameplay/MagnetController.h"
#include "game/gameplay/MoveCollectable.h"
#include "game/gameplay/PlayerSwerveController.h"
#include "game/gameplay/SmallObjectSpawner.h"
#include "game/pooling/PoolElement.h"
#include "game/presentation/AudioManager.h"
#include "game/ui/MenuManager.h"
#include "tests/game/GameHarness.h"

using Orvo::Managers::MainManager;
using Orvo::Managers::Events::CurrencyArgs;
using Orvo::Managers::Events::EventArgs;
using Orvo::Managers::Events::EventListener;
using Orvo::Tidewick::Collectable;
using Orvo::Tidewick::MagnetController;

namespace {

// Every money credit the bus carries, in order.
struct EarnProbe {
    std::vector<int> amounts;
    void OnEarned(EventArgs* args) {
        // An event with another kind of arguments gives a null cast and is passed over.
        if (auto* c = dynamic_cast<CurrencyArgs*>(args)) amounts.push_back(c->changeAmount);
    }
    int Total() const {
        int sum = 0;
        for (int a : amounts)
            sum += a;
        return sum;
    }
};

// The catch fixture level booted in the real game: the manager scene with its HUD and money icons,
// and a level with the magnet rig, a water trigger, steering and the spawner in its registry.
class CatchTest : public ::testing::Test {
protected:
    // The roots can be replaced by a derived fixture that needs another version of the level.
    explicit CatchTest(std::vector<std::string> roots = {"Catch"}) : game(std::move(roots)) {}

    void SetUp() override {
        // Fatal assertions, since the tests use the magnet and the props object without checking
        // them again.
        ASSERT_TRUE(game.Boot()) << game.rt->failure();
        magnet = Engine::Objects::FindObjectOfType<MagnetController>();
        ASSERT_NE(magnet, nullptr);
        props = Engine::Objects::Find("Props");
        ASSERT_NE(props, nullptr);
        game.Bus()->Register(EventTypes::CurrencyEarned, EventListener::Of<&EarnProbe::OnEarned>(&earned),
                             false);
    }

    // Puts a prefab under the level's Props object, at a position in world space. The sync passes
    // the new position to physics at once, so a gathering or a step right after the spawn finds
    // the object there.
    Engine::GameObject* Spawn(const std::string& prefab, const glm::vec3& at) {
        auto* p = game.rt->Assets().Load<Engine::Prefab>("Prefabs/" + prefab + ".prefab.json");
        Engine::GameObject* go = Engine::Objects::Instantiate(*p, &props->transform());
        go->transform().SetPosition(at);
        Engine::Physics::SyncTransforms();
        return go;
    }
    static Collectable* C(Engine::GameObject* go) { return go->GetComponent<Collectable>(); }
    static Engine::Rigidbody* Body(Engine::GameObject* go) { return go->GetComponent<Engine::Rigidbody>(); }
    // Moves an object and wipes its speed, so that the velocity after the next step comes from
    // that step alone.
    void Place(Engine::GameObject* go, const glm::vec3& at) {
        go->transform().SetPosition(at);
        if (auto* body = Body(go)) body->SetVelocity(glm::vec3(0));
        Engine::Physics::SyncTransforms();
    }

    // Runs frames until exactly one more physics step has passed (frames are shorter than a step).
    void StepOnce() {
        // The physics clock changes only when a step runs, so the exact comparison of floats is
        // meant: the loop ends at the first change.
        const float before = Engine::Time::fixedTime();
        while (Engine::Time::fixedTime() == before)
            game.rt->Frame();
    }
    void RunSeconds(float seconds) { game.rt->RunFor(seconds); }

    int Money() const { return MainManager::Instance()->CurrencyManager()->currencies[0].currencyAmount; }
    // Outlines are set per material, so the slot matters. A width of 0 means that no outline is
    // shown.
    static float Width(Engine::Renderer* r, int slot) {
        return r->materialAt(slot)->GetFloat("_OutlineWidth");
    }
    std::vector<Orvo::Tidewick::MoveCollectable*> Icons() const {
        std::vector<Orvo::Tidewick::MoveCollectable*> out;
        for (auto& icon : MainManager::Instance()->CollectableController->MoveCollectables())
            out.push_back(icon.Get());
        return out;
    }
    // An icon's object is active from its launch, its waiting delay included, until it has landed.
    // An icon that is still waiting therefore counts as in flight.
    int IconsInFlight() const {
        int n = 0;
        for (auto* icon : Icons())
            n += icon->gameObject().activeSelf() ? 1 : 0;
        return n;
    }
    // Both texts have to be in the same warning line. This ties the complaint to the object it
    // names without fixing the whole wording.
    int WarningsWith(const std::string& a, const std::string& b) const {
        int n = 0;
        for (auto& line : Engine::Log::Lines())
            if (line.level == Engine::LogLevel::Warning && line.text.find(a) != std::string::npos &&
                line.text.find(b) != std::string::npos)
                ++n;
        return n;
    }

    // Declared before the game so that it is destroyed after it: the event bus holds a pointer to
    // this probe for as long as the game runs.
    EarnProbe earned;
    GameHarness game;
    MagnetController* magnet = nullptr;
    Engine::GameObject* props = nullptr;
};

} // namespace

TEST_F(CatchTest, StrengthAndRadiusFollowTheMagnetValueAndTheReelRaisesTheStrength) {
    struct Case {
        float m, factor, radius, reelFactor;
    };
    // The strength is 1 + m and the radius 4 + 2m, so m = 2 gives 3 and 8. Reeling multiplies the
    // strength by 1.3: 3 becomes 3.9.
    const Case cases[] = {{0, 1, 4, 1.3f}, {2, 3, 8, 3.9f}};
    auto* reach = magnet->transform().Find("Reach");
    auto* sparks = magnet->transform().Find("Sparks");
    auto* inner = magnet->transform().Find("Cursor/Inner");
    for (const Case& c : cases) {
        SCOPED_TRACE("m = " + std::to_string(c.m));
        // Set to full size first, so the zero scale checked below has to come from SetMagnetForce.
        inner->SetLocalScale(glm::vec3(1));
        magnet->SetMagnetForce(c.m);
        EXPECT_FLOAT_EQ(magnet->ForceMultiplier(), c.factor);
        EXPECT_FLOAT_EQ(magnet->ForceRadius(), c.radius);
        EXPECT_EQ(reach->localScale(), glm::vec3(c.radius));
        EXPECT_EQ(sparks->localScale(), glm::vec3(1.5f + c.m));
        EXPECT_EQ(inner->localScale(), glm::vec3(0));
        magnet->PullTheRodForce();
        EXPECT_FLOAT_EQ(magnet->ForceMultiplier(), c.reelFactor);
        EXPECT_FLOAT_EQ(magnet->ForceRadius(), c.radius) << "the reel leaves the radius alone";
        magnet->ReturnStandartForce();
        EXPECT_FLOAT_EQ(magnet->ForceMultiplier(), c.factor);
    }
}

TEST_F(CatchTest, EveryStrengthUpdatePunchesTheMagnetModelBackToItsRestingScale) {
    auto* model = magnet->transform().Find("Model");
    // The model grows from 0.14 to 0.2 and shrinks back. It is looked at 0.2 s into the growth,
    // before the second update.
    magnet->SetMagnetForce(1);
    RunSeconds(0.2f);
    EXPECT_GT(model->localScale().x, 0.17f) << "growing toward 0.2";
    // A second update half-way restarts the punch from where the first one stands.
    magnet->SetMagnetForce(2);
    RunSeconds(0.25f);
    EXPECT_NEAR(model->localScale().x, 0.2f, 0.002f);
    // Ends at exactly the resting scale. A second punch that took the enlarged scale as its base
    // would leave the model too big.
    RunSeconds(0.35f);
    EXPECT_NEAR(model->localScale().x, 0.14f, 1e-4f);
}

TEST_F(CatchTest, ACoinIsPulledByStrengthTimesItsDistanceFromTheRim) {
    struct Case {
        float m;
        bool reeling;
        float distance;
        float expectedSpeed; // toward the centre after one step: M * |R - d| * 10 / mass * dt
    };
    // R is 4 + 2m. For m = 2 at distance 2 the strength is 3 and the rim is 6 away, so one step of
    // 0.02 s gives 3 * 6 * 10 * 0.02 = 3.6. The pull grows toward the centre and is weakest at the
    // rim.
    const Case cases[] = {
        {0, false, 1.f, 1 * 3 * 10 * 0.02f},
        {2, false, 2.f, 3 * 6 * 10 * 0.02f},
        {2, true, 2.f, 3.9f * 6 * 10 * 0.02f},
        {0, false, 3.9f, 1 * 0.1f * 10 * 0.02f},
        {0, false, 4.2f, 1 * 0.2f * 10 * 0.02f}, // collider reaches in, pivot beyond R: pulled again
        {0, false, 0.f, 0.f},                    // at the centre there is no direction
    };
    magnet->MagnetForceEnabledChange(true);
    for (const Case& c : cases) {
        SCOPED_TRACE("m " + std::to_string(c.m) + " d " + std::to_string(c.distance) +
                     (c.reeling ? " reeling" : ""));
        // Also ends the reeling of the case before: the fourth row expects strength 1 although the
        // third one raised it.
        magnet->SetMagnetForce(c.m);
        if (c.reeling) magnet->PullTheRodForce();
        Engine::GameObject* coin = Spawn("CatchCoin", glm::vec3(c.distance, 0, 0));
        StepOnce();
        const glm::vec3 v = Body(coin)->velocity();
        // The margin is a small fixed amount plus a thousandth of the expected speed, so that fast
        // and slow rows are judged alike.
        EXPECT_NEAR(v.x, -c.expectedSpeed, 1e-4f + c.expectedSpeed * 1e-3f);
        EXPECT_NEAR(v.y, 0, 1e-5f);
        EXPECT_NEAR(v.z, 0, 1e-5f);
        // Removed at once, so the next coin is pulled with no other coin beside it.
        Engine::Objects::DestroyImmediate(coin);
    }
}

TEST_F(CatchTest, ABigObjectsPullTimerEasesOffBetweenFourAndFiveSecondsAndRestartsAfterSix) {
    struct Case {
        float timerBefore;
        float nearPointDistance; // k = |4 - d| with strength 1 and the object's multiplier 1
        float timerAfter;
        float share; // of the full pull that steers its velocity
    };
    // A step adds 0.02 to the timer first and then picks the share: 3.99 becomes 4.01 and already
    // gets 0.65, while 5 becomes 5.02 and has the full pull back. 5.99 would pass 6 and is set to
    // 0.
    const Case cases[] = {
        {0.f, 1.f, 0.02f, 1.f},     {3.99f, 1.f, 4.01f, 0.65f}, {4.5f, 1.f, 4.52f, 0.65f},
        {5.f, 1.f, 5.02f, 1.f},     {5.99f, 1.f, 0.f, 1.f}, // past 6 the timer restarts
        {1.f, 3.5f, 1.f, 1.f},                              // a pull of 2 or less does not run the timer
        {4.2f, 3.5f, 4.22f, 0.65f},                         // once past 4 it keeps running anyway
    };
    magnet->SetMagnetForce(0);
    magnet->MagnetForceEnabledChange(true);
    // Spawned out of reach, as the radius is 4 here. The same object serves all rows, so its
    // place, speed and timer are set anew for each.
    Engine::GameObject* box = Spawn("CatchBigObject", glm::vec3(10, 0, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE("timer " + std::to_string(c.timerBefore) + " d " + std::to_string(c.nearPointDistance));
        // The near point sits half a unit toward the magnet from the object's pivot.
        Place(box, glm::vec3(c.nearPointDistance + 0.5f, 0, 0));
        C(box)->TimeToPull = c.timerBefore;
        StepOnce();
        EXPECT_NEAR(C(box)->TimeToPull, c.timerAfter, 1e-4f);
        const float full = std::fabs(4.f - c.nearPointDistance);
        const glm::vec3 v = Body(box)->velocity();
        // A big object's velocity is steered by half the pull times the step. With the near point
        // at 1 and a share of 0.65 that is 3 * 0.65 * 0.02 * 0.5 = 0.0195 toward the magnet.
        EXPECT_NEAR(v.x, -full * c.share * 0.02f * 0.5f, 1e-5f);
        EXPECT_NEAR(v.y, 0, 1e-6f) << "level in height";
    }
}

TEST_F(CatchTest, OfTwoBigObjectsInRangeOnlyTheFirstIsOutlinedAndHomedOn) {
    auto* steering = Engine::Objects::FindObjectOfType<Orvo::Tidewick::PlayerSwerveController>();
    ASSERT_NE(steering, nullptr);
    auto* cursor = magnet->transform().Find("Cursor")->GetComponent<Engine::SpriteRenderer>();
    // Remembered before any contact, because the far ring replaces the sprite and the near ring
    // has to bring this very one back.
    const Engine::Sprite* wholeRing = cursor->sprite.Get();
    ASSERT_NE(wholeRing, nullptr);
    magnet->SetMagnetForce(0);
    magnet->MagnetForceEnabledChange(true);
    Engine::GameObject* first = Spawn("CatchBigObject", glm::vec3(1.5f, 0, 0));   // near point at 1
    Engine::GameObject* second = Spawn("CatchBigObject", glm::vec3(-3.5f, 0, 0)); // near point at 3
    auto* firstMesh = C(first)->MeshRenderer.Get();
    auto* secondMesh = C(second)->MeshRenderer.Get();
    auto* firstDirt = C(first)->DirtMeshRenderers[0].Get();

    // Both objects lie within the radius of 4, but a single step chooses just one of them as the
    // target.
    StepOnce();
    EXPECT_EQ(magnet->LastCollectable(), C(first));
    EXPECT_EQ(magnet->MagnetTargetBigObjectPoint(), first->transform().Find("Near"));
    EXPECT_TRUE(steering->IsBigObjectContact());
    EXPECT_TRUE(magnet->IsCursorOpen());
    EXPECT_FLOAT_EQ(Width(firstMesh, 0), 20.f);
    EXPECT_FLOAT_EQ(Width(firstMesh, 1), 20.f) << "every material of the object";
    EXPECT_FLOAT_EQ(Width(firstDirt, 0), 20.f) << "and its dirt";
    // The outline takes the cursor's colour, so the ring and the object are seen to belong
    // together.
    EXPECT_EQ(firstMesh->materialAt(0)->GetColor("_OutlineColor"), cursor->color);
    EXPECT_FLOAT_EQ(firstMesh->materialAt(0)->GetFloat("_HighlightColorPower"), magnet->lightPower);
    EXPECT_FLOAT_EQ(Width(secondMesh, 0), 0.f);
    EXPECT_EQ(magnet->TargetCursorColor(), glm::vec4(0))
        << "a first contact close by leaves the colour as it is";
    EXPECT_GT(Body(second)->velocity().x, 0.f) << "the other one is drawn as well";

    // The homed object leaves the range: the other takes over and the first loses its outline.
    Place(first, glm::vec3(30, 0, 0));
    StepOnce();
    EXPECT_EQ(magnet->LastCollectable(), C(second));
    EXPECT_FLOAT_EQ(Width(firstMesh, 0), 0.f);
    EXPECT_FLOAT_EQ(Width(firstDirt, 0), 0.f);
    EXPECT_FLOAT_EQ(Width(secondMesh, 0), 20.f);
    // The second object's near point is 3 away and half the radius is 2, so it counts as far. The
    // colour and the ring's shape change together.
    EXPECT_EQ(magnet->TargetCursorColor(), glm::vec4(1, 0, 0, 1)) << "at half the radius or more: red";
    ASSERT_NE(cursor->sprite.Get(), nullptr);
    EXPECT_NE(cursor->sprite.Get(), wholeRing) << "far reads by shape too: the broken ring";
    EXPECT_EQ(cursor->sprite->path(), Orvo::Tidewick::MagnetController::kFarCursorSprite);

    Place(second, glm::vec3(-1.5f, 0, 0)); // its nearest point, "Far", now 1 away
    StepOnce();
    // Now 1 away and under half the radius: the target turns green. The ring's own colour follows
    // over time, which is why it is looked at a second later.
    EXPECT_EQ(magnet->TargetCursorColor(), glm::vec4(0, 1, 0, 1));
    EXPECT_EQ(cursor->sprite.Get(), wholeRing) << "near: the whole ring again";
    RunSeconds(1.f);
    EXPECT_GT(cursor->color.g, 0.9f) << "the ring eases to the target colour";
    EXPECT_EQ(magnet->transform().Find("Cursor")->localScale(), glm::vec3(1));

    // With no big object left in range the target, the outline and the steering's contact flag are
    // cleared in one step. The cursor needs a moment more to shrink to nothing.
    Place(second, glm::vec3(-30, 0, 0));
    StepOnce();
    EXPECT_EQ(magnet->LastCollectable(), nullptr);
    EXPECT_FALSE(magnet->IsCursorOpen());
    EXPECT_FALSE(steering->IsBigObjectContact());
    EXPECT_FLOAT_EQ(Width(secondMesh, 0), 0.f);
    RunSeconds(0.3f);
    EXPECT_EQ(magnet->transform().Find("Cursor")->localScale(), glm::vec3(0));
}

TEST_F(CatchTest, TheReelGathersWithinFourAndCarriesBigObjectsToTheirPoseWhileTheirDirtComesOff) {
    // The coin at distance 6 is inside the pull radius of 8 but outside the gathering's reach of
    // 4, so it has to stay behind.
    magnet->SetMagnetForce(2); // radius 8: the gathering still reaches only 4
    Engine::GameObject* near = Spawn("CatchCoin", glm::vec3(0, 0, 3));
    Engine::GameObject* held = Spawn("CatchCoin", glm::vec3(0, 0, -6));
    Engine::GameObject* box = Spawn("CatchBigObject", glm::vec3(2, 0, 0));
    const float start = Engine::Time::time();
    magnet->KinematicAllMagnetObject();

    ASSERT_EQ(magnet->catchObjects.size(), 2u);
    EXPECT_EQ(magnet->catchObjects[0].Get(), C(near));
    EXPECT_EQ(magnet->catchObjects[1].Get(), C(box));
    // Two lists whose names differ only in case. The gathering fills both alike; the payout then
    // uses up catchObjects tick by tick, while the other one is cleared separately.
    EXPECT_EQ(magnet->CatchObjects, magnet->catchObjects);
    EXPECT_EQ(near->transform().parent(), &magnet->transform());
    EXPECT_NE(held->transform().parent(), &magnet->transform());
    EXPECT_FALSE(Body(near)->isKinematic()) << "coins stay dynamic under the magnet";
    // A caught big object leaves the simulation and loses its collider, so it can be moved to its
    // pose without being pushed or pushing the coins.
    EXPECT_TRUE(Body(box)->isKinematic());
    EXPECT_FALSE(C(box)->MyCollider()->enabled());

    auto* dirt0 = box->transform().Find("Dirt0");
    auto* dirt1 = box->transform().Find("Dirt1");
    ASSERT_TRUE(dirt0 && dirt1);
    // The pieces come off one after another: the first between 0.7 s and 0.8 s after the catch,
    // the second by 1.1 s. A piece that has come off has no parent any more.
    game.RunUntil([&] { return Engine::Time::time() - start >= 0.7f; }, 100);
    EXPECT_EQ(dirt0->parent(), &box->transform()) << "the shedding waits half a second, then a period";
    game.RunUntil([&] { return Engine::Time::time() - start >= 0.8f; }, 100);
    EXPECT_EQ(dirt0->parent(), nullptr);
    EXPECT_EQ(dirt1->parent(), &box->transform());
    game.RunUntil([&] { return Engine::Time::time() - start >= 1.1f; }, 100);
    EXPECT_EQ(dirt1->parent(), nullptr);

    auto* pose = magnet->transform().Find("PoseStrongBox");
    // Compared in local space, because the box and its pose are both children of the magnet and
    // move along with it.
    EXPECT_NEAR(glm::distance(box->transform().localPosition(), pose->localPosition()), 0.f, 1e-4f);
    // A quaternion and its negative are the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_NEAR(std::fabs(glm::dot(box->transform().localRotation(), pose->localRotation())), 1.f, 1e-5f);
}

TEST_F(CatchTest, APayoutCreditsEveryObjectOverOneSecondAndCountsTheBigOnes) {
    struct Item {
        bool big;
        int value;
    };
    struct Case {
        const char* name;
        std::vector<Item> items;
        int result;
        std::vector<int> credits;
    };
    // A coin gives one credit of its value. A big object gives a tenth of its value as the number
    // of credits and as the amount of each: 250 gives 25 credits of 25, and 9 gives none because
    // the tenth is a whole number.
    const std::vector<Case> cases = {
        {"nothing", {}, 0, {}},
        {"four coins", {{false, 1}, {false, 1}, {false, 2}, {false, 5}}, 0, {1, 1, 2, 5}},
        {"a big object of 100", {{true, 100}}, 1, std::vector<int>(10, 10)},
        {"a big object of 250", {{true, 250}}, 1, std::vector<int>(25, 25)},
        {"a big object of 9", {{true, 9}}, 1, {}},
    };
    auto* spawner = Engine::Objects::FindObjectOfType<Orvo::Tidewick::SmallObjectSpawner>();
    auto* coinSound = MainManager::Instance()->AudioManager()->Sound(AudioID::Coin)->Source();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Engine::GameObject*> objects;
        for (size_t i = 0; i < c.items.size(); ++i) {
            // Laid in a row one unit apart. The outermost of four is about 2.1 from the magnet,
            // well within the gathering's reach of 4.
            const glm::vec3 at(-1.5f + 1.f * static_cast<float>(i), 0, 1.5f);
            Engine::GameObject* go = Spawn(c.items[i].big ? "CatchBigObject" : "CatchCoin", at);
            C(go)->DollarValue = c.items[i].value;
            objects.push_back(go);
        }
        magnet->KinematicAllMagnetObject();
        ASSERT_EQ(magnet->catchObjects.size(), c.items.size());
        earned.amounts.clear();
        const int moneyBefore = Money();
        const float start = Engine::Time::time();
        // The number of big objects is returned at once, while the money follows during the next
        // second.
        EXPECT_EQ(magnet->GetMoney(), c.result);

        std::vector<float> ticks;
        bool relayedAtLastTick = false;
        // A tick of the payout is noticed by the list getting shorter. Two objects paid in one
        // frame would be noted as one tick, and the count check below would then fail.
        size_t queued = magnet->catchObjects.size();
        int maxInFlight = 0;
        game.RunUntil(
            [&] {
                if (magnet->catchObjects.size() < queued) {
                    queued = magnet->catchObjects.size();
                    ticks.push_back(Engine::Time::time() - start);
                    if (queued == 0)
                        relayedAtLastTick =
                            spawner->IsRelaying() || magnet->CatchObjects.size() < c.items.size();
                }
                maxInFlight = std::max(maxInFlight, IconsInFlight());
                // The last tick comes at 1 s; its icons leave up to 1.2 s later and fly 0.5 s.
                return Engine::Time::time() - start > 3.f;
            },
            400);

        EXPECT_EQ(earned.amounts, c.credits);
        EXPECT_EQ(Money() - moneyBefore, earned.Total());
        ASSERT_EQ(ticks.size(), c.items.size());
        // The second is split evenly: four objects are paid at 0.25, 0.5, 0.75 and 1 s. The margin
        // is one and a half frames, since a tick is seen only at the end of a frame.
        for (size_t i = 0; i < ticks.size(); ++i)
            EXPECT_NEAR(ticks[i], static_cast<float>(i + 1) / static_cast<float>(ticks.size()), 1.5f / 60.f);
        if (c.items.empty()) {
            EXPECT_FALSE(coinSound->isPlaying()) << "an empty catch makes no sound";
            EXPECT_FALSE(spawner->IsRelaying());
        } else {
            EXPECT_TRUE(relayedAtLastTick) << "the spawner lays the coins again after the last tick";
        }
        // Looks only at big objects worth at least ten credits; coins launch one icon at a time.
        if (!c.items.empty() && c.items[0].big && c.credits.size() >= 10) {
            EXPECT_GE(maxInFlight, 10) << "a big object's icons fly together";
        }
        for (auto* go : objects) {
            // Coins are laid again by the spawner; a paid big object is gone for the level.
            if (C(go)->BigObject) {
                EXPECT_EQ(go->transform().localScale(), glm::vec3(0));
                EXPECT_FALSE(go->activeSelf());
            }
            // The objects and the list are cleared by hand, so the next case catches nothing but
            // its own items.
            Engine::Objects::DestroyImmediate(go);
        }
        magnet->CatchObjects.clear();
    }
}

TEST_F(CatchTest, MoneyIsNeverLostWhenEveryIconIsInFlight) {
    auto* launcher = MainManager::Instance()->CollectableController.Get();
    ASSERT_NE(launcher, nullptr);
    const int icons = static_cast<int>(Icons().size());
    ASSERT_GT(icons, 0);
    const int moneyBefore = Money();
    // Keep every icon busy: they leave only after ten seconds.
    for (int i = 0; i < icons; ++i)
        launcher->DollarCollect(glm::vec3(0), 10.f, 1);
    // An icon is taken as soon as it is launched, even while it waits for its delay, and nothing
    // is paid before it lands.
    EXPECT_EQ(IconsInFlight(), icons);
    EXPECT_EQ(Money(), moneyBefore);

    launcher->DollarCollect(glm::vec3(0), 0.f, 7);
    EXPECT_EQ(Money(), moneyBefore + 7) << "no icon free: paid at once";

    // A big object worth 1,000 needs a hundred icons of 100 at once, far more than there are.
    Engine::GameObject* chest = Spawn("CatchBigObject", glm::vec3(1, 0, 0));
    // A tenth of 1000 is 100, so 100 credits of 100 are due at once while no icon is free. All
    // 10,000 have to arrive without one.
    C(chest)->DollarValue = 1000;
    magnet->KinematicAllMagnetObject();
    EXPECT_EQ(magnet->GetMoney(), 1);
    RunSeconds(1.5f);
    EXPECT_EQ(Money(), moneyBefore + 7 + 100 * 100);

    // The icons launched at the start wait 10 s and fly for 0.5 s. With the 1.5 s run before, 11.5
    // s have now passed, so they have all landed with 1 each.
    RunSeconds(10.f);
    EXPECT_EQ(Money(), moneyBefore + 7 + 100 * 100 + icons) << "the busy icons land and pay as well";
    EXPECT_EQ(IconsInFlight(), 0);
}

TEST_F(CatchTest, AnIconLandsOnTheWalletHalfASecondAfterItsDelay) {
    auto* launcher = MainManager::Instance()->CollectableController.Get();
    // The launch below is expected to take the first icon of the list, since all of them are free
    // at this point.
    auto* first = Icons()[0];
    const int moneyBefore = Money();
    launcher->DollarCollect(glm::vec3(0), 0.3f, 4);
    EXPECT_TRUE(first->gameObject().activeSelf());
    EXPECT_FALSE(first->IsFree());
    // The landing is due at 0.3 + 0.5 = 0.8 s, so it is looked at just before, at 0.75 s, and just
    // after, at 0.85 s.
    RunSeconds(0.75f);
    EXPECT_EQ(Money(), moneyBefore) << "still on its way";
    EXPECT_EQ(first->transform().localScale(), glm::vec3(1));
    RunSeconds(0.1f);
    EXPECT_EQ(Money(), moneyBefore + 4);
    EXPECT_TRUE(first->IsFree());
    // The wallet and the icon are compared as points on the screen, with a margin of half a unit.
    const glm::vec2 wallet = Orvo::Tidewick::MoveCollectable::ScreenPointOf(
        *MainManager::Instance()->CollectableController->TargetTransform());
    EXPECT_LT(glm::distance(first->ScreenPosition(), wallet), 0.5f);
}

TEST_F(CatchTest, ACoinFallingIntoTheWaterSplashesOnceUntilItIsReset) {
    // Counts the splashes that are active in the scene. The test compares with the number at the
    // start, so splashes already lying in the pool do not matter.
    auto splashes = [] {
        int n = 0;
        for (auto* e : Engine::Objects::FindObjectsOfType<Orvo::Managers::Pool::PoolElement>())
            if (e->PoolId() == PoolID::WaterSplash && e->gameObject().activeInHierarchy()) ++n;
        return n;
    };
    const int before = splashes();
    Engine::GameObject* coin = Spawn("CatchCoin", glm::vec3(2, -4, 3));
    Engine::GameObject* box = Spawn("CatchBigObject", glm::vec3(-2, -4, 3));
    Body(coin)->SetUseGravity(true);
    Body(box)->SetUseGravity(true);
    // Lifts both objects back to a height of -4, above the water at -6, keeping their x and z, and
    // lets them fall for a second.
    auto fall = [&] {
        for (auto* go : {coin, box})
            Place(go, go->transform().position() * glm::vec3(1, 0, 1) + glm::vec3(0, -4, 0));
        RunSeconds(1.f);
    };

    fall();
    EXPECT_EQ(splashes(), before + 1) << "only what is tagged Coin splashes";
    // The splash takes the Coin tag away. That is what keeps a second fall quiet until ResetObject
    // gives the tag back.
    EXPECT_EQ(coin->tag(), "Untagged");
    Engine::GameObject* splash = nullptr;
    for (auto* e : Engine::Objects::FindObjectsOfType<Orvo::Managers::Pool::PoolElement>())
        if (e->PoolId() == PoolID::WaterSplash && e->gameObject().activeInHierarchy())
            splash = &e->gameObject();
    ASSERT_NE(splash, nullptr);
    const glm::vec3 at = splash->transform().position();
    EXPECT_FLOAT_EQ(at.x, 2.f);
    EXPECT_FLOAT_EQ(at.y, -6.f) << "on the water's surface height";
    EXPECT_NEAR(at.z, 3.f, 1e-4f);
    // The splash effect lies turned by -90 degrees about x, which reads as 270 here.
    EXPECT_NEAR(splash->transform().eulerAngles().x, 270.f, 1e-3f);

    fall();
    EXPECT_EQ(splashes(), before + 1) << "a second fall without a reset stays quiet";

    C(coin)->ResetObject();
    fall();
    EXPECT_EQ(splashes(), before + 2);
}

TEST_F(CatchTest, AResetShowsOneAlternativeLookOrTheOwnMeshAndNeverNothing) {
    Engine::GameObject* coin = Spawn("CatchCoin", glm::vec3(20, 0, 20));
    Engine::GameObject* plain = Spawn("CatchPlainCoin", glm::vec3(-20, 0, 20));
    int alternatives = 0;
    // The look is chosen at random, so many resets are needed before its share can be judged.
    const int resets = 300;
    for (int i = 0; i < resets; ++i) {
        // Closed and untagged before the reset, so the tag, the collider and the look checked
        // later must have been restored by ResetObject.
        C(coin)->CloseObject();
        coin->SetTag("Untagged");
        C(coin)->ResetObject();
        int looks = 0;
        for (auto& look : C(coin)->OtherSmallObjects())
            looks += look->activeSelf() ? 1 : 0;
        const bool ownMesh = C(coin)->MyMeshRenderer()->enabled();
        // Checked on every round, because a coin without any look or with two at once may turn up
        // only now and then.
        ASSERT_EQ(looks + (ownMesh ? 1 : 0), 1) << "exactly one look at reset " << i;
        alternatives += looks;

        C(plain)->ResetObject();
        ASSERT_TRUE(C(plain)->MyMeshRenderer()->enabled())
            << "a coin without alternatives keeps its own mesh";
    }
    // Between 60 and 120 of the 300 resets may show an alternative, a range wide enough for
    // chance.
    EXPECT_GT(alternatives, resets * 20 / 100);
    EXPECT_LT(alternatives, resets * 40 / 100);
    EXPECT_EQ(coin->tag(), "Coin");
    EXPECT_TRUE(C(coin)->MyCollider()->enabled());
    EXPECT_FALSE(Body(coin)->isKinematic());
    EXPECT_GT(glm::length(Body(coin)->angularVelocity()), 0.f) << "a reset spins the coin";
}

TEST_F(CatchTest, BrokenCollectableDataIsReportedOnceAndTheFieldGoesOn) {
    magnet->SetMagnetForce(0);
    magnet->MagnetForceEnabledChange(true);
    Engine::GameObject* pointless = Spawn("CatchPointlessBigObject", glm::vec3(2, 0, 0));
    // Counted before any step runs: the missing near point is reported when the object appears in
    // the scene, not when the magnet first reaches it.
    EXPECT_EQ(WarningsWith("CatchField", "CatchPointlessBigObject (Collectable)"), 1);
    EXPECT_EQ(WarningsWith("points", "near point"), 1);

    // A collider in reach that carries no Collectable. It comes up in each of the five steps, but
    // the warning may be written just once.
    Engine::GameObject* stray = Spawn("CatchStray", glm::vec3(0, 0, 1));
    Engine::GameObject* coin = Spawn("CatchCoin", glm::vec3(0, 0, -1));
    for (int i = 0; i < 5; ++i)
        StepOnce();
    EXPECT_EQ(WarningsWith("CatchStray", "without a Collectable"), 1) << "one warning, however many steps";
    EXPECT_GT(Body(coin)->velocity().z, 0.f) << "the coin beside it is still pulled";
    // Without a near point the pull falls back to the object's own pivot, so it is still drawn in
    // and becomes the target.
    EXPECT_LT(Body(pointless)->velocity().x, 0.f) << "held by its pivot";
    EXPECT_EQ(magnet->LastCollectable(), C(pointless));

    magnet->KinematicAllMagnetObject();
    EXPECT_EQ(magnet->catchObjects.size(), 2u) << "the stray collider is not caught";
    // The big object with the missing near point is still counted for the payout; the coin adds
    // nothing to the number.
    EXPECT_EQ(magnet->GetMoney(), 1);
    EXPECT_NE(stray->transform().parent(), &magnet->transform());
}

TEST_F(CatchTest, TheProgressBarEasesTowardTheMagnetsShareOfTheLane) {
    struct Case {
        float z, target;
    };
    // The lane is 81 long and the share is held between 0 and 1: 40.5 gives 0.5, while -5 gives 0
    // and 120 gives 1.
    const Case cases[] = {{-5.f, 0.f}, {0.f, 0.f}, {40.5f, 0.5f}, {81.f, 1.f}, {120.f, 1.f}};
    auto* bar = MainManager::Instance()->MenuManager()->ProgressBarAnimator.Get();
    ASSERT_NE(bar, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE("z = " + std::to_string(c.z));
        magnet->transform().SetPosition(glm::vec3(0, 0, c.z));
        const float before = magnet->ProgressValue();
        StepOnce();
        EXPECT_FLOAT_EQ(magnet->TargetProgressValue(), c.target);
        // A physics step covers a tenth of what is left. From 0 toward 0.5 the first step reaches
        // 0.05, so StepOnce has to run exactly one step for this to hold.
        EXPECT_NEAR(magnet->ProgressValue(), before + (c.target - before) * 0.1f, 1e-6f);
        // The bar is driven by the eased value, not by the target.
        EXPECT_FLOAT_EQ(bar->GetFloat("ProgressValue"), magnet->ProgressValue());
    }
}

namespace {
class CatchMissingPoseTest : public CatchTest {
protected:
    // Puts the folder with the changed level ahead of the usual one, which is still needed for the
    // rest of the fixture files.
    CatchMissingPoseTest() : CatchTest({"Catch/MissingPose", "Catch"}) {}
};
} // namespace

TEST_F(CatchMissingPoseTest, AKindWithoutACarryPoseIsReportedOnceAndCarriedWhereItIsAttached) {
    // Checked right after booting: the missing pose is reported at start-up, before anything has
    // been caught.
    EXPECT_EQ(WarningsWith("CatchMissingPose", "bigObjectKinematicPositions[3]"), 1)
        << "one warning for the kind, though two objects have it";
    // The shoe is part of the level itself and is looked up by name, not spawned by the test.
    Engine::GameObject* shoe = Engine::Objects::Find("Shoe");
    ASSERT_NE(shoe, nullptr);
    const glm::vec3 before = shoe->transform().position();
    magnet->KinematicAllMagnetObject();
    EXPECT_EQ(shoe->transform().parent(), &magnet->transform());
    // By this time an object with a pose would have been moved to it, so an unchanged position
    // shows that nothing tried to.
    RunSeconds(1.2f);
    EXPECT_NEAR(glm::distance(shoe->transform().position(), before), 0.f, 1e-4f);
    // Both objects of this kind are caught and counted, even without a pose to be carried in.
    EXPECT_EQ(magnet->GetMoney(), 2);
}
