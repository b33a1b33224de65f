#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/input/InputSystem.h"
#include "engine/input/ScriptedInput.h"
#include "engine/math/Lerp.h"
#include "engine/math/Rotation.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Rope.h"
#include "engine/render/LineRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "game/gameplay/CameraController.h"
#include "game/gameplay/ChaseCam.h"
#include "game/gameplay/PlayerSwerveController.h"
#include "game/gameplay/RopeAttachment.h"
#include "tests/engine/TestRuntime.h"
#include "tests/game/GameHarness.h"

using Engine::Objects;
using Engine::ScriptedInput;
using Orvo::Tidewick::CameraController;
using Orvo::Tidewick::PlayerSwerveController;
using Orvo::Utility::ChaseCam;

namespace {

// 1 - e^(-10 * 0.02): the share of the gap the steering closes in one physics step.
const float kFactor = 0.18126925f;

void ExpectNear(const glm::vec3& a, const glm::vec3& b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// In degrees; by the half-angle's sine and cosine, which stays exact for tiny angles.
float AngleBetween(const glm::quat& a, const glm::quat& b) {
    const glm::quat d = glm::inverse(a) * b;
    return glm::degrees(2.f * std::atan2(glm::length(glm::vec3(d.x, d.y, d.z)), std::abs(d.w)));
}

// The engine's systems over the rig fixtures, with frames as long as one physics step, so each
// frame runs exactly one step: the fixed step, then the frame's touches.
class RigTest : public ::testing::Test {
protected:
    void Load(const std::string& scene, float frameTime = Engine::Time::kFixedStep) {
        Engine::RuntimeOptions o;
        o.assetRoots = {std::string(TIDEWICK_FIXTURE_DIR) + "/Rig", TIDEWICK_FIXTURE_DIR, TIDEWICK_ASSET_DIR};
        o.defaultSystems = true;
        o.headlessFrameTime = frameTime;
        rt = MakeTestRuntime(o);
        rt->Scenes().LoadNow(scene, Engine::LoadSceneMode::Single);
        rt->Frame();
    }
    int64_t Frame() const { return rt->Clock().frameCount; }
    void Frames(int n) { rt->RunFrames(n); }
    void Script(const ScriptedInput& script) { rt->GetSystem<Engine::InputSystem>()->SetScript(script); }
    static Engine::Transform& Obj(const std::string& name) { return Objects::Find(name)->transform(); }

    std::unique_ptr<Engine::Runtime> rt;
};

// An orthographic camera 10 units behind the magnet: 192 pixels are one world unit, and the
// magnet starts in the middle of the screen.
class SwerveTest : public RigTest {
protected:
    void SetUp() override {
        Load("Swerve");
        swerve = Objects::FindObjectOfType<PlayerSwerveController>();
        body = Objects::Find("Magnet")->GetComponent<Engine::Rigidbody>();
        ASSERT_TRUE(swerve && body);
        swerve->PlayerControlActive(true);
    }
    // Finger down on the water next frame; returns that frame.
    int64_t PressNextFrame(ScriptedInput& script, glm::vec2 at = {540, 960}) {
        const int64_t f = Frame() + 1;
        script.Press(f, at);
        return f;
    }

    PlayerSwerveController* swerve = nullptr;
    Engine::Rigidbody* body = nullptr;
};

} // namespace

TEST_F(SwerveTest, DragStartsOnTheMagnetThenClosesTheGapByTheFactorCappedSideways) {
    ScriptedInput script;
    const int64_t f = PressNextFrame(script);
    script.Move(f + 1, {540 + 192, 960}).Release(f + 40, {540 + 192, 960});
    Script(script);

    Frames(1);
    ASSERT_TRUE(swerve->IsTargetSet());
    ExpectNear(swerve->TargetScreenPoint(), {540, 960, 10});
    EXPECT_FLOAT_EQ(swerve->PositionY(), 0.f);

    // The target still sits on the magnet: no sideways or vertical pull, only the lane speed.
    Frames(1);
    EXPECT_NEAR(swerve->TargetFactor(), kFactor, 1e-6f);
    ExpectNear(swerve->TargetForce(), {0, 0, -kFactor * 2.f}, 1e-6f);
    ExpectNear(body->velocity(), swerve->TargetForce(), 1e-5f);
    EXPECT_NEAR(swerve->PositionY(), -0.75f / 60.f, 1e-6f);

    // One unit to the right: 50 units/s before smoothing, f * 50 = 9.06, capped to 5.
    Frames(1);
    EXPECT_NEAR(swerve->TargetVelocity().x, 50.f, 1e-3f);
    EXPECT_GT(kFactor * swerve->TargetVelocity().x, 9.f);
    EXPECT_FLOAT_EQ(swerve->TargetForce().x, 5.f);
    EXPECT_NEAR(swerve->TargetForce().y, kFactor * (-0.75f / 60.f) / 0.02f, 1e-5f)
        << "vertical is not capped";
    EXPECT_NEAR(swerve->TargetForce().z, -kFactor * 2.f, 1e-6f);

    // The steered height sinks a sixtieth of its remaining gap to -0.75 every step.
    for (int i = 0; i < 5; ++i) {
        const float before = swerve->PositionY();
        Frames(1);
        EXPECT_NEAR(swerve->PositionY() + 0.75f, (before + 0.75f) * (59.f / 60.f), 1e-6f);
    }
    // Once within 5 / (f * 50) units the sideways speed is f * gap / dt, and the magnet settles
    // under the finger.
    Frames(30);
    EXPECT_NEAR(body->position().x, 1.f, 0.02f);
    EXPECT_LT(std::abs(swerve->TargetForce().x), 5.f);
}

TEST_F(SwerveTest, LiftingTheFingerLetsTheMagnetCoastAtEightyPercentPerStep) {
    ScriptedInput script;
    const int64_t f = PressNextFrame(script);
    script.Move(f + 1, {540 + 96, 960}).Release(f + 6, {540 + 96, 960});
    Script(script);
    Frames(7);
    EXPECT_TRUE(swerve->IsTargetSet()) << "the lifting frame still counts";
    Frames(1);
    EXPECT_FALSE(swerve->IsTargetSet());
    glm::vec3 previous = body->velocity();
    ASSERT_GT(glm::length(previous), 0.1f);
    for (int i = 0; i < 4; ++i) {
        Frames(1);
        ExpectNear(body->velocity(), previous * 0.8f, 1e-5f);
        previous = body->velocity();
    }
}

TEST_F(SwerveTest, AFingerThatBeganOnTheHudDoesNotSteer) {
    ScriptedInput script;
    const int64_t f = PressNextFrame(script, {540, 1850});
    script.Move(f + 3, {900, 1000}).Move(f + 6, {900, 500});
    Script(script);
    Frames(10);
    EXPECT_FALSE(swerve->IsTargetSet());
    EXPECT_EQ(body->velocity(), glm::vec3(0));
}

TEST_F(SwerveTest, InContactWhileDraggingTheForwardSpeedFollowsTheDistance) {
    ScriptedInput script;
    PressNextFrame(script);
    Script(script);
    Frames(2);
    ASSERT_TRUE(swerve->IsTargetSet());
    Engine::Transform& point = Obj("BigObjectPoint");
    struct Case {
        float d, speed;
    };
    // (|4 - d| * -0.25 + 1) * 0.4 * startSpeed, startSpeed 2.
    const Case cases[] = {{4, 0.8f}, {0, 0}, {2, 0.4f}, {8, 0}, {10, -0.4f}};
    for (const Case& c : cases) {
        SCOPED_TRACE("d = " + std::to_string(c.d));
        point.SetPosition(body->position() + glm::vec3(0, 0, -c.d));
        swerve->BigObjectContactStart(&point);
        EXPECT_FLOAT_EQ(swerve->Speed(), 1.2f) << "targeted: 0.6 of the start speed";
        Frames(1);
        EXPECT_NEAR(swerve->Distance(), c.d, 1e-4f);
        EXPECT_NEAR(swerve->Speed(), c.speed, 1e-5f);
    }
    // The next steering step drives with that speed: negative turns the lane motion to +z.
    swerve->BigObjectContactStart(&point);
    swerve->BigObjectContactEnd();
    EXPECT_FLOAT_EQ(swerve->Speed(), 2.f);
}

TEST_F(SwerveTest, TheSteeringStepUsesTheSpeedOfTheStepBefore) {
    ScriptedInput script;
    PressNextFrame(script);
    Script(script);
    Frames(2);
    Engine::Transform& point = Obj("BigObjectPoint");
    point.SetPosition(body->position() + glm::vec3(0, 0, -10));
    swerve->BigObjectContactStart(&point);
    Frames(1);
    EXPECT_NEAR(swerve->TargetForce().z, -kFactor * 1.2f, 1e-5f);
    ASSERT_NEAR(swerve->Speed(), -0.4f, 1e-3f);
    Frames(1);
    EXPECT_GT(swerve->TargetForce().z, 0.f);
    EXPECT_NEAR(swerve->TargetForce().z, -kFactor * swerve->Speed(), 1e-3f);
}

TEST_F(SwerveTest, InContactWithoutAFingerTheMagnetIsPulledThenDriftsToAStop) {
    Engine::Transform& point = Obj("BigObjectPoint");
    point.SetPosition({3, 0, -4});
    swerve->BigObjectContactStart(&point);
    const glm::quat before = body->rotation();
    Frames(1);
    EXPECT_NEAR(swerve->Distance(), 5.f, 1e-4f);
    // It turns, at dt * 0.5 a step, to face a point 1.5 in front of the contact point: (3, 0, -2.5).
    const glm::quat facing = Engine::LookRotation(glm::normalize(glm::vec3(3, 0, -2.5f)));
    EXPECT_LT(AngleBetween(body->rotation(), Engine::Lerp(before, facing, 0.01f)), 0.01f);
    ExpectNear(body->velocity(), glm::vec3(0.6f, 0, -0.8f) * 1.5f);
    EXPECT_FLOAT_EQ(swerve->Speed(), 1.2f) << "without a drag the distance law does not apply";

    int frames = 0;
    while (swerve->Distance() > 1.5f && frames++ < 400)
        Frames(1);
    ASSERT_LE(swerve->Distance(), 1.5f);
    // It arrived at 1.5 units per second: 3.5 units in about 2.33 s.
    EXPECT_NEAR(frames * 0.02f, 3.5f / 1.5f, 0.05f);
    glm::vec3 previous = body->velocity();
    for (int i = 0; i < 3; ++i) {
        Frames(1);
        ExpectNear(body->velocity(), previous * 0.98f, 1e-5f);
        previous = body->velocity();
    }
}

TEST_F(SwerveTest, DraggingTurnsTheMagnetTowardItsRestPose) {
    ScriptedInput script;
    PressNextFrame(script);
    Script(script);
    Frames(1);
    const glm::quat before = body->rotation();
    Frames(1);
    const glm::quat rest = Obj("RestPose").rotation();
    EXPECT_NEAR(AngleBetween(body->rotation(), Engine::Lerp(before, rest, 0.02f / 1.5f)), 0.f, 0.01f);
    // Normalised interpolation, not an even turn: 2 atan(t sin 45 / (1 - t + t cos 45)) = 1.0847
    // degrees of the 90 for t = 1/75, where an even turn would give 1.2.
    EXPECT_NEAR(AngleBetween(before, body->rotation()), 1.0847f, 0.002f);
}

TEST_F(SwerveTest, OffThenOnAgainStartsAFreshDrag) {
    ScriptedInput script;
    const int64_t f = PressNextFrame(script);
    script.Move(f + 1, {540 + 192, 960}).Release(f + 10, {540 + 192, 960});
    Script(script);
    Frames(3);
    ASSERT_TRUE(swerve->IsTargetSet());
    swerve->PlayerControlActive(false);
    const glm::vec3 heldVelocity = body->velocity();
    Frames(12);
    EXPECT_EQ(body->velocity(), heldVelocity) << "steering off leaves the body alone";
    swerve->PlayerControlActive(true);
    EXPECT_FALSE(swerve->IsTargetSet());
    // No steering toward the old drag's target: the magnet coasts.
    Frames(1);
    ExpectNear(body->velocity(), heldVelocity * 0.8f, 1e-5f);
}

namespace {

class CameraRigTest : public RigTest {
protected:
    void SetUp() override {
        Load("CameraRig");
        camera = Objects::FindObjectOfType<CameraController>();
        ASSERT_NE(camera, nullptr);
    }
    CameraController* camera = nullptr;
};

} // namespace

TEST_F(CameraRigTest, StartViewAtCreationSettlesOnTheAnchorPlusOffsetIgnoringItsHeight) {
    EXPECT_EQ(camera->TargetAppendPosition(), glm::vec3(0, 5, -10));
    Engine::Transform& anchor = Obj("Anchor");
    EXPECT_EQ(anchor.parent(), &Obj("StartParent"));
    Frames(600);
    ExpectNear(anchor.position(), {0, 10, 2});
    // The anchor stands at height 10; with followPositionY clear the camera follows it at 0.
    ExpectNear(Obj("Main Camera").position(), glm::vec3(0, 0, 2) + glm::vec3(0, 5, -10), 1e-2f);
    EXPECT_LT(AngleBetween(Obj("Main Camera").rotation(), Obj("StartRotation").rotation()), 0.01f);
}

TEST_F(CameraRigTest, ShotViewRaisesTheOffsetForTwoSecondsAndEasesTheSmoothing) {
    Frames(200);
    camera->CameraChangeToShotPosition();
    EXPECT_EQ(camera->TargetAppendPosition(), glm::vec3(-1, 15.5f, -6));
    EXPECT_FLOAT_EQ(camera->TargetSmooth(), 0.5f);
    EXPECT_EQ(Obj("Anchor").parent(), &Obj("ShotParent"));
    // Each step closes dt * 5 = a tenth of the smoothing time's gap.
    Frames(1);
    EXPECT_NEAR(camera->FollowSmoothNow(), 0.95f, 1e-5f);
    Frames(1);
    EXPECT_NEAR(camera->FollowSmoothNow(), 0.905f, 1e-5f);
    Frames(92);
    EXPECT_EQ(camera->TargetAppendPosition(), glm::vec3(-1, 15.5f, -6)) << "1.88 s";
    Frames(8);
    EXPECT_EQ(camera->TargetAppendPosition(), glm::vec3(0, 8, -6)) << "2.04 s";
    Frames(600);
    ExpectNear(Obj("Anchor").position(), {1, 0, 34});
    ExpectNear(Obj("Main Camera").position(), glm::vec3(1, 0, 34) + glm::vec3(0, 8, -6), 1e-2f);
}

TEST_F(CameraRigTest, RotationTakesOneSecondToTheStartViewAndTwoToTheShotView) {
    Frames(200);
    struct Case {
        bool shot;
        int steps;
        const char* rotation;
    };
    for (Case c : {Case{true, 100, "ShotRotation"}, Case{false, 50, "StartRotation"}}) {
        SCOPED_TRACE(c.rotation);
        const glm::quat from = Obj("Main Camera").rotation();
        const glm::quat to = Obj(c.rotation).rotation();
        ASSERT_GT(AngleBetween(from, to), 10.f);
        c.shot ? camera->CameraChangeToShotPosition() : camera->CameraChangeToStartPosition();
        Frames(c.steps / 2);
        // In-out sine is half way at half time.
        EXPECT_NEAR(AngleBetween(from, Obj("Main Camera").rotation()), AngleBetween(from, to) / 2, 1.f);
        Frames(c.steps / 2 - 3);
        EXPECT_GT(AngleBetween(Obj("Main Camera").rotation(), to), 0.001f);
        Frames(4);
        EXPECT_LT(AngleBetween(Obj("Main Camera").rotation(), to), 0.001f);
        Frames(200);
    }
}

TEST_F(CameraRigTest, ASecondSwitchWithinHalfASecondStartsFromWhereTheFirstStopped) {
    Frames(200);
    Engine::Transform& anchor = Obj("Anchor");
    Engine::Transform& cam = Obj("Main Camera");
    camera->CameraChangeToShotPosition();
    Frames(10);
    const glm::vec3 anchorAt = anchor.position();
    const glm::quat cameraAt = cam.rotation();
    ASSERT_GT(glm::distance(anchorAt, glm::vec3(0, 10, 2)), 0.5f) << "the anchor is on its way";
    camera->CameraChangeToStartPosition();
    ExpectNear(anchor.position(), anchorAt);
    Frames(1);
    EXPECT_LT(glm::distance(anchor.position(), anchorAt), 0.1f) << "no jump, no pull toward the shot point";
    EXPECT_LT(AngleBetween(cam.rotation(), cameraAt), 0.5f);
    Frames(60);
    ExpectNear(anchor.position(), {0, 10, 2});
    EXPECT_LT(AngleBetween(cam.rotation(), Obj("StartRotation").rotation()), 0.001f);
}

TEST_F(CameraRigTest, SwitchingBackBeforeTheShotSettlesKeepsTheStartOffset) {
    Frames(50);
    camera->CameraChangeToShotPosition();
    Frames(50);
    camera->CameraChangeToStartPosition();
    EXPECT_EQ(camera->TargetAppendPosition(), glm::vec3(0, 5, -10));
    Frames(150);
    EXPECT_EQ(camera->TargetAppendPosition(), glm::vec3(0, 5, -10)) << "the shot view's settle was cancelled";
    // A later shot view settles on its own schedule, once.
    camera->CameraChangeToShotPosition();
    Frames(102);
    EXPECT_EQ(camera->TargetAppendPosition(), glm::vec3(0, 8, -6));
}

TEST_F(CameraRigTest, ADisabledControllerNeitherFollowsNorSettles) {
    Frames(50);
    camera->CameraChangeToShotPosition();
    Frames(10);
    camera->SetEnabled(false);
    const glm::vec3 at = Obj("Main Camera").position();
    Frames(150);
    EXPECT_EQ(camera->TargetAppendPosition(), glm::vec3(-1, 15.5f, -6));
    camera->SetEnabled(true);
    Frames(150);
    EXPECT_EQ(camera->TargetAppendPosition(), glm::vec3(-1, 15.5f, -6)) << "the timer ended with the disable";
    EXPECT_NE(Obj("Main Camera").position(), at);
}

namespace {

class ChaseCamTest : public RigTest {
protected:
    void SetUp() override {
        Load("ChaseCam");
        cam = Objects::Find("Cam")->GetComponent<ChaseCam>();
        fast = Objects::Find("FastCam")->GetComponent<ChaseCam>();
        empty = Objects::Find("EmptyCam")->GetComponent<ChaseCam>();
        ASSERT_TRUE(cam && fast && empty);
    }
    ChaseCam* cam = nullptr;
    ChaseCam* fast = nullptr;
    ChaseCam* empty = nullptr;
};

} // namespace

TEST_F(ChaseCamTest, GlidesToTheModesAnchorLooksAtTheTargetAndRollsWithTheReference) {
    Engine::Transform& t = cam->transform();
    Frames(300);
    ExpectNear(t.position(), {0, 0, -10}, 1e-3f);
    ExpectNear(t.forward(), {0, 0, 1}, 1e-3f);
    ExpectNear(t.up(), Obj("Roll").up(), 1e-3f);
    struct Case {
        int mode, expected;
    };
    for (Case c : {Case{1, 1}, Case{2, 1}, Case{-1, 1}, Case{0, 0}, Case{1, 1}}) {
        cam->SetCameraMode(c.mode);
        EXPECT_EQ(cam->CameraMode(), c.expected) << "asked for " << c.mode;
    }
    Frames(300);
    ExpectNear(t.position(), {10, 0, 0}, 1e-3f);
    ExpectNear(t.forward(), {-1, 0, 0}, 1e-3f);
    cam->Finish();
    EXPECT_EQ(Obj("A1").localPosition(), glm::vec3(-6, 0, 0));
}

TEST_F(ChaseCamTest, SlowerChaseIsFourTimesTheCreationValueHoweverOftenAsked) {
    cam->DisableRotation();
    cam->DisableRotation();
    EXPECT_FLOAT_EQ(cam->ChaseTime(), 2.f);
    cam->EnableRotation();
    EXPECT_FLOAT_EQ(cam->ChaseTime(), 0.5f);
}

TEST_F(ChaseCamTest, AShakeLastsHalfASecondOverTheDecreaseFactor) {
    Frames(100);
    struct Case {
        ChaseCam* c;
        float seconds;
    };
    for (Case c : {Case{cam, 0.5f}, Case{fast, 0.25f}}) {
        Engine::Transform& t = c.c->transform();
        const glm::vec3 before = t.position();
        c.c->Shake();
        ASSERT_TRUE(c.c->IsShaking());
        Frames(1);
        EXPECT_GT(glm::distance(t.position(), before), 1e-4f) << "a shaking frame moves the camera";
        int frames = 1;
        for (; c.c->IsShaking() && frames < 1000; ++frames)
            Frames(1);
        EXPECT_NEAR(frames * 0.02f, c.seconds, 0.03f);
        Frames(200);
        ExpectNear(t.position(), {0, 0, -10}, 1e-2f);
    }
}

TEST_F(ChaseCamTest, WithoutAnAnchorItNeitherShakesNorMovesButStillLooks) {
    // This camera starts with the default shake budget and no anchor at all.
    Engine::Transform& t = empty->transform();
    Frames(1);
    ExpectNear(t.position(), {5, 5, 5}, 0.f);
    ExpectNear(t.forward(), -glm::normalize(glm::vec3(5, 5, 5)), 1e-4f);
    empty->Shake();
    empty->SetCameraMode(0);
    empty->Finish();
    Frames(60);
    ExpectNear(t.position(), {5, 5, 5}, 0.f);
    EXPECT_FALSE(empty->IsShaking()) << "the budget still runs out";
    EXPECT_EQ(empty->CameraMode(), 0);
}

namespace {

// A sagging line of ten particles from the rod's tip to the magnet's end, a float riding its third
// particle and a stray rider set to a particle the line does not have.
class RopeRigTest : public RigTest {
protected:
    void SetUp() override {}
    void Start(float frameTime) {
        Load("Rope", frameTime);
        rope = Objects::Find("Line")->GetComponent<Engine::Rope>();
        ASSERT_NE(rope, nullptr);
    }
    // The float's rotation when it has turned all the way: its up axis along the line toward
    // particle 0, its forward as level as the look allows.
    glm::quat Goal() const {
        const glm::vec3 back = rope->GetParticlePosition(0) - rope->GetParticlePosition(2);
        return Engine::LookRotation(back) * glm::angleAxis(glm::radians(90.f), glm::vec3(1, 0, 0));
    }
    Engine::Rope* rope = nullptr;
};

} // namespace

TEST_F(RopeRigTest, TheRodJointHangsOnTheTipAndMovesWithIt) {
    Start(Engine::Time::kFixedStep);
    Engine::Transform& joint = Obj("RodJoint");
    Engine::Transform& tip = Obj("Tip");
    EXPECT_EQ(joint.parent(), &tip);
    EXPECT_EQ(joint.localPosition(), glm::vec3(0));
    EXPECT_LT(AngleBetween(joint.rotation(), Engine::EulerToQuat({0, 0, 45})), 0.01f)
        << "its world turn is kept";
    Obj("Rod").SetPosition({2, 6, -1});
    Frames(3);
    ExpectNear(joint.position(), tip.position());
    ExpectNear(rope->GetParticlePosition(0), tip.position(), 1e-3f);
}

// What the window draws of the line: every frame, the rope's particles as they are after the
// physics step, first at the rod's tip and last at the magnet's end.
TEST_F(RopeRigTest, TheDrawnLineFollowsTheRopeFromTheTipToTheMagnetEveryFrame) {
    Start(Engine::Time::kFixedStep);
    auto* line = Objects::Find("Line")->GetComponent<Engine::LineRenderer>();
    ASSERT_NE(line, nullptr);
    for (glm::vec3 rod : {glm::vec3(2, 6, -1), glm::vec3(-3, 4, 2)}) {
        Obj("Rod").SetPosition(rod);
        Frames(5);
        ASSERT_EQ(line->positionCount(), rope->particleCount());
        for (int i = 0; i < rope->particleCount(); ++i)
            EXPECT_EQ(line->positions()[static_cast<size_t>(i)], rope->GetParticlePosition(i))
                << "particle " << i;
        ExpectNear(line->positions().front(), Obj("Tip").position(), 1e-3f);
        ExpectNear(line->positions().back(), Obj("MagnetEnd").position(), 1e-3f);
    }
}

TEST_F(RopeRigTest, AFrameOfAFifthOfASecondSnapsTheFloatOntoTheLineLookingBackAtParticleZero) {
    Start(0.25f);
    // Two seconds for the line to sag; every one of these frames snaps.
    Frames(8);
    Engine::Transform& rider = Obj("Float");
    ExpectNear(rider.position(), rope->GetParticlePosition(2), 1e-5f);
    EXPECT_LT(AngleBetween(rider.rotation(), Goal()), 0.01f);
    ExpectNear(rider.up(), glm::normalize(rope->GetParticlePosition(0) - rope->GetParticlePosition(2)),
               1e-4f);
    // The line sags, so looking back at particle 1 would point more than half a degree away: far
    // more than the check above allows.
    const glm::vec3 toOne = glm::normalize(rope->GetParticlePosition(1) - rope->GetParticlePosition(2));
    EXPECT_LT(glm::dot(glm::normalize(rope->GetParticlePosition(0) - rope->GetParticlePosition(2)), toOne),
              0.99995f);
}

TEST_F(RopeRigTest, ShortFramesTurnTheFloatByRotateSpeedTimesTheFrame) {
    Start(Engine::Time::kFixedStep);
    Engine::Transform& rider = Obj("Float");
    for (int i = 0; i < 5; ++i) {
        const glm::quat before = rider.rotation();
        Frames(1);
        EXPECT_LT(AngleBetween(rider.rotation(), Engine::Lerp(before, Goal(), 5.f * 0.02f)), 0.01f);
        ExpectNear(rider.position(), rope->GetParticlePosition(2), 1e-5f);
    }
    ASSERT_GT(AngleBetween(rider.rotation(), Goal()), 1.f) << "still on its way";
    rider.gameObject().GetComponent<Orvo::Tidewick::RopeAttachment>()->SetEnabled(false);
    const glm::vec3 left = rider.position();
    Obj("Rod").SetPosition({0, 8, 0});
    Frames(10);
    EXPECT_EQ(rider.position(), left) << "a disabled rider stays where it was";
}

TEST_F(RopeRigTest, ARiderOnAParticleTheLineDoesNotHaveIsReportedOnceAndStaysPut) {
    Start(Engine::Time::kFixedStep);
    Frames(10);
    EXPECT_EQ(Obj("Stray").position(), glm::vec3(7, 7, 7));
    EXPECT_EQ(Engine::Log::Count("particleIndex 10 must be at least 2"), 1);
}

// The first level as the player gets it: a tap casts, and once the magnet is in the water a drag
// to the right carries it to the right while the camera rides with it and the float rides the line.
TEST(RigInLevel, ADragDuringTheRoundSteersTheMagnet) {
    GameHarness game;
    ASSERT_TRUE(game.Boot());
    game.rt->RunFrames(60);
    auto* input = game.rt->GetSystem<Engine::InputSystem>();
    const int64_t now = Engine::Time::frameCount();
    input->SetScript(ScriptedInput().Press(now + 1, {540, 960}).Release(now + 3, {540, 960}));
    auto* swerve = Objects::FindObjectOfType<PlayerSwerveController>();
    ASSERT_NE(swerve, nullptr);
    Engine::Transform& magnet = Objects::Find("Magnet")->transform();
    ASSERT_TRUE(game.RunUntil([&] { return swerve->IsPlayerControlActive(); }, 600));
    EXPECT_EQ(Objects::Find("Anchor")->transform().parent(), &magnet) << "the shot view rides on the magnet";

    const float startX = magnet.position().x;
    const int64_t d = Engine::Time::frameCount();
    input->SetScript(ScriptedInput().Drag(d + 1, d + 30, {540, 700}, {900, 700}));
    float widest = 0;
    float firstTargetX = 0;
    for (int i = 0; i < 30; ++i) {
        game.rt->Frame();
        if (i == 0) firstTargetX = swerve->TargetScreenPoint().x;
        ASSERT_TRUE(swerve->IsPlayerControlActive());
        EXPECT_TRUE(swerve->IsTargetSet());
        widest = std::max(widest, std::abs(swerve->TargetForce().x));
    }
    EXPECT_GT(magnet.position().x - startX, 1.f);
    EXPECT_LE(widest, 5.f);
    EXPECT_NEAR(swerve->TargetScreenPoint().x - firstTargetX, 360.f, 1e-3f)
        << "the whole drag moved the target";

    auto* rope = Objects::FindObjectOfType<Engine::Rope>();
    ASSERT_NE(rope, nullptr);
    ExpectNear(Objects::Find("Float")->transform().position(), rope->GetParticlePosition(15), 1e-4f);
}
