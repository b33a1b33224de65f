#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/math/Lerp.h"
#include "engine/math/Rotation.h"
#include "engine/math/SmoothDamp.h"

using namespace Engine;

namespace {
glm::quat AboutY(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)); }

void ExpectSameRotation(const glm::quat& a, const glm::quat& b) {
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.f, 1e-5f);
}
} // namespace

// omega = 2 / smoothTime, x = omega * dt, decay = 1 / (1 + x + 0.48 x^2 + 0.235 x^3);
// temp = (v + omega * (c - t)) * dt; v' = (v - omega * temp) * decay; c' = t + (c - t + temp) * decay.
TEST(MathSmoothDamp, StepsMatchTheCriticallyDampedFormWorkedByHand) {
    struct Case {
        float current, target, velocity, smoothTime, dt;
        float expected, expectedVelocity;
    };
    const Case cases[] = {
        // x = 0.2, decay = 1 / 1.22108 = 0.818947: temp = -2, v' = 4 * decay, c' = 10 - 12 * decay.
        {0.f, 10.f, 0.f, 1.f, 0.1f, 0.1726341f, 3.2757886f},
        // The second step of the same approach, carrying the velocity.
        {0.1726341f, 10.f, 3.2757886f, 1.f, 0.1f, 0.6105577f, 5.3653956f},
        // Downward at a physics step: x = 0.08.
        {5.f, 0.f, 0.f, 0.5f, 0.02f, 4.9852643f, -1.4771153f},
        // Thrown past the target: it lands on the target and stops.
        {0.f, 1.f, 100.f, 1.f, 0.1f, 1.f, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.current) + " -> " + std::to_string(c.target));
        float v = c.velocity;
        EXPECT_NEAR(SmoothDamp(c.current, c.target, v, c.smoothTime, c.dt), c.expected, 2e-5f);
        EXPECT_NEAR(v, c.expectedVelocity, 2e-5f);
    }
}

TEST(MathSmoothDamp, ApproachesWithoutOvershootAndWithoutASpeedLimit) {
    float x = 0, v = 0;
    float previous = x;
    float fastest = 0;
    for (int i = 0; i < 300; ++i) {
        x = SmoothDamp(x, 1000.f, v, 0.3f, 1.f / 60.f);
        ASSERT_GE(x, previous);
        ASSERT_LE(x, 1000.f);
        fastest = std::max(fastest, v);
        previous = x;
    }
    EXPECT_NEAR(x, 1000.f, 0.01f);
    // A critically damped spring over 1000 units in 0.3 s peaks far above any everyday cap.
    EXPECT_GT(fastest, 2000.f);
}

TEST(MathSmoothDamp, ZeroStepAndZeroSmoothTime) {
    float v = 3.f;
    EXPECT_FLOAT_EQ(SmoothDamp(2.f, 8.f, v, 1.f, 0.f), 2.f);
    EXPECT_FLOAT_EQ(v, 3.f);
    glm::vec3 vv{0};
    // A smoothing time of zero arrives within one step instead of dividing by zero.
    glm::vec3 p = SmoothDamp(glm::vec3(0), glm::vec3(4, -2, 1), vv, 0.f, 0.02f);
    EXPECT_NEAR(glm::distance(p, glm::vec3(4, -2, 1)), 0.f, 1e-3f);
    EXPECT_TRUE(std::isfinite(vv.x) && std::isfinite(vv.y) && std::isfinite(vv.z));
}

TEST(MathSmoothDamp, VectorMovesEachAxisAsTheScalarFormAndSnapsAlongTheWholeGap) {
    glm::vec3 v{0.5f, -1.f, 0.f};
    glm::vec3 p = SmoothDamp(glm::vec3(1, 2, 3), glm::vec3(-4, 6, 3), v, 0.7f, 0.05f);
    const float from[] = {1, 2, 3}, to[] = {-4, 6, 3}, vel[] = {0.5f, -1.f, 0.f};
    for (int i = 0; i < 3; ++i) {
        float sv = vel[i];
        EXPECT_NEAR(p[i], SmoothDamp(from[i], to[i], sv, 0.7f, 0.05f), 1e-5f);
        EXPECT_NEAR(v[i], sv, 1e-5f);
    }
    // Overshoot is judged along the gap, not per axis: past the target as a whole, it lands there.
    glm::vec3 fast{50, 50, 0};
    EXPECT_EQ(SmoothDamp(glm::vec3(0), glm::vec3(1, 1, 0), fast, 1.f, 0.1f), glm::vec3(1, 1, 0));
    EXPECT_EQ(fast, glm::vec3(0));
}

TEST(MathLerp, FactorIsClampedToTheSegment) {
    struct Case {
        float t, expected;
    };
    const Case cases[] = {{-0.5f, 2.f}, {0.f, 2.f}, {0.25f, 4.f}, {1.f, 10.f}, {3.f, 10.f}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(Lerp(2.f, 10.f, c.t), c.expected) << c.t;
        const glm::vec3 v = Lerp(glm::vec3(2, 0, -2), glm::vec3(10, 8, -10), c.t);
        EXPECT_FLOAT_EQ(v.x, c.expected) << c.t;
        EXPECT_FLOAT_EQ(v.y, c.expected - 2.f) << c.t;
        EXPECT_FLOAT_EQ(v.z, -c.expected) << c.t;
    }
    EXPECT_FLOAT_EQ(Clamp01(-1.f), 0.f);
    EXPECT_FLOAT_EQ(Clamp01(0.4f), 0.4f);
    EXPECT_FLOAT_EQ(Clamp01(7.f), 1.f);
}

TEST(MathLerp, RotationIsNormalisedShortWayAndClamped) {
    const glm::quat a = AboutY(0), b = AboutY(270);
    ExpectSameRotation(Lerp(a, b, 0.5f), AboutY(-45));
    ExpectSameRotation(Lerp(a, b, 5.f), b);
    ExpectSameRotation(Lerp(a, b, -2.f), a);
    // A factor such as speed * dt on a long frame lands on the goal rather than past it.
    ExpectSameRotation(Lerp(AboutY(10), AboutY(40), 5.f * 0.25f), AboutY(40));
    EXPECT_NEAR(glm::length(Lerp(AboutY(10), AboutY(170), 0.3f)), 1.f, 1e-6f);
    // The unclamped form stays for eases that overshoot.
    ExpectSameRotation(Nlerp(AboutY(0), AboutY(20), 1.5f), AboutY(30.f));
}
