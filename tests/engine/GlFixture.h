#pragma once
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/ScreenDrawList.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/render/gl/HiddenGlContext.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/UiDrawList.h"
#include "tests/engine/TestRuntime.h"

// A hidden kWidth x kHeight window with a GL 3.3 context, a test runtime with one empty scene, a
// renderer and a main camera that clears to the given background. Render() draws a frame (the
// world and whatever canvases there are) and reads it back into `pixels`; with TIDEWICK_RENDER_DUMP
// set to a folder, each test's last frame is written there as a PNG. Machines with no way to make
// such a context skip the tests.
class GlFixture : public ::testing::Test {
protected:
    static constexpr int kWidth = 270;
    static constexpr int kHeight = 480;

    GlFixture(const char* sceneName, const glm::vec4& background)
        : sceneName_(sceneName), background_(background) {}

    void SetUp() override {
        std::string why;
        context = Engine::HiddenGlContext::Create(kWidth, kHeight, &why);
        if (!context) GTEST_SKIP() << "no GL 3.3 context: " << why;
        rt = MakeTestRuntime();
        Engine::SceneManager::CreateScene(sceneName_);
        Engine::Screen::SetSize(kWidth, kHeight);
        renderer = std::make_unique<Engine::GlRenderer>();
        ASSERT_TRUE(renderer->Initialize()) << renderer->lastError();
        auto* cam = Engine::GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        camera = cam->AddComponent<Engine::Camera>();
        camera->backgroundColor = background_;
    }
    void TearDown() override {
        renderer.reset();
        rt.reset();
        context.reset();
    }

    void Render(float renderScale = 1.f) {
        Engine::ScreenDrawList screen;
        Engine::UiDrawList::Build(screen, kWidth, kHeight);
        renderer->RenderFrame(kWidth, kHeight, screen, renderScale);
        pixels = renderer->ReadPixels(kWidth, kHeight);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight * 4));
        if (const char* dir = std::getenv("TIDEWICK_RENDER_DUMP")) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            Engine::GlRenderer::WritePng(std::string(dir) + "/" + info->name() + ".png", kWidth, kHeight,
                                         pixels);
        }
    }

    std::unique_ptr<Engine::HiddenGlContext> context;
    std::unique_ptr<Engine::Runtime> rt;
    std::unique_ptr<Engine::GlRenderer> renderer;
    Engine::Camera* camera = nullptr;
    std::vector<uint8_t> pixels;

private:
    std::string sceneName_;
    glm::vec4 background_;
};
