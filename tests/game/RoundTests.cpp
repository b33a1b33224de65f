#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ScriptedInput.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/prefs/Preferences.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "game/core/EventRunner.h"
#include "game/gameplay/GameFlowManager.h"
#include "game/gameplay/HookController.h"
#include "game/gameplay/LevelController.h"
#include "game/gameplay/MagnetController.h"
#include "game/gameplay/PlayerSwerveController.h"
#include "game/presentation/AudioData.h"
#include "game/presentation/AudioManager.h"
#include "game/ui/TutorialController.h"
#include "tests/game/MenuHarness.h"

using Engine::Objects;
using Engine::Preferences;
using Orvo::Managers::Events::EventRunner;
using Orvo::Tidewick::GameFlowManager;
using Orvo::Tidewick::HookController;
using Orvo::Tidewick::LevelController;
using Orvo::Tidewick::MagnetController;
using Orvo::Tidewick::PlayerSwerveController;
using Orvo::Tidewick::TutorialController;

namespace {

// Frames are 1/60 s and physics steps 0.02 s, so a moment is seen up to a frame and a step late.
constexpr float kSlack = 0.04f;

// The game booted over the round fixture (one level scene built on the gameplay rig, with three
// layouts), driven by the scripted finger.
class RoundGame : public MenuGame {
public:
    explicit RoundGame(std::vector<std::string> roots = {"Round"}) : MenuGame(":memory:", std::move(roots)) {}

    // Boots, then lets the level's components take their first frame.
    bool BootLevel() {
        if (!Boot()) return false;
        rt->RunFrames(2);
        return Flow() != nullptr;
    }

    GameFlowManager* Flow() const { return Objects::FindObjectOfType<GameFlowManager>(); }
    HookController* Hook() const { return Objects::FindObjectOfType<HookController>(); }
    MagnetController* Field() const { return Objects::FindObjectOfType<MagnetController>(); }
    PlayerSwerveController* Swerve() const { return Objects::FindObjectOfType<PlayerSwerveController>(); }
    Engine::Rigidbody* MagnetBody() const { return Hook()->MagnetRigidbody(); }
    Engine::Animator* Rod() const { return Hook()->gameObject().GetComponent<Engine::Animator>(); }
    TutorialController* Tutorial() const { return Menu()->TutorialController.Get(); }
    static float Now() { return Engine::Time::time(); }

    // The rig's geometry is the content's to tune; expectations are taken from the scene.
    static Engine::Transform& Named(const std::string& name) { return Objects::Find(name)->transform(); }
    static float CastOriginZ() { return Named("CastOrigin").position().z; }
    float LandingZ() const { return CastOriginZ() + Hook()->LengthValue() * 1.5f; }
    // Puts a big object of the fixture at a point of the lane.
    static void Place(const std::string& name, const glm::vec3& at) {
        Named(name).SetPosition(at);
        Engine::Physics::SyncTransforms();
    }
    // Lays the two big objects of the first layout beside the lane, 2 further out than the paths
    // of casts at x -3 and 3, at the checker: a magnet steered straight home brings one in.
    static void LayTwoRounds() {
        const float z = Named("MagnetChecker").position().z - 0.5f;
        Place("WheelLeft", {-5, -0.75f, z});
        Place("WheelRight", {5, -0.75f, z});
    }

    // A tap that starts a cast; returns the game time of the frame whose release began it.
    float Cast(const glm::vec3& world) {
        const glm::vec3 pixel = Engine::Camera::main()->WorldToScreenPoint(world);
        const int64_t now = Engine::Time::frameCount();
        Script(
            Engine::ScriptedInput().Press(now + 1, {pixel.x, pixel.y}).Release(now + 2, {pixel.x, pixel.y}));
        for (int i = 0; i < 3 && !Flow()->ShotActionFlag(); ++i)
            rt->Frame();
        EXPECT_TRUE(Flow()->ShotActionFlag()) << "the start tap did not cast";
        return castStart = Now();
    }
    void Press(glm::vec2 at = {540, 1000}) {
        Script(Engine::ScriptedInput().Press(Engine::Time::frameCount() + 1, at));
    }
    void Release(glm::vec2 at = {540, 1000}) {
        Script(Engine::ScriptedInput().Release(Engine::Time::frameCount() + 1, at));
    }
    void Script(const Engine::ScriptedInput& script) { Engine::InputSystem::Current()->SetScript(script); }

