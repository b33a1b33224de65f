#pragma once
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/GameObject.h"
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

    // A unit sphere body on `layer`, at `at`.
    static Engine::Rigidbody* Ball(const std::string& name, const glm::vec3& at, int layer = 0) {
        auto* go = Engine::GameObject::Create(name);
        go->SetLayer(layer);
        go->transform().SetPosition(at);
        auto* rb = go->AddComponent<Engine::Rigidbody>();
        go->AddComponent<Engine::SphereCollider>();
        return rb;
    }

    std::unique_ptr<Engine::Runtime> rt;
    Engine::PhysicsWorld* world = nullptr;
};
