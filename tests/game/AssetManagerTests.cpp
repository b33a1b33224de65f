/*
 * Checks a registry asset that turns text keys into sprites, prefabs, materials and textures. A
 * test loads the asset through the runtime's database, calls Initialize to fill the lookup maps
 * from the asset's lists, then asks for keys; before that call lookups give null. Initialize may
 * run once per asset, since the maps stay in the loaded object and a repeated key throws. The last
 * test makes no such call itself and checks that loading the manager scene has done it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/files/AssetDatabase.h"
#include "engine/scene/SceneManager.h"
#include "game/core/AssetManager.h"
#include "game/core/MainManager.h"
#include "tests/engine/TestRuntime.h"

namespace {

class AssetManagerTest : public ::testing::Test {
protected:
    void SetUp() override { rt = MakeTestRuntime(); }
    // The database hands out a plain pointer that the tests do not delete. A failed load is
    // recorded but does not stop the test, so null can still be returned.
    AssetManager* Load(const std::string& path) {
        auto* registry = rt->Assets().Load<AssetManager>(path);
        EXPECT_NE(registry, nullptr) << path;
        return registry;
    }
    std::unique_ptr<Engine::Runtime> rt;
};

TEST_F(AssetManagerTest, TheGamesKeysGiveTheirAssets) {
    AssetManager* registry = Load("Managers/AssetManager.asset.json");
    ASSERT_NO_THROW(registry->Initialize());

    Engine::Sprite* on = registry->GetSprite("VibOn");
    Engine::Sprite* off = registry->GetSprite("VibOff");
    Engine::Prefab* wallet = registry->GetPrefab("CurrencyUI");
    ASSERT_NE(on, nullptr);
    ASSERT_NE(off, nullptr);
    ASSERT_NE(wallet, nullptr);
    EXPECT_EQ(on->path(), "Sprites/VibOn.png");
    EXPECT_EQ(off->path(), "Sprites/VibOff.png");
    EXPECT_EQ(wallet->path(), "Prefabs/CurrencyUI.prefab.json");
}

TEST_F(AssetManagerTest, KeysAreExactCaseSensitiveTextAndEachKindHasItsOwnMap) {
    AssetManager* registry = Load("Managers/AssetManager.asset.json");
    registry->Initialize();
    // Near misses of VibOn: other letter case, a space after or before, a missing last letter and
    // the empty key. None may be trimmed, folded or matched by its beginning.
    for (const char* key : {"vibon", "VIBON", "Vibon", "VibOn ", " VibOn", "VibO", ""})
        EXPECT_EQ(registry->GetSprite(key), nullptr) << '"' << key << '"';
    EXPECT_EQ(registry->GetPrefab("currencyui"), nullptr);

    // A sprite key asked for as another kind, and the template key asked for as a sprite.
    EXPECT_EQ(registry->GetPrefab("VibOn"), nullptr);
    EXPECT_EQ(registry->GetMaterial("VibOn"), nullptr);
    EXPECT_EQ(registry->GetTexture2D("VibOn"), nullptr);
    EXPECT_EQ(registry->GetSprite("CurrencyUI"), nullptr);
}

TEST_F(AssetManagerTest, OneKeyMayServeEveryKindOnce) {
    AssetManager* registry = Load("GameUnit/SharedKeyAcrossLists.asset.json");
    ASSERT_NO_THROW(registry->Initialize());
    EXPECT_NE(registry->GetSprite("Shared"), nullptr);
    EXPECT_NE(registry->GetPrefab("Shared"), nullptr);
    EXPECT_NE(registry->GetMaterial("Shared"), nullptr);
    EXPECT_NE(registry->GetTexture2D("Shared"), nullptr);
}

TEST_F(AssetManagerTest, ADuplicateKeyFailsAtTheSecondPairAndStopsThere) {
    AssetManager* registry = Load("GameUnit/DuplicateSpriteKey.asset.json");
    // Written with try and catch instead of EXPECT_THROW because the message is examined too: it
    // has to name the offending key.
    try {
        registry->Initialize();
        FAIL() << "a duplicate key must fail the initialisation";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("Button"), std::string::npos) << e.what();
    }
    // The failed call does not roll back. What was entered before the duplicate can still be
    // looked up, so a caught exception leaves a partly filled registry.
    ASSERT_NE(registry->GetSprite("Button"), nullptr);
    EXPECT_EQ(registry->GetSprite("Button")->path(), "Sprites/VibOn.png") << "the first pair stays";
    EXPECT_EQ(registry->GetSprite("AfterTheDuplicate"), nullptr);
    EXPECT_EQ(registry->GetPrefab("Wallet"), nullptr) << "the later lists are not read either";

    // The maps live in the asset: a second initialisation finds its first key already there.
    AssetManager* game = Load("Managers/AssetManager.asset.json");
    game->Initialize();
    EXPECT_THROW(game->Initialize(), std::exception);
}

TEST_F(AssetManagerTest, EmptyListsInitialiseAndEveryLookupGivesNothing) {
    AssetManager* registry = Load("GameUnit/EmptyAssetManager.asset.json");
    ASSERT_NO_THROW(registry->Initialize());
    EXPECT_EQ(registry->GetSprite("VibOn"), nullptr);
    EXPECT_EQ(registry->GetPrefab("CurrencyUI"), nullptr);
    EXPECT_EQ(registry->GetMaterial(""), nullptr);
    EXPECT_EQ(registry->GetTexture2D("VibOff"), nullptr);

    // Never initialised at all: lookups still just give nothing.
    AssetManager fresh;
    // An object built directly, without the database, has empty maps and answers like an empty
    // asset.
    EXPECT_EQ(fresh.GetSprite("VibOn"), nullptr);
}

TEST_F(AssetManagerTest, TheManagerSceneStartUpLeavesTheRegistryReady) {
    // The real manager scene carries the HUD, whose panels tween: run the engine's own systems.
    rt.reset();
    Engine::RuntimeOptions o;
    o.defaultSystems = true;
    // The old runtime was released first because assigning over it would build the new one while
    // the old one still existed.
    rt = MakeTestRuntime(o);
    rt->Scenes().LoadNow("ManagerScene", Engine::LoadSceneMode::Single);
    ::AssetManager* registry = Orvo::Managers::MainManager::Instance()->AssetManager();
    ASSERT_NE(registry, nullptr);
    // Lookups give null until Initialize has run, so finding these keys proves that the scene's
    // start-up made the call.
    EXPECT_NE(registry->GetSprite("VibOn"), nullptr);
    EXPECT_NE(registry->GetSprite("VibOff"), nullptr);
    EXPECT_NE(registry->GetPrefab("CurrencyUI"), nullptr);
}

} // namespace