    // Runs frames until `done`, returning the game time of the first frame at which it held.
    float TimeWhen(const std::function<bool()>& done, float maxSeconds = 30.f) {
        const float until = Now() + maxSeconds;
        while (!done()) {
            if (Now() > until) {
                ADD_FAILURE() << "timed out";
                return -1.f;
            }
            rt->Frame();
        }
        return Now();
    }
    void RunFor(float seconds) {
        const float until = Now() + seconds;
        while (Now() < until)
            rt->Frame();
    }
    void RunUntilTime(float t) {
        while (Now() < t)
            rt->Frame();
    }

    // Holds a finger down until the magnet has come back into the checker; returns the game time
    // the reel began (the field strengthened).
    float SteerHome() {
        Press();
        const float standard = Field()->StandartForce();
        const float reel = TimeWhen([&] { return Field()->ForceMultiplier() > standard; });
        return reel;
    }
    // From the end of a reel's sequence: the next start tap may come.
    void FinishRound(float reelStart) {
        RunUntilTime(reelStart + 5.f + kSlack);
        Release();
        rt->RunFrames(3);
    }

    float castStart = 0;
};

bool Near(float a, float b, float tolerance = kSlack) { return std::abs(a - b) <= tolerance; }

} // namespace

// The whole round against its clock: the two flags, the cast's marks measured from the start tap
// and the reel's marks measured from the magnet entering the checker; requests that come while a
// flag is set do nothing.
TEST(RoundTest, TimelineAndFlags) {
    RoundGame game;
    ASSERT_TRUE(game.BootLevel());
    RoundGame::LayTwoRounds();
    GameFlowManager* flow = game.Flow();
    MagnetController* field = game.Field();
    Engine::Rigidbody* body = game.MagnetBody();

    // Ready: a reel request before any cast reels nothing in.
    EXPECT_FALSE(flow->ShotActionFlag());
    flow->PullTheRod();
    game.rt->RunFrames(5);
    EXPECT_FLOAT_EQ(field->ForceMultiplier(), field->StandartForce());
    EXPECT_TRUE(flow->PullTheRodFlag());
    EXPECT_FALSE(flow->ShotActionFlag());

    const float t0 = game.Cast({-3, 0, 20});
    EXPECT_TRUE(flow->PullTheRodFlag());
    game.rt->RunFrames(2);
    EXPECT_TRUE(game.Rod()->IsInState("Throw"));

    // A second LevelStart while casting (another tap source, a stray raise) starts nothing.
    game.RunUntilTime(t0 + 0.5f);
    EventRunner::LevelStart();

    auto* fly = Orvo::Managers::MainManager::Instance()->AudioManager()->Sound(AudioID::Fly);
    ASSERT_NE(fly, nullptr);
    const float flySound = game.TimeWhen([&] { return fly->Source() && fly->Source()->isPlaying(); });
    EXPECT_TRUE(Near(flySound - t0, 1.0f)) << flySound - t0;

    const float flight = game.TimeWhen([&] { return game.Hook()->JumpPosition.x != 0.f; });
    EXPECT_TRUE(Near(flight - t0, 1.2f)) << flight - t0;
    EXPECT_TRUE(body->isKinematic());
    EXPECT_FLOAT_EQ(body->mass(), 50.f);
    EXPECT_EQ(body->constraints(), Engine::RigidbodyConstraints::FreezeRotation);

    // The magnet flew through the checker on its way out: reeling is still locked.
    game.RunUntilTime(t0 + 2.0f);
    flow->PullTheRod();
    const float fieldOn = game.TimeWhen([&] { return field->MagnetForceEnabled(); });
    EXPECT_TRUE(Near(fieldOn - t0, 2.5f)) << fieldOn - t0;
    EXPECT_FALSE(field->ForceMultiplier() > field->StandartForce());

    const float landing = game.TimeWhen([&] { return !body->isKinematic(); });
    EXPECT_TRUE(Near(landing - t0, 3.7f)) << landing - t0;
    EXPECT_LT(glm::distance(game.Hook()->Magnet()->position(), game.Hook()->JumpPosition), 1.5f);
    EXPECT_TRUE(flow->PullTheRodFlag());

    const float steering = game.TimeWhen([&] { return !flow->PullTheRodFlag(); });
    EXPECT_TRUE(Near(steering - t0, 3.8f)) << steering - t0;
    EXPECT_TRUE(game.Swerve()->IsPlayerControlActive());
    EXPECT_TRUE(flow->ShotActionFlag());
    game.rt->RunFrames(2);
    EXPECT_TRUE(game.Rod()->IsInState("Pull"));

    // Something else than the magnet in the checker starts no reel.
    auto* stray = Engine::GameObject::Create("Stray");
    stray->SetTag("Coin");
    stray->transform().SetPosition({20, 0, 3.5f});
    stray->AddComponent<Engine::SphereCollider>()->SetRadius(0.3f);
    auto* strayBody = stray->AddComponent<Engine::Rigidbody>();
    strayBody->SetIsKinematic(true);
    game.rt->RunFrames(2);
    strayBody->MovePosition({-3, 0, 3.5f});
    game.rt->RunFrames(5);
    EXPECT_FLOAT_EQ(field->ForceMultiplier(), field->StandartForce());

    // The reel, from the magnet entering the checker.
    const float reel = game.SteerHome();
    EXPECT_TRUE(flow->PullTheRodFlag());
    EXPECT_TRUE(flow->ShotActionFlag());
    EXPECT_FLOAT_EQ(field->ForceMultiplier(), field->StandartForce() * 1.3f);
    EXPECT_TRUE(game.Swerve()->IsPlayerControlActive());

    // A start request while reeling is ignored too.
    game.RunUntilTime(reel + 0.5f);
    EventRunner::LevelStart();
    game.rt->RunFrames(2);
    EXPECT_FALSE(game.Rod()->IsInState("Throw"));

    const float carry = game.TimeWhen([&] { return body->isKinematic(); });
    EXPECT_TRUE(Near(carry - reel, 1.f)) << carry - reel;
    EXPECT_FLOAT_EQ(body->mass(), 1.f);
    EXPECT_FALSE(game.Swerve()->IsPlayerControlActive());

    const float take = game.TimeWhen([&] { return game.Rod()->IsInState("Take Fishes"); });
    EXPECT_TRUE(Near(take - reel, 2.f)) << take - reel;

    const float home = game.TimeWhen([&] { return flow->BigObjectCounter() == 1; });
    EXPECT_TRUE(Near(home - reel, 3.f)) << home - reel;
    EXPECT_LT(glm::distance(game.Hook()->Magnet()->position(), RoundGame::Named("Home").position()), 0.15f);

    const float rest = game.TimeWhen([&] { return !flow->ShotActionFlag(); });
    EXPECT_TRUE(Near(rest - reel, 5.f)) << rest - reel;
    EXPECT_FALSE(body->isKinematic());
    EXPECT_EQ(body->constraints(), Engine::RigidbodyConstraints::None);
    EXPECT_FLOAT_EQ(field->ForceMultiplier(), field->StandartForce());
    game.rt->RunFrames(2);
    EXPECT_TRUE(game.Rod()->IsInState("Idle"));

    // Between rounds reeling stays locked until the next cast is in the water; the start prompt
    // is back for that cast.
    EXPECT_TRUE(flow->PullTheRodFlag());
    flow->PullTheRod();
    game.rt->RunFrames(5);
    EXPECT_FLOAT_EQ(field->ForceMultiplier(), field->StandartForce());
    EXPECT_TRUE(game.Menu()->StartPrompt()->activeSelf());
    EXPECT_FALSE(Engine::Log::Contains("Exception"));
}

