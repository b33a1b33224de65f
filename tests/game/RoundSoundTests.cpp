#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/files/AssetDatabase.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "game/core/MainManager.h"
#include "game/presentation/AudioManager.h"
#include "game/presentation/ReelSound.h"
#include "tests/engine/TestRuntime.h"
#include "tests/game/MenuHarness.h"

using Orvo::Tidewick::ReelSound;

namespace {

// The reel's loop on an object moved by hand, frame by frame, as the magnet is steered.
TEST(ReelSoundTest, LoopsWhileTheObjectMovesInTheWaterAndStopsAMomentAfter) {
    Engine::RuntimeOptions o;
    o.assetRoots = {TIDEWICK_ASSET_DIR};
    o.defaultSystems = true;
    auto rt = MakeTestRuntime(o);
    Engine::SceneManager::CreateScene("Reel");
    auto* magnet = Engine::GameObject::Create("Magnet");
    auto* source = magnet->AddComponent<Engine::AudioSource>();
    source->clip = Engine::Ref<Engine::AudioClip>(rt->Assets().Load<Engine::AudioClip>("Audio/reel.wav"));
    source->playOnAwake = false;
    auto* reel = magnet->AddComponent<ReelSound>(); // takes the object's own source

    auto glide = [&](glm::vec3 from, glm::vec3 step, int frames) {
        magnet->transform().SetPosition(from);
        for (int i = 0; i < frames; ++i) {
            magnet->transform().SetPosition(from + step * static_cast<float>(i + 1));
            rt->Frame();
        }
    };
    rt->Frame();
    EXPECT_FALSE(reel->IsSounding()) << "still, it is quiet";
    glide({0, -0.5f, 10}, {0.02f, 0, -0.05f}, 10); // about 3 units a second under the water
    EXPECT_TRUE(reel->IsSounding());
    EXPECT_TRUE(source->loop);
    glide({0.2f, -0.5f, 9.5f}, {0, 0, 0}, 6); // a tenth of a second still
    EXPECT_TRUE(reel->IsSounding()) << "a short pause does not chop it";
    glide({0.2f, -0.5f, 9.5f}, {0, 0, 0}, 12);
    EXPECT_FALSE(reel->IsSounding()) << "still for longer, it stops";
    glide({0, 3, 5}, {0, 0, 0.1f}, 20); // flying over the water
    EXPECT_FALSE(reel->IsSounding()) << "out of the water it is the cast's sound that plays";
}

// Every button of the HUD clicks when it is pressed.
TEST(ButtonClickSoundTest, APressedHudButtonPlaysTheClick) {
    MenuGame game;
    ASSERT_TRUE(game.Boot());
    auto* hud = game.Menu()->GamePanel();
    ASSERT_TRUE(game.RunUntil([&] { return hud->canvasGroupComponent()->interactable; }, 60));
    Engine::AudioSource* click =
        Orvo::Managers::MainManager::Instance()->AudioManager()->Sound(AudioID::Click)->Source();
    EXPECT_FALSE(click->isPlaying());
    game.Tap(hud->VibImage()->gameObject());
    EXPECT_TRUE(click->isPlaying());
}

} // namespace
