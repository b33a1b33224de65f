/*
 * Steps ropes in a headless runtime and compares their particles and the bodies on them with where
 * a hanging line has to be. The fixture starts the runtime and offers small builders: a point or a
 * body to hang from, a rope, and an attachment that ties one particle of the rope to a target's
 * transform. A static attachment puts its particle exactly on the target, so those checks ask for
 * equality; a dynamic one pulls on the target's Rigidbody, so those checks allow a tolerance. Time
 * moves only when a test runs frames, and the later tests cover deactivation, scene files and
 * refused values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/core/FileError.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Rope.h"
#include "engine/physics/RopeParticleAttachment.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "engine/tween/TweenRunner.h"
#include "engine/tween/Tweens.h"
#include "tests/engine/TestRuntime.h"

using namespace Engine;
namespace fs = std::filesystem;

namespace {

class RopeTest : public ::testing::Test {
protected:
    void SetUp() override { Start({TIDEWICK_FIXTURE_DIR, TIDEWICK_ASSET_DIR}); }

    // Can be called again within a test: the old runtime is dropped before the new one is made, so
    // everything created under the first one must be forgotten. The test of bad values does this
    // to put its own directory in front of the asset roots.
    void Start(std::vector<std::string> roots) {
        rt.reset();
        RuntimeOptions options;
        // One fixed step per frame keeps step counts readable.
        options.headlessFrameTime = 0.02f;
        options.assetRoots = std::move(roots);
        rt = MakeTestRuntime(options);
        RegisterPhysicsTypes();
        rt->AddSystem(std::make_unique<TweenRunner>());
        rt->AddSystem(std::make_unique<PhysicsWorld>());
        // New objects go into the active scene, so there has to be one before a helper below
        // creates anything.
        SceneManager::CreateScene("Test");
    }

    static GameObject* Point(const std::string& name, const glm::vec3& at) {
        auto* go = GameObject::Create(name);
        go->transform().SetPosition(at);
        return go;
    }
    // Hands back the body and not its object, since the tests read position and set drag through
    // it; the object is reached with gameObject().
    static Rigidbody* Magnet(const glm::vec3& at, float mass = 1.f) {
        auto* go = Point("Magnet", at);
        auto* rb = go->AddComponent<Rigidbody>();
        rb->SetMass(mass);
        go->AddComponent<SphereCollider>()->SetRadius(0.2f);
        return rb;
    }
    // A length of 0 is allowed and leaves the rope to measure the distance between its ends when
    // it is made.
    static Rope* Line(int particles, float length) {
        auto* rope = GameObject::Create("Line")->AddComponent<Rope>();
        rope->SetParticleCount(particles);
        rope->SetRestLength(length);
        return rope;
    }
    // The attachment component sits on the target's object, not on the rope's, so destroying the
    // target takes the attachment with it. A negative particle counts from the end: -1 is the last
    // one. SetRope comes after the other setters, so that target, particle and type are in place
    // once the attachment meets its rope.
    static RopeParticleAttachment* Attach(Rope* rope, GameObject& target, int particle,
                                          RopeAttachmentType type) {
        auto* a = target.AddComponent<RopeParticleAttachment>();
        a->SetTarget(&target.transform());
        a->SetParticle(particle);
        a->SetAttachmentType(type);
        a->SetRope(rope);
        return a;
    }
    static float Distance(const glm::vec3& a, const glm::vec3& b) { return glm::length(a - b); }

    std::unique_ptr<Runtime> rt;
};

} // namespace

// The rope is 3 long and the tip is at height 5, so the body has to end at height 2 right below
// it. The run is 1000 frames of 0.02 s, which is 20 s for the swing to die down.
TEST_F(RopeTest, ABodyOnADynamicEndSwingsDownBelowTheStaticStartAndIsDraggedByTheLine) {
    auto* tip = Point("Tip", {0, 5, 0});
    // Started level with the tip, to one side: it has to swing down on the line. The drag stands
    // for the air and water a real magnet swings through, so the swing dies down.
    Rigidbody* magnet = Magnet({2.5f, 5, 0});
    magnet->SetDrag(1.f);
    Rope* rope = Line(16, 3.f);
    Attach(rope, *tip, 0, RopeAttachmentType::Static);
    Attach(rope, magnet->gameObject(), -1, RopeAttachmentType::Dynamic);

    float farthest = 0;
    glm::vec3 before{0};
    for (int i = 0; i < 1000; ++i) {
        rt->Frame();
        farthest = std::max(farthest, Distance(magnet->position(), tip->transform().position()));
        // Taken after 950 frames. The final position is read 50 frames, or 1 s, later, and the two
        // may differ by less than 0.01.
        if (i == 949) before = magnet->position();
    }
    glm::vec3 p = magnet->position();
    EXPECT_NEAR(p.x, 0.f, 0.05f) << "it hangs below the start";
    EXPECT_NEAR(p.z, 0.f, 1e-3f);
    EXPECT_NEAR(Distance(p, tip->transform().position()), 3.f, 3.f * 0.02f) << "the line's length below it";
    EXPECT_LT(farthest, 3.f * 1.05f) << "the line held it near its length all the way down";
    EXPECT_LT(Distance(p, before), 0.01f) << "it has settled";
    EXPECT_EQ(rope->GetParticlePosition(0), tip->transform().position());
    EXPECT_LT(Distance(rope->GetParticlePosition(15), p), 0.02f) << "the last particle is on the body";

    // The rod tip walks away; the line drags the magnet after it.
    for (int i = 0; i < 50; ++i) {
        // 50 steps of 0.08 move the tip from x 0 to x 4 within one second. After 6 s of rest the
        // body should hang at (4, 2), which is the tip's new x and 5 - 3 for the height.
        tip->transform().Translate({0.08f, 0, 0});
        rt->Frame();
    }
    rt->RunFor(6.f);
    EXPECT_NEAR(magnet->position().x, 4.f, 0.15f);
    EXPECT_NEAR(magnet->position().y, 2.f, 0.15f);
}

// The attachment type can be changed on a live attachment without making it again. The body goes
// through static, dynamic and static once more, and its height tells which rule is at work: the
// line's end is at 10 - 2 = 8.
TEST_F(RopeTest, AnAttachmentSwitchesBetweenStaticAndDynamicWhileTheRopeRuns) {
    auto* tip = Point("Tip", {0, 10, 0});
    Rigidbody* magnet = Magnet({0, 8, 0});
    Rope* rope = Line(12, 2.f);
    Attach(rope, *tip, 0, RopeAttachmentType::Static);
    auto* end = Attach(rope, magnet->gameObject(), -1, RopeAttachmentType::Static);

    // Static: the line follows the falling magnet and does not hold it.
    for (int i = 0; i < 50; ++i) {
        rt->Frame();
        ASSERT_EQ(rope->GetParticlePosition(11), magnet->transform().position()) << "frame " << i;
    }
    // The bound is 5, which is 3 below the lowest point the line would allow if it were holding
    // the body.
    EXPECT_LT(magnet->position().y, 10.f - 2.f - 3.f) << "fell far past the line's length";

    end->SetAttachmentType(RopeAttachmentType::Dynamic);
    EXPECT_EQ(end->attachmentType(), RopeAttachmentType::Dynamic);
    // Dynamic: the line catches it and it comes to hang at the line's length.
    magnet->SetDrag(1.f);
    rt->RunFor(8.f);
    // By now the body is well below 8, so the line has to haul it back up to within 2.1 of the
    // tip, not merely stop it where it is.
    EXPECT_LT(Distance(magnet->position(), tip->transform().position()), 2.f * 1.05f);
    EXPECT_NEAR(magnet->position().x, 0.f, 0.1f);

    // And Static again: it falls free of the line, which keeps following it.
    end->SetAttachmentType(RopeAttachmentType::Static);
    // The drag was there to calm the swing. Without it the body has 1.5 s to drop from about 8 to
    // below 5 once more.
    magnet->SetDrag(0.f);
    rt->RunFor(1.5f);
    EXPECT_LT(magnet->position().y, 10.f - 2.f - 3.f);
    EXPECT_EQ(rope->GetParticlePosition(11), magnet->transform().position());
}

TEST_F(RopeTest, AStaticEndSitsExactlyOnItsTargetWhereverCodeOrATweenTakesIt) {
    // The tip is a child of a turned, scaled rod, so its world pose is not its local one.
    auto* rod = Point("Rod", {1, 4, 0});
    rod->transform().SetEulerAngles({0, 0, 30});
    rod->transform().SetLocalScale(glm::vec3(2));
    auto* tip = Point("Tip", {0, 0, 0});
    tip->transform().SetParent(&rod->transform(), false);
    // With the rod's scale of 2 this local offset of 1 becomes 2 in the world, turned by 30
    // degrees: the tip is 4 + 2 * cos 30, or about 5.73, high. A rope that used the local position
    // would fail the exact comparisons below.
    tip->transform().SetLocalPosition({0, 1, 0});
    auto* buoy = Point("Buoy", {1, 0, 0});
    Rope* rope = Line(10, 6.f);
    Attach(rope, *tip, 0, RopeAttachmentType::Static);
    Attach(rope, *buoy, -1, RopeAttachmentType::Static);

    // Turns the rod during the fixed step itself, so the tip moves in the same step in which the
    // rope has to read it. A rope that read its targets before FixedUpdate would lag one step
    // behind.
    struct Mover : Component {
        Transform* rod = nullptr;
        void FixedUpdate() override { rod->Rotate({0, 3, 0}); }
    };
    rod->AddComponent<Mover>()->rod = &rod->transform();
    // The tween advances with the physics steps. It lasts 0.5 / 0.02 = 25 of them, so the 40
    // frames below cover both the moving end and the end at rest.
    Tweens::Move(buoy->transform(), {-3, 1, 2}, 0.5f).SetUpdate(TweenUpdate::Physics);
    for (int i = 0; i < 40; ++i) {
        rt->Frame();
        ASSERT_EQ(rope->GetParticlePosition(0), tip->transform().position()) << "frame " << i;
        ASSERT_EQ(rope->GetParticlePosition(9), buoy->transform().position()) << "frame " << i;
    }
    EXPECT_EQ(buoy->transform().position(), glm::vec3(-3, 1, 2));

    // Moved by code between steps: there at the next step.
    rod->GetComponent<Mover>()->SetEnabled(false);
    tip->transform().SetLocalPosition({0, 2, 0});
    rt->Frame();
    EXPECT_EQ(rope->GetParticlePosition(0), tip->transform().position());
}

TEST_F(RopeTest, ParticlesAreWorldPositionsWhereverTheRopeObjectIs) {
    auto* tip = Point("Tip", {3, 6, -2});
    auto* buoy = Point("Buoy", {7, 6, -2});
    Rope* rope = Line(9, 6.f);
    // The rope's own object sits under a moved, turned, scaled parent; the particles do not care.
    auto* holder = Point("Holder", {-20, 3, 5});
    holder->transform().SetEulerAngles({40, 10, 0});
    holder->transform().SetLocalScale(glm::vec3(3));
    rope->transform().SetParent(&holder->transform(), false);
    Attach(rope, *tip, 0, RopeAttachmentType::Static);
    Attach(rope, *buoy, -1, RopeAttachmentType::Static);

    // Before the first step the rope reads as laid out: a 6 m line between ends 4 m apart dips.
    EXPECT_EQ(rope->GetParticlePosition(0), tip->transform().position());
    EXPECT_EQ(rope->GetParticlePosition(8), buoy->transform().position());
    // Particle 4 is the middle one of nine. No frame has run yet, so the dip comes from the layout
    // and not from gravity.
    EXPECT_LT(rope->GetParticlePosition(4).y, 5.f);
    rt->RunFor(4.f);
    float sum = 0;
    for (int i = 0; i < rope->particleCount(); ++i) {
        glm::vec3 p = rope->GetParticlePosition(i);
        SCOPED_TRACE(i);
        EXPECT_GE(p.x, 3.f - 1e-3f);
        EXPECT_LE(p.x, 7.f + 1e-3f);
        EXPECT_NEAR(p.z, -2.f, 1e-3f) << "it hangs in the plane of its ends";
        EXPECT_LE(p.y, 6.f + 1e-3f);
        // Adds up the eight links between neighbouring particles, which together have to come to 6
        // within 3 percent, or 0.18.
        if (i > 0) sum += Distance(p, rope->GetParticlePosition(i - 1));
    }
    EXPECT_NEAR(rope->GetParticlePosition(4).x, 5.f, 0.05f) << "its lowest point is in the middle";
    // Two straight legs of 3 over a half span of 2 would reach down to 6 - sqrt(9 - 4), about
    // 3.76. A hanging curve stays somewhat above that, and 4.5 leaves room for it.
    EXPECT_LT(rope->GetParticlePosition(4).y, 4.5f);
    EXPECT_NEAR(sum, 6.f, 6.f * 0.03f) << "the links keep the line's length";
    EXPECT_THROW(rope->GetParticlePosition(9), std::out_of_range);
    // Unlike an attachment's particle, the index here does not count from the end, so -1 is out of
    // range just as 9 is.
    EXPECT_THROW(rope->GetParticlePosition(-1), std::out_of_range);

    // With no length given, the line is as long as its ends were apart when it was made.
    Rope* taut = Line(5, 0.f);
    Attach(taut, *tip, 0, RopeAttachmentType::Static);
    Attach(taut, *buoy, -1, RopeAttachmentType::Static);
    rt->Frame();
    EXPECT_FLOAT_EQ(taut->length(), 4.f);
    EXPECT_NEAR(taut->GetParticlePosition(2).y, 6.f, 0.01f);
    // The ends are now 2 apart on a line that keeps its length of 4, so the line that was level at
    // 6 has to sag.
    buoy->transform().SetPosition({5, 6, -2});
    rt->RunFor(2.f);
    EXPECT_FLOAT_EQ(taut->length(), 4.f) << "moving an end later does not change it";
    EXPECT_LT(taut->GetParticlePosition(2).y, 5.f);
}

// While the rope's object is inactive the body falls freely. On return the rope must start from
// where its ends are now, not from where its particles were left.
TEST_F(RopeTest, ADeactivatedRopeLeavesTheSimulationAndComesBackBetweenItsEnds) {
    auto* tip = Point("Tip", {0, 5, 0});
    Rigidbody* magnet = Magnet({0, 3, 0});
    magnet->SetDrag(1.f);
    Rope* rope = Line(10, 2.f);
    Attach(rope, *tip, 0, RopeAttachmentType::Static);
    Attach(rope, magnet->gameObject(), -1, RopeAttachmentType::Dynamic);
    rt->RunFor(2.f);
    ASSERT_NEAR(magnet->position().y, 3.f, 0.1f);

    rope->gameObject().SetActive(false);
    rt->RunFor(1.f);
    EXPECT_LT(magnet->position().y, 0.f) << "nothing holds the magnet any more";

    // Back, with the ends somewhere else: the line is laid out between them, and holds again.
    tip->transform().SetPosition({10, 20, 0});
    // The body is placed sqrt(2), about 1.41, from the tip on a line of length 2. The line comes
    // back slack, and the body has to swing to 20 - 2 = 18 right below the tip.
    magnet->gameObject().transform().SetPosition({11, 19, 0});
    // Clears the speed gained in the second of free fall, which would otherwise carry over into
    // the new position.
    magnet->SetVelocity({0, 0, 0});
    rope->gameObject().SetActive(true);
    rt->Frame();
    EXPECT_EQ(rope->GetParticlePosition(0), tip->transform().position());
    EXPECT_LT(Distance(rope->GetParticlePosition(9), magnet->position()), 0.05f);
    rt->RunFor(6.f);
    EXPECT_NEAR(magnet->position().x, 10.f, 0.1f);
    EXPECT_NEAR(magnet->position().y, 18.f, 0.1f);

    // The body under a dynamic end may go away at any time; the end is then simply free.
    Objects::DestroyImmediate(&magnet->gameObject());
    rt->RunFor(1.f);
    EXPECT_LT(rope->GetParticlePosition(9).y, 18.5f);
    EXPECT_EQ(rope->GetParticlePosition(0), tip->transform().position());
}

// The body's absence changes how the end is held, not whether it is. After 30 moves of 0.05 the
// ends are 1.5 apart sideways and 2 in height, which is 2.5 on a line of length 2, and the last
// particle is still exactly on the target.
TEST_F(RopeTest, ADynamicEndOnATargetWithoutABodyHoldsItStaticallyAndSaysSoOnce) {
    auto* tip = Point("Tip", {0, 5, 0});
    auto* buoy = Point("Buoy", {0, 3, 0});
    Rope* rope = Line(8, 2.f);
    Attach(rope, *tip, 0, RopeAttachmentType::Static);
    Attach(rope, *buoy, -1, RopeAttachmentType::Dynamic);
    for (int i = 0; i < 30; ++i) {
        buoy->transform().Translate({0.05f, 0, 0});
        rt->Frame();
        ASSERT_EQ(rope->GetParticlePosition(7), buoy->transform().position());
    }
    // One message for 30 steps: the report must not be repeated with every step.
    EXPECT_EQ(Log::Count("has no Rigidbody"), 1);
}

TEST_F(RopeTest, ASceneFileSetsTheRopeAndItsAttachments) {
    rt->Scenes().LoadNow("Scenes/Rope/RopeLine.scene", LoadSceneMode::Additive);
    auto* rope = Objects::FindObjectOfType<Rope>();
    ASSERT_NE(rope, nullptr);
    EXPECT_EQ(rope->particleCount(), 12);
    EXPECT_FLOAT_EQ(rope->restLength(), 2.5f);
    EXPECT_FLOAT_EQ(rope->mass(), 0.5f);
    EXPECT_EQ(rope->iterations(), 30);
    auto attachments = Objects::FindObjectsOfType<RopeParticleAttachment>();
    ASSERT_EQ(attachments.size(), 2u);
    // The order in which the two attachments are found is not relied on. The one on particle -1 is
    // the end that carries the body.
    RopeParticleAttachment* buoy = attachments[0]->particle() == -1 ? attachments[0] : attachments[1];
    EXPECT_EQ(buoy->attachmentType(), RopeAttachmentType::Dynamic);
    EXPECT_EQ(buoy->rope(), rope);
    ASSERT_NE(buoy->target(), nullptr);
    EXPECT_EQ(buoy->target()->gameObject().name(), "Magnet");
    rt->RunFor(4.f);
    EXPECT_NEAR(buoy->target()->position().y, 4.f - 2.5f, 0.1f);
}

TEST_F(RopeTest, BadRopeValuesAreLoadErrorsThatNameTheField) {
    // The first member is a piece of JSON pasted into a Rope component, the second the field name
    // the error has to carry. Where a range has two ends, as with particleCount, there can be a
    // case for each.
    struct Case {
        const char* fields;
        const char* field;
    };
    const Case cases[] = {
        {R"("particleCount": 1)", "particleCount"},
        {R"("particleCount": 100000)", "particleCount"},
        {R"("mass": -1)", "mass"},
        {R"("mass": 0)", "mass"},
        {R"("restLength": -2)", "restLength"},
        {R"("damping": 1.5)", "damping"},
        {R"("stiffness": 0)", "stiffness"},
        {R"("iterations": 0)", "iterations"},
    };
    // The process id keeps test processes that run side by side out of each other's files, and the
    // removal clears what an earlier process with the same id may have left.
    fs::path dir = fs::temp_directory_path() / ("tidewick-rope-bad-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "Scenes");
    for (size_t i = 0; i < std::size(cases); ++i)
        std::ofstream(dir / "Scenes" / ("RopeBad" + std::to_string(i) + ".scene.json"))
            << R"({"objects": [{"name": "Line", "components": [{"type": "Rope", )" << cases[i].fields
            << "}]}]}";
    // The scene files are written by now, and their directory comes first among the roots of the
    // new runtime.
    Start({dir.string(), TIDEWICK_FIXTURE_DIR, TIDEWICK_ASSET_DIR});
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].fields);
        try {
            rt->Scenes().LoadNow("RopeBad" + std::to_string(i), LoadSceneMode::Additive);
            // Reached only if the load does not throw. An exception of another type is not caught
            // here and fails the test by itself.
            ADD_FAILURE() << "loaded without complaint";
        } catch (const FileError& e) {
            EXPECT_EQ(e.field(), cases[i].field) << e.what();
            EXPECT_EQ(e.objectPath(), "Line (Rope)") << e.what();
            EXPECT_EQ(e.file(), "Scenes/RopeBad" + std::to_string(i) + ".scene.json");
        }
    }
    fs::remove_all(dir);

    // Setters called from code report with std::invalid_argument, not with the FileError that a
    // scene file gets. The mass of 1 checked below is the rope's default, as the helper does not
    // set one.
    Rope* rope = Line(4, 1.f);
    EXPECT_THROW(rope->SetParticleCount(1), std::invalid_argument);
    EXPECT_THROW(rope->SetMass(-1), std::invalid_argument);
    EXPECT_EQ(rope->particleCount(), 4) << "a refused value leaves the old one";
    EXPECT_FLOAT_EQ(rope->mass(), 1.f);
}

TEST_F(RopeTest, AnAttachmentToAParticleTheRopeDoesNotHaveIsAnErrorAndHoldsNothing) {
    struct Case {
        int particle;
        bool valid;
    };
    // On a rope of six, 0 to 5 count from the start and -1 to -6 from the end, so -6 is particle 0
    // again. 6 and -7 are the first values outside on either side.
    const Case cases[] = {{0, true},  {5, true},   {-1, true},  {-6, true},
                          {6, false}, {-7, false}, {100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.particle);
        // Cleared for each case, so that the counts below belong to this case's attachment alone.
        Log::Clear();
        Rope* rope = Line(6, 1.f);
        auto* target = Point("Target", {0, 0, 0});
        Attach(rope, *target, c.particle, RopeAttachmentType::Static);
        EXPECT_EQ(Log::Count("field 'particle'"), c.valid ? 0 : 1);
        EXPECT_EQ(Log::Contains("which has 6 (0 to 5, or -1 to -6"), !c.valid);
        Objects::DestroyImmediate(&rope->gameObject());
        Objects::DestroyImmediate(target);
    }

    // A held particle that a shorter rope no longer has is reported as well.
    Rope* rope = Line(6, 1.f);
    auto* target = Point("Target", {0, 2, 0});
    Attach(rope, *target, 5, RopeAttachmentType::Static);
    Log::Clear();
    // Particles 0 to 3 remain, so the attachment's particle 5 is gone. No frame runs before the
    // count is read, so the report has to come from this call.
    rope->SetParticleCount(4);
    EXPECT_EQ(Log::Count("field 'particle'"), 1);
    rt->RunFrames(30);
    EXPECT_LT(rope->GetParticlePosition(3).y, 0.f) << "the rope falls; nothing holds it";
}