struct LandingCase {
    const char* name;
    int storedLevel; // picks the layout: 0 a clear landing, 1 a big object on the landing at x 3
    float length;    // < 0: the Length upgrade's own value
    float tapX;      // where the start tap hits the water, at z 20
    float landingX;  // NAN: where the tap hit
    float skipZ;     // how much further than the line's reach it lands
};

void PrintTo(const LandingCase& c, std::ostream* os) { *os << c.name; }

class RoundLanding : public ::testing::TestWithParam<LandingCase> {};

// The landing point: straight out from the cast origin by 1.5 per unit of line, sideways where
// the tap hit the water but never past the lane's edges, and once 4 further when a big object
// lies on it.
TEST_P(RoundLanding, LandsWhereTheCastAims) {
    const LandingCase& c = GetParam();
    RoundGame game;
    Preferences::SetInt("Level", c.storedLevel);
    ASSERT_TRUE(game.BootLevel());
    if (c.length >= 0) game.Hook()->ShotLengthUpdate(c.length);
    const float reach = game.LandingZ();
    if (c.length >= 0) {
        EXPECT_FLOAT_EQ(reach, RoundGame::CastOriginZ() + c.length * 1.5f);
    }
    if (c.storedLevel == 1) {
        // A second big object 4 further is not looked for: the magnet lands on it.
        RoundGame::Place("AtLanding", {3, -0.75f, reach});
        RoundGame::Place("PastLanding", {3, -0.75f, reach + 4.f});
    }
    const float t0 = game.Cast({c.tapX, 0, 20});
    const float tapped = game.Menu()->GamePanel()->LastScreenToWorldPoint.x;
    EXPECT_NEAR(tapped, c.tapX, 0.05f);
    const float x = std::isnan(c.landingX) ? tapped : c.landingX;

    game.RunUntilTime(t0 + 1.3f);
    const glm::vec3 aim = game.Hook()->JumpPosition;
    EXPECT_FLOAT_EQ(aim.x, x);
    EXPECT_FLOAT_EQ(aim.z, reach + c.skipZ);

    // The magnet splashes down there and carries some of its flight on into the water.
    game.TimeWhen([&] { return !game.MagnetBody()->isKinematic(); });
    const glm::vec3 magnet = game.Hook()->Magnet()->position();
    EXPECT_NEAR(magnet.x, x, 1.5f);
    EXPECT_NEAR(magnet.z, reach + c.skipZ, 1.5f);
}

