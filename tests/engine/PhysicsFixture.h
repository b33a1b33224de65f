#pragma once
#include <memory>

#include <gtest/gtest.h>

#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/SceneManager.h"
#include "tests/engine/TestRuntime.h"

// A headless runtime with a physics world and one empty scene, "Test". One fixed step of 0.02 s
// per frame keeps step counts readable.
class PhysicsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::RuntimeOptions options;
        options.headlessFrameTime = 0.02f;
        rt = MakeTestRuntime(options);
        Engine::RegisterPhysicsTypes();
        world = rt->AddSystem(std::make_unique<Engine::PhysicsWorld>());
        Engine::SceneManager::CreateScene("Test");
    }

    std::unique_ptr<Engine::Runtime> rt;
    Engine::PhysicsWorld* world = nullptr;
};
