/*
 * Checks a camera's projection from outside, by sending points and pixels through it and comparing
 * the results with values worked out by hand or with the way back. The fixture gives each test a
 * fresh runtime and a scene, and a test then makes its cameras there with a position and Euler
 * angles. The first three tests run through a shared table of poses, so perspective and
 * orthographic cameras pass the same checks. The rest fix the screen edges, the matrices, the
 * aspect, the choice of the main camera and the reading of settings from JSON. Expected pixels
 * assume a screen of 1080 by 1920.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/Screen.h"
#include "engine/files/JsonFieldReader.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "tests/engine/TestRuntime.h"

using namespace Engine;

namespace {

// Compares by the length of the difference, so the tolerance bounds the error of the whole vector,
// not of one component. The comparison is strict and fails on NaN as well, since NaN is not less
// than anything.
void ExpectNear(glm::vec3 a, glm::vec3 b, float tolerance, const std::string& what) {
    EXPECT_LT(glm::length(a - b), tolerance) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                             << b.x << ", " << b.y << ", " << b.z << ")";
}

class CameraTest : public ::testing::Test {
protected:
    // The runtime comes first because the scene and the objects a test makes live in the engine
    // state it sets up.
    void SetUp() override {
        rt = MakeTestRuntime();
        SceneManager::CreateScene("Test");
    }
    // The angles are in degrees. Lens settings keep the camera's defaults, so a test that depends
    // on the field of view or the orthographic size sets it itself. The pointer returned is not
    // the caller's to delete: the component belongs to its object.
    Camera* MakeCamera(const std::string& name, glm::vec3 position, glm::vec3 euler) {
        auto* go = GameObject::Create(name);
        go->transform().SetPosition(position);
        go->transform().SetEulerAngles(euler);
        return go->AddComponent<Camera>();
    }
    // Owns the runtime for one test: gtest builds a new fixture for each test and destroys it
    // afterwards, so cameras do not carry over to the next one.
    std::unique_ptr<Runtime> rt;
};

// Poses like the game's: a camera high behind the boat tilted down at the water, one turned
// sideways and rolled, and one looking straight down.
struct Pose {
    glm::vec3 position, euler;
    bool orthographic;
    float fov;
};
// Two poses are perspective and two orthographic, and both kinds include a turned camera, so a
// mix-up of axes cannot hide behind an unrotated view.
const Pose kPoses[] = {
    {{0, 12, -10}, {35, 0, 0}, false, 60},
    {{3, 2, 5}, {-10, 120, 15}, false, 40},
    {{-4, 30, 0}, {90, 0, 0}, true, 60},
    {{1, 1, 1}, {20, -70, 0}, true, 60},
};

} // namespace

TEST_F(CameraTest, WorldToScreenAndBackReturnsTheSamePoint) {
    for (const Pose& pose : kPoses) {
        Camera* cam = MakeCamera("Cam", pose.position, pose.euler);
        cam->orthographic = pose.orthographic;
        cam->fieldOfView = pose.fov;
        const Transform& t = cam->transform();
        // The offsets are laid along the camera's own axes, so the third number is the expected
        // depth whatever the pose: (2, -1, 8) must give a screen z of 8 even when the camera is
        // rolled. A z measured as the straight distance to the point would give about 8.3 and
        // fail.
        for (glm::vec3 offset :
             {glm::vec3(0, 0, 5), glm::vec3(2, -1, 8), glm::vec3(-3, 4, 20), glm::vec3(0.5f, 0.2f, 1)}) {
            glm::vec3 world =
                t.position() + t.right() * offset.x + t.up() * offset.y + t.forward() * offset.z;
            glm::vec3 screen = cam->WorldToScreenPoint(world);
            EXPECT_NEAR(screen.z, offset.z, 1e-3f) << "z is the distance along the camera's forward";
            // The way back needs the depth that WorldToScreenPoint put in z: a pixel alone stands
            // for a whole line of points.
            ExpectNear(cam->ScreenToWorldPoint(screen), world, 1e-3f, "round trip");
        }
        cam->gameObject().SetActive(false);
    }
}

TEST_F(CameraTest, PointsOnTheCentreLineLandOnTheScreenCentreAndTheCentreRayLooksForward) {
    for (const Pose& pose : kPoses) {
        Camera* cam = MakeCamera("Cam", pose.position, pose.euler);
        cam->orthographic = pose.orthographic;
        const Transform& t = cam->transform();
        // The distance must not matter on the centre line: at 0.5, 7 and 300 units ahead the point
        // stays at pixel (540, 960), in both projections.
        for (float d : {0.5f, 7.f, 300.f}) {
            glm::vec3 s = cam->WorldToScreenPoint(t.position() + t.forward() * d);
            EXPECT_NEAR(s.x, Screen::width() / 2.f, 1e-2f);
            EXPECT_NEAR(s.y, Screen::height() / 2.f, 1e-2f);
        }
        Ray ray = cam->ScreenPointToRay({Screen::width() / 2.f, Screen::height() / 2.f});
        ExpectNear(ray.direction, t.forward(), 1e-5f, "centre ray direction");
        // The ray begins nearClipPlane units ahead of the camera and not at its position, so
        // distances along it are counted from the near plane.
        ExpectNear(ray.origin, t.position() + t.forward() * cam->nearClipPlane, 1e-4f,
                   "centre ray starts on the near plane");
        cam->gameObject().SetActive(false);
    }
}

// Takes the opposite direction to the round trip: it starts from a pixel, walks along its ray and
// projects the point found. Two of the pixels are opposite corners of the screen, where an error
// in aspect or field of view shows most.
TEST_F(CameraTest, AScreenRayPassesOnlyThroughPointsThatProjectToItsPixel) {
    for (const Pose& pose : kPoses) {
        Camera* cam = MakeCamera("Cam", pose.position, pose.euler);
        cam->orthographic = pose.orthographic;
        for (glm::vec2 pixel : {glm::vec2(0, 0), glm::vec2(1080, 1920), glm::vec2(200, 1500)}) {
            Ray ray = cam->ScreenPointToRay(pixel);
            EXPECT_NEAR(glm::length(ray.direction), 1.f, 1e-5f);
            // The direction has unit length, so these are world distances from the ray's origin.
            // Two of them are needed: a ray with a wrong direction could still cross the right
            // line at one point.
            for (float d : {1.f, 25.f}) {
                glm::vec3 s = cam->WorldToScreenPoint(ray.GetPoint(d));
                EXPECT_NEAR(s.x, pixel.x, 0.05f);
                EXPECT_NEAR(s.y, pixel.y, 0.05f);
            }
        }
        cam->gameObject().SetActive(false);
    }
}

TEST_F(CameraTest, TheFrustumEdgesMeetTheScreenEdgesWithRightAndUpTheWayTheyLook) {
    Camera* cam = MakeCamera("Cam", {0, 0, 0}, {0, 0, 0});
    cam->fieldOfView = 50;
    // The field of view is the full vertical angle, so half of 50 degrees gives half the visible
    // height: 10 * tan(25°) is about 4.66. The width follows from the aspect, 4.66 * 1080 / 1920,
    // about 2.62.
    const float d = 10, halfH = d * std::tan(glm::radians(25.f)), halfW = halfH * 1080.f / 1920.f;
    struct Case {
        glm::vec3 world;
        glm::vec2 screen;
    };
    // Pixels count from the bottom left with y upward, so the top edge is 1920 and the bottom 0.
    // The last case goes half way left and half way up from the centre: 540 - 270 = 270 and 960 +
    // 480 = 1440, which catches a flipped axis.
    const Case perspective[] = {
        {{0, halfH, d}, {540, 1920}},
        {{0, -halfH, d}, {540, 0}},
        {{halfW, 0, d}, {1080, 960}},
        {{-halfW / 2, halfH / 2, d}, {270, 1440}},
    };
    for (const Case& c : perspective) {
        glm::vec3 s = cam->WorldToScreenPoint(c.world);
        EXPECT_NEAR(s.x, c.screen.x, 0.05f);
        EXPECT_NEAR(s.y, c.screen.y, 0.05f);
    }

    cam->orthographic = true;
    // The size is half the visible height, so y = -4 is the bottom edge. Half the width is 4 *
    // 1080 / 1920 = 2.25, so the point sits in the bottom right corner, pixel (1080, 0), at either
    // depth.
    cam->orthographicSize = 4;
    for (float depth : {2.f, 40.f}) {
        glm::vec3 s = cam->WorldToScreenPoint({4 * 1080.f / 1920.f, -4, depth});
        EXPECT_NEAR(s.x, 1080, 0.05f) << "orthographic size does not shrink with distance";
        EXPECT_NEAR(s.y, 0, 0.05f);
    }
}

TEST_F(CameraTest, TheMatricesAgreeWithWorldToScreenPoint) {
    Camera* cam = MakeCamera("Cam", {2, 5, -8}, {25, 30, 0});
    glm::vec3 world{4, 1, 3};
    // Vectors are columns, so the view matrix is applied first and the projection second; swapping
    // them gives another point.
    glm::vec4 clip = cam->ProjectionMatrix() * cam->ViewMatrix() * glm::vec4(world, 1);
    glm::vec3 ndc = glm::vec3(clip) / clip.w;
    glm::vec3 s = cam->WorldToScreenPoint(world);
    // Dividing by w leaves coordinates from -1 to 1 across the screen. They are shifted and scaled
    // to pixels, so 0 becomes 540 in x and 960 in y. Depth uses the same -1 to 1 range, which the
    // last two checks hold it to.
    EXPECT_NEAR(s.x, (ndc.x + 1) / 2 * 1080, 1e-2f);
    EXPECT_NEAR(s.y, (ndc.y + 1) / 2 * 1920, 1e-2f);
    EXPECT_GT(ndc.z, -1.f);
    EXPECT_LT(ndc.z, 1.f) << "a point in front of the camera lies inside the depth range";
}

TEST_F(CameraTest, TheAspectFollowsTheScreen) {
    Camera* cam = MakeCamera("Cam", {0, 0, 0}, {0, 0, 0});
    EXPECT_FLOAT_EQ(cam->aspect(), 1080.f / 1920.f);
    // The camera already exists when the screen changes, so the aspect has to be taken from the
    // current size and not kept from the camera's creation.
    Screen::SetSize(1920, 1080);
    EXPECT_FLOAT_EQ(cam->aspect(), 1920.f / 1080.f);
    // Projected while the screen is still landscape, then checked after the size is set back: the
    // centre expected is 960, 540, half of 1920 by 1080.
    glm::vec3 s = cam->WorldToScreenPoint({0, 0, 5});
    Screen::SetSize(Screen::kDefaultWidth, Screen::kDefaultHeight);
    EXPECT_NEAR(s.x, 960, 1e-2f);
    EXPECT_NEAR(s.y, 540, 1e-2f);
}

TEST_F(CameraTest, MainIsTheFirstEnabledTaggedCameraElseTheFirstEnabledOne) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* plain = MakeCamera("Plain", {}, {});
    EXPECT_EQ(Camera::main(), plain) << "with no tagged camera the first one serves";
    Camera* tagged = MakeCamera("Tagged", {}, {});
    // The tag is set after the camera component was added, so the choice must depend on the tag
    // the object has now, not on the one it had when the camera joined.
    tagged->gameObject().SetTag("MainCamera");
    Camera* second = MakeCamera("SecondTagged", {}, {});
    second->gameObject().SetTag("MainCamera");
    EXPECT_EQ(Camera::main(), tagged);

    // Two ways of dropping out are covered, a disabled component here and an inactive object next.
    // Each moves the choice on: the first tagged camera, the second tagged one, then the untagged
    // one, and null when none is left.
    tagged->SetEnabled(false);
    EXPECT_EQ(Camera::main(), second);
    second->gameObject().SetActive(false);
    EXPECT_EQ(Camera::main(), plain);
    plain->gameObject().SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    // This object stayed active throughout, so enabling its component is enough to bring the
    // camera back.
    tagged->SetEnabled(true);
    EXPECT_EQ(Camera::main(), tagged);
}

TEST_F(CameraTest, SettingsReadFromAFileByTheirFieldNames) {
    Camera* cam = MakeCamera("Cam", {}, {});
    JsonFieldReader reader("Scenes/Test.scene.json", "Cam", nullptr);
    // Enum settings are given by name, and the same word "Depth" is read into two different enums,
    // so the type of the field decides its meaning. The colour comes as an array of four numbers.
    reader.ReadObject(*cam, nlohmann::json::parse(R"({
        "fieldOfView": 40, "nearClipPlane": 0.1, "farClipPlane": 200, "orthographic": true,
        "orthographicSize": 7, "depth": -1, "clearFlags": "Depth",
        "backgroundColor": [0.1, 0.2, 0.3, 1], "depthTextureMode": "Depth"})"),
                      {});
    EXPECT_FLOAT_EQ(cam->fieldOfView, 40);
    EXPECT_FLOAT_EQ(cam->nearClipPlane, 0.1f);
    EXPECT_FLOAT_EQ(cam->farClipPlane, 200);
    EXPECT_TRUE(cam->orthographic);
    EXPECT_FLOAT_EQ(cam->orthographicSize, 7);
    EXPECT_FLOAT_EQ(cam->depth, -1);
    EXPECT_EQ(cam->clearFlags, CameraClearFlags::Depth);
    // An exact comparison: each component must come out as the float nearest to its decimal in the
    // text, the same value as the literal here.
    EXPECT_EQ(cam->backgroundColor, glm::vec4(0.1f, 0.2f, 0.3f, 1));
    EXPECT_EQ(cam->depthTextureMode, DepthTextureMode::Depth);
}
