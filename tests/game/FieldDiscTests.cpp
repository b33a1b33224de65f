#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/Transform.h"
#include "tests/game/GameHarness.h"

namespace {

// The magnet's field disc, in a booted level 1: a flat cylinder whose up axis is its plane's
// normal. Lying on the water means that normal is the water's (straight up), its centre sits just
// above the surface at y = 0, and it stays under the magnet from above.
TEST(FieldDiscTest, LiesFlatOnTheWaterUnderTheMagnetWhateverItsTiltAndDepth) {
    GameHarness game;
    ASSERT_TRUE(game.Boot());
    Engine::GameObject* magnet = Engine::Objects::Find("Magnet");
    ASSERT_NE(magnet, nullptr);
    Engine::GameObject* disc = Engine::Objects::Find("Disc");
    ASSERT_NE(disc, nullptr);
    ASSERT_EQ(disc->transform().parent()->gameObject().name(), "FieldRange");
    auto* body = magnet->GetComponent<Engine::Rigidbody>();

    struct Case {
        const char* name;
        glm::vec3 at;
        glm::vec3 tiltDegrees;
    };
    const Case cases[] = {
        {"level, floating", {0, 0, 12}, {0, 0, 0}},
        {"nose down, sunk", {1.5f, -0.8f, 20}, {35, 0, 0}},
        {"rolled and turned, deep", {-2, -1.6f, 30}, {-20, 60, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const glm::quat tilt(glm::radians(c.tiltDegrees));
        magnet->transform().SetPositionAndRotation(c.at, tilt);
        if (body) {
            body->MovePosition(c.at);
            body->MoveRotation(tilt);
        }
        game.rt->Frame();

        const glm::vec3 magnetAt = magnet->transform().position();
        const glm::vec3 magnetUp = magnet->transform().up();
        if (c.tiltDegrees.x != 0 || c.tiltDegrees.z != 0) {
            ASSERT_LT(glm::dot(magnetUp, glm::vec3(0, 1, 0)), 0.95f) << "the magnet itself is tilted";
        }

        const Engine::Transform& d = disc->transform();
        EXPECT_GT(glm::dot(d.up(), glm::vec3(0, 1, 0)), 0.9999f) << "the disc's plane is the water's";
        EXPECT_NEAR(d.position().x, magnetAt.x, 1e-4f);
        EXPECT_NEAR(d.position().z, magnetAt.z, 1e-4f);
        EXPECT_GT(d.position().y, 0.f) << "above the surface, so the water never cuts it";
        EXPECT_LT(d.position().y, 0.1f) << "and on it";
    }
}

} // namespace