INSTANTIATE_TEST_SUITE_P(
    Casts, RoundLanding,
    ::testing::Values(LandingCase{"FarRightClampsTo6", 0, 0, 9.f, 6.f, 0},
                      LandingCase{"FarLeftClampsToMinus6", 0, 0, -9.f, -6.f, 0},
                      LandingCase{"InsideTheLaneKeepsTheTap", 0, -1, 2.5f, NAN, 0},
                      LandingCase{"NoLineLandsOnTheOrigin", 0, 0, -1.f, NAN, 0},
                      LandingCase{"EachUnitOfLineIs1Point5", 0, 3, 1.f, NAN, 0},
                      LandingCase{"BigObjectOnTheLandingSkips4Once", 1, -1, 3.f, NAN, 4.f},
                      LandingCase{"BigObjectBesideTheLandingStays", 1, -1, -3.f, NAN, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The rod shows one stage per three units of line, the last for every length past it; each length
// update punches the rod, and a second one during the punch starts over from where the first one
// stood instead of finishing it.
TEST(RoundTest, RodStagesAndPunch) {
    RoundGame game;
    ASSERT_TRUE(game.BootLevel());
    HookController* hook = game.Hook();
    ASSERT_EQ(hook->HookUpgradeObjects().size(), 4u);

    const std::pair<float, int> stages[] = {{0.f, 0}, {2.99f, 0}, {3.f, 1}, {5.99f, 1},
                                            {6.f, 2}, {8.99f, 2}, {9.f, 3}, {42.f, 3}};
    for (auto [length, shown] : stages) {
        hook->ShotLengthUpdate(length);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(hook->HookUpgradeObjects()[static_cast<size_t>(i)]->activeSelf(), i == shown)
                << "length " << length << ", stage " << i;
        EXPECT_FLOAT_EQ(hook->LengthValue(), length);
        EXPECT_FLOAT_EQ(hook->JumpPosition.z, RoundGame::CastOriginZ() + length * 1.5f);
    }

    Engine::Transform* rod = hook->RodMainParent();
    game.RunFor(1.f);
    ASSERT_FLOAT_EQ(rod->localScale().x, 1.f);
    hook->ShotLengthUpdate(10);
    game.RunFor(0.15f);
    const float midway = rod->localScale().x;
    EXPECT_GT(midway, 1.05f);
    EXPECT_LT(midway, 1.2f);

    const float second = RoundGame::Now();
    hook->ShotLengthUpdate(11);
    game.rt->RunFrames(1);
    EXPECT_GE(rod->localScale().x, midway);
    // Had the first punch run on, it would be shrinking by now.
    game.RunUntilTime(second + 0.25f);
    EXPECT_NEAR(rod->localScale().x, 1.2f, 0.01f);
    game.RunUntilTime(second + 0.55f);
    EXPECT_FLOAT_EQ(rod->localScale().x, 1.f);
}

struct LayoutCase {
    int storedLevel; // -1: no key
    int layout;
    int target;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << "stored Level " << c.storedLevel; }

class RoundLayout : public ::testing::TestWithParam<LayoutCase> {};

// The stored progress picks one of the scene's three layouts, cycling, and the round plays to
// that layout's target; a layout that keeps the default asks for one big object.
TEST_P(RoundLayout, StoredLevelPicksTheLayout) {
    const LayoutCase& c = GetParam();
    RoundGame game;
    if (c.storedLevel >= 0) Preferences::SetInt("Level", c.storedLevel);
    ASSERT_TRUE(game.BootLevel());
    auto* level = Objects::FindObjectOfType<LevelController>();
    ASSERT_EQ(level->Levels().size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(level->Levels()[static_cast<size_t>(i)]->activeSelf(), i == c.layout) << "layout " << i;
    EXPECT_EQ(level->LevelInfo->gameObject().name(), level->Levels()[static_cast<size_t>(c.layout)]->name());
    EXPECT_EQ(game.Flow()->TargetBigObjectCount(), c.target);
}

INSTANTIATE_TEST_SUITE_P(Levels, RoundLayout,
                         ::testing::Values(LayoutCase{-1, 0, 2}, LayoutCase{1, 1, 3}, LayoutCase{2, 2, 1},
                                           LayoutCase{3, 0, 2}, LayoutCase{7, 1, 3}));

// On a fresh store the first landing brings up the steering hint, which shows while no finger is
// down; the first reel marks the tutorial done and takes it away for good.
TEST(RoundTest, TutorialOnAFreshStore) {
    RoundGame game;
    ASSERT_TRUE(game.BootLevel());
    RoundGame::LayTwoRounds();
    TutorialController* tutorial = game.Tutorial();
    ASSERT_NE(tutorial, nullptr);
    Engine::GameObject& hint = tutorial->TutorialGameObject->gameObject();
    EXPECT_FALSE(Preferences::HasKey("TutorialEnd"));
    EXPECT_FALSE(tutorial->gameObject().activeInHierarchy());

    const float t0 = game.Cast({-3, 0, 20});
    game.TimeWhen([&] { return !game.MagnetBody()->isKinematic(); });
    EXPECT_LT(RoundGame::Now() - t0, 3.8f);
    EXPECT_TRUE(tutorial->gameObject().activeInHierarchy());
    game.rt->RunFrames(1);
    EXPECT_TRUE(hint.activeInHierarchy());

    game.Press();
    game.rt->RunFrames(2);
    EXPECT_FALSE(hint.activeSelf());
    game.Release();
    game.rt->RunFrames(2);
    EXPECT_TRUE(hint.activeSelf());

    const float reel = game.SteerHome();
    game.RunUntilTime(reel + 1.f + kSlack);
    EXPECT_EQ(Preferences::GetInt("TutorialEnd", 0), 1);
    EXPECT_FALSE(tutorial->gameObject().activeSelf());
    EXPECT_FALSE(hint.activeSelf());
    game.FinishRound(reel);

    // The next round's landing leaves it hidden.
    const float t1 = game.Cast({3, 0, 20});
    game.RunUntilTime(t1 + 4.5f);
    EXPECT_FALSE(tutorial->gameObject().activeSelf());
    EXPECT_FALSE(hint.activeSelf());
}

// A level that asks for two big objects: the first reel brings one in and offers the next round
// (the start prompt), the second brings in the other and wins the level.
TEST(RoundTest, TwoBigObjectsAreWonOnTheSecondRound) {
    RoundGame game;
    ASSERT_TRUE(game.BootLevel());
    RoundGame::LayTwoRounds();
    GameFlowManager* flow = game.Flow();
    ASSERT_EQ(flow->TargetBigObjectCount(), 2);

    game.Cast({-3, 0, 20});
    game.RunUntilTime(game.castStart + 3.9f);
    float reel = game.SteerHome();
    game.FinishRound(reel);
    EXPECT_EQ(flow->BigObjectCounter(), 1);
    EXPECT_TRUE(game.Menu()->StartPrompt()->activeSelf());
    EXPECT_EQ(Preferences::GetInt("Level", 0), 0);

    game.Cast({3, 0, 20});
    game.RunUntilTime(game.castStart + 3.9f);
    reel = game.SteerHome();
    game.FinishRound(reel);
    EXPECT_EQ(flow->BigObjectCounter(), 2);
    EXPECT_EQ(Preferences::GetInt("Level", 0), 1);
    EXPECT_FALSE(game.Menu()->StartPrompt()->activeSelf());
}

// Without a cast listener registered when the automatic LevelStart of the None scheme comes, the
// first cast still waits for a LevelStart of its own.
TEST(RoundTest, NoneSchemeWaitsForTheFirstStart) {
    RoundGame game({"Round", "Menus/NoneScheme"});
    ASSERT_TRUE(game.BootLevel());
    EXPECT_GE(game.probe.levelStart, 1);
    EXPECT_FALSE(game.Flow()->ShotActionFlag());
    EventRunner::LevelStart();
    EXPECT_TRUE(game.Flow()->ShotActionFlag());
}

// A level scene without layouts is refused as it loads, with the scene, the object and the field
// in the message: during start-up the program stops; later the level is left unplayable and the
// game goes on.
TEST(RoundTest, LevelWithoutLayoutsIsRejected) {
    const std::string report = "Scenes/Levels/RoundNoLayouts.scene: Level (LevelController): field 'levels'";
    {
        RoundGame game({"Round/NoLayouts", "Round"});
        Preferences::SetInt("Level", 1);
        EXPECT_FALSE(game.Boot());
        EXPECT_EQ(game.rt->exitCode(), 1);
        EXPECT_NE(game.rt->failure().find(report), std::string::npos) << game.rt->failure();
    }
    RoundGame game({"Round/NoLayouts", "Round"});
    ASSERT_TRUE(game.BootLevel());
    Engine::Log::Clear();
    ASSERT_TRUE(game.WinAndAdvance());
    game.rt->RunFrames(3);
    EXPECT_EQ(game.CurrentLevel(), "RoundNoLayouts");
    EXPECT_EQ(Engine::Log::Count(report), 1);
    EXPECT_EQ(game.rt->exitCode(), 0);

    game.Menu()->GamePanel()->HandleStartPlaying();
    game.rt->RunFrames(5);
    EXPECT_FALSE(game.Flow()->ShotActionFlag());
    EXPECT_FALSE(Engine::Log::Contains("Exception"));
}

// The first real level, as the game ships it: a tap casts, a held finger brings the magnet back
// into the checker, and the round ends by either winning the level or offering the next cast.
TEST(RoundTest, RealFirstLevelPlaysAFullRound) {
    GameHarness game;
    ASSERT_TRUE(game.Boot());
    game.rt->RunFrames(2);
    auto* flow = Objects::FindObjectOfType<GameFlowManager>();
    ASSERT_NE(flow, nullptr);
    auto* input = Engine::InputSystem::Current();
    const int64_t now = Engine::Time::frameCount();
    input->SetScript(Engine::ScriptedInput().Press(now + 1, {540, 1100}).Release(now + 2, {540, 1100}));
    ASSERT_TRUE(game.RunUntil([&] { return flow->ShotActionFlag(); }, 5));
    ASSERT_TRUE(game.RunUntil([&] { return !flow->PullTheRodFlag(); }, 300));

    input->SetScript(Engine::ScriptedInput().Press(Engine::Time::frameCount() + 1, {540, 1000}));
    ASSERT_TRUE(game.RunUntil([&] { return flow->PullTheRodFlag(); }, 1800))
        << "the magnet never reached the checker";
    ASSERT_TRUE(game.RunUntil([&] { return !flow->ShotActionFlag(); }, 400));
    game.rt->RunFrames(2);

    EXPECT_TRUE(Engine::Log::Contains("Round over: "));
    auto* menu = Orvo::Managers::MainManager::Instance()->MenuManager();
    if (flow->BigObjectCounter() >= flow->TargetBigObjectCount()) {
        EXPECT_EQ(Preferences::GetInt("Level", 0), 1);
        EXPECT_FALSE(menu->StartPrompt()->activeSelf());
    } else {
        EXPECT_EQ(Preferences::GetInt("Level", 0), 0);
        EXPECT_TRUE(menu->StartPrompt()->activeSelf());
    }
    EXPECT_FALSE(Engine::Log::Contains("Exception"));
}

// A rod without visual stages is played with one warning: length updates and casts go on.
TEST(RoundTest, RodWithoutStagesIsWarnedOnce) {
    RoundGame game({"Round/NoStages", "Round"});
    ASSERT_TRUE(game.BootLevel());
    EXPECT_EQ(Engine::Log::Count(
                  "Scenes/Levels/RoundNoStages.scene: Rig/Rod (HookController): field 'hookUpgradeObjects'"),
              1);
    game.Hook()->ShotLengthUpdate(7);
    game.Cast({0, 0, 20});
    game.TimeWhen([&] { return !game.MagnetBody()->isKinematic(); });
    EXPECT_FLOAT_EQ(game.Hook()->JumpPosition.z, RoundGame::CastOriginZ() + 10.5f);
    EXPECT_FALSE(Engine::Log::Contains("Exception"));
}
