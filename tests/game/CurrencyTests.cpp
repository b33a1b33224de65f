/*
 * Checks how currency amounts are earned, spent, stored and reset, and how a touched pickup turns
 * into an icon that pays on landing. Boot starts a runtime with a manager scene, the tests then
 * send changes through EventRunner or the event bus, and they compare the registry's amounts with
 * what Preferences holds. A Wallet listens on the same bus after the registry, which exposes the
 * order in which listeners run. The runtime must stay alive while a test uses the registry, the
 * pool or scene objects.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/files/AssetDatabase.h"
#include "engine/physics/SphereCollider.h"
#include "engine/prefs/Preferences.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/core/EventManager.h"
#include "game/core/EventRunner.h"
#include "game/core/MainManager.h"
#include "game/economy/CurrencyElement.h"
#include "game/economy/CurrencyManager.h"
#include "game/pooling/PoolingManager.h"
#include "tests/engine/TestRuntime.h"

using Engine::GameObject;
using Engine::Preferences;
using Orvo::Managers::CurrencyManager;
using Orvo::Managers::MainManager;
using Orvo::Managers::Currencies::CurrencyElement;
using Orvo::Managers::Events::CurrencyArgs;
using Orvo::Managers::Events::EventArgs;
using Orvo::Managers::Events::EventListener;
using Orvo::Managers::Events::EventRunner;
namespace fs = std::filesystem;

namespace {

// The game's own manager scene, or (TwoCurrencies) the same scene whose registry holds the
// money and a level-scoped second currency, with a pool of two currency icons. `beforeStart` runs
// once the store is open and before the managers start.
enum class Managers { Game, TwoCurrencies };

// The order matters: the runtime opens the store, beforeStart may seed it, and the scene load then
// starts the managers. Seeding after LoadNow would come too late for tests that check how a stored
// amount is treated at start. The caller must hold the returned runtime for as long as it uses
// anything reached through it.
std::unique_ptr<Engine::Runtime> Boot(const std::string& prefsPath = ":memory:",
                                      Managers managers = Managers::TwoCurrencies,
                                      const std::function<void()>& beforeStart = {}) {
    Engine::RuntimeOptions o;
    // This root goes in ahead of the shared ones, and it is the sole difference between the two
    // kinds of managers.
    if (managers == Managers::TwoCurrencies)
        o.assetRoots.push_back(std::string(TIDEWICK_FIXTURE_DIR) + "/CurrencyHud");
    for (std::string root : {std::string(TIDEWICK_FIXTURE_DIR) + "/Managers2",
                             std::string(TIDEWICK_FIXTURE_DIR), std::string(TIDEWICK_ASSET_DIR)})
        o.assetRoots.push_back(root);
    o.prefsPath = prefsPath;
    o.defaultSystems = true;
    auto rt = MakeTestRuntime(o);
    if (beforeStart) beforeStart();
    rt->Scenes().LoadNow("ManagerScene", Engine::LoadSceneMode::Single);
    return rt;
}

// Looked up on each call instead of being kept, because a test may boot several runtimes one after
// another.
Orvo::Managers::Events::EventManager* Bus() { return MainManager::Instance()->EventManager(); }

// A HUD-like listener registered after the registry: it notes each change and the amount the
// registry already holds when it hears of it.
struct Wallet {
    // Must be set before the first event arrives, since both handlers read amounts through it.
    CurrencyManager* registry = nullptr;
    std::vector<int> seen;
    // Runs parallel to seen for currency changes; OnLevelLoaded adds no time, so the two differ in
    // length once it has run.
    std::vector<float> at;
    // Requires args that really are a CurrencyArgs with an id the registry holds, so register it
    // for currency events alone. The amount is read from the registry and not from the event,
    // which is what shows whether the registry has already applied the change.
    void OnChange(EventArgs* args) {
        auto* c = dynamic_cast<CurrencyArgs*>(args);
        seen.push_back(registry->currencies[c->currencyId].currencyAmount);
        at.push_back(Engine::Time::time());
    }
    // Reads currency 1 whatever the event carries, as that is the one reset on a level load.
    void OnLevelLoaded(EventArgs*) { seen.push_back(registry->currencies[1].currencyAmount); }
    // Call this after Boot, so the registry has registered first. The listener is bound to this
    // object's address, so the Wallet must stay in place while events are sent.
    void Listen(EventTypes type) { Bus()->Register(type, EventListener::Of<&Wallet::OnChange>(this), false); }
};

// The registry the main manager initialised while the manager scene loaded: the only one alive.
CurrencyManager* Registry() {
    auto* registry = MainManager::Instance()->CurrencyManager();
    return registry;
}

TEST(Currency, MoneyStartsAtZeroAndWhatWasEarnedIsThereAfterARelaunch) {
    // The process id keeps test processes running side by side from sharing a store.
    fs::path prefs = fs::temp_directory_path() / ("tidewick-currency-" + std::to_string(getpid()) + ".db");
    // A file left under the same name would break the check that money starts at zero. Removing a
    // file that does not exist is not an error.
    fs::remove(prefs);
    {
        // The inner block ends the first runtime before the second opens the same file, so the 120
        // seen later has to come from disk.
        auto rt = Boot(prefs.string(), Managers::Game);
        auto* registry = Registry();
        // The registry in use is the loaded asset object itself, not a copy of it.
        ASSERT_EQ(registry, rt->Assets().Load<CurrencyManager>("Managers/CurrencyManager.asset.json"));
        ASSERT_FALSE(registry->currencies.empty());
        EXPECT_FALSE(registry->currencies[0].resetOnLevelChange) << "the money must be kept between launches";
        EXPECT_NE(registry->currencies[0].currencyImage.Get(), nullptr);
        EXPECT_EQ(registry->currencies[0].currencyAmount, 0);
        EventRunner::EarnCurrency(0, 120, false);
        EXPECT_EQ(registry->currencies[0].currencyAmount, 120);
    }
    {
        auto rt = Boot(prefs.string(), Managers::Game);
        auto* registry = Registry();
        EXPECT_EQ(registry->currencies[0].currencyAmount, 120);
        EXPECT_EQ(Preferences::GetInt("Currency0"), 120);
    }
    fs::remove(prefs);
}

struct SpendCase {
    const char* name;
    int held;
    int currencyId;
    int amount;
    bool accepted;
    // What currency 0 holds afterwards, even when the spend names another currency.
    int left;
};

TEST(Currency, ASpendGoesThroughOnlyWhenTheCurrencyHoldsEnough) {
    const SpendCase cases[] = {
        {"exactly what is held", 50, 0, 50, true, 0},
        {"one more than held", 49, 0, 50, false, 49},
        {"less than held", 80, 0, 30, true, 50},
        {"an unknown currency", 50, 7, 10, false, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh runtime on an in-memory store for each case, so no amount carries over from the
        // one before.
        auto rt = Boot();
        auto* registry = Registry();
        Wallet hud;
        hud.registry = registry;
        // Listening for spends alone keeps the earning that sets up the case out of seen.
        hud.Listen(EventTypes::CurrencySpent);
        EventRunner::EarnCurrency(0, c.held, false);

        EXPECT_EQ(EventRunner::SpendCurrency(c.currencyId, c.amount, false), c.accepted);
        EXPECT_EQ(registry->currencies[0].currencyAmount, c.left);
        EXPECT_EQ(Preferences::GetInt("Currency0"), c.left);
        // Holding 80 and spending 30 gives one entry, 50; holding 49 and spending 50 is refused
        // and gives none.
        EXPECT_EQ(hud.seen, c.accepted ? std::vector<int>{c.left} : std::vector<int>{})
            << "a later listener sees the amount already changed, and nothing when refused";
    }
}

TEST(Currency, ALevelScopedCurrencyStartsFromItsAssetAndIsZeroedAtEveryLevelLoad) {
    // The stored 999 differs from the asset's 300, so the first check tells which of the two was
    // used.
    auto rt = Boot(":memory:", Managers::TwoCurrencies, [] { Preferences::SetInt("Currency1", 999); });
    auto* registry = Registry();
    // A reference to the registry's own entry, so the later check sees the reset without another
    // lookup.
    auto& gems = registry->currencies[1];
    EXPECT_EQ(gems.currencyAmount, 300) << "a level-scoped amount is not read from the store";

    EventRunner::EarnCurrency(1, 50, false);
    EventRunner::EarnCurrency(0, 5, false);
    EXPECT_EQ(Preferences::GetInt("Currency1"), 350) << "written through like any other";

    Wallet hud;
    hud.registry = registry;
    // Registered after the registry's own listener; in the opposite order seen would hold 350
    // instead of 0.
    Bus()->Register(EventTypes::LevelLoaded, EventListener::Of<&Wallet::OnLevelLoaded>(&hud), false);
    Orvo::Managers::Events::LevelLoadedArgs loaded(1, 4, false, true, false);
    Bus()->InvokeEvent(EventTypes::LevelLoaded, &loaded);

    EXPECT_EQ(gems.currencyAmount, 0);
    EXPECT_EQ(Preferences::GetInt("Currency1"), 0);
    EXPECT_EQ(hud.seen, std::vector<int>{0}) << "the reset runs before the HUD's own refresh";
    EXPECT_EQ(registry->currencies[0].currencyAmount, 5);
}

TEST(Currency, AmountsStopAtTheLimitsOfTheirRangeInsteadOfWrapping) {
    auto rt = Boot();
    auto* registry = Registry();
    EventRunner::EarnCurrency(0, INT_MAX, false);
    // INT_MAX + 15000 does not fit in an int, and signed overflow is undefined, so the sum has to
    // be capped before it is formed.
    EventRunner::EarnCurrency(0, 15000, false);
    EXPECT_EQ(registry->currencies[0].currencyAmount, INT_MAX);
    EXPECT_EQ(Preferences::GetInt("Currency0"), INT_MAX);
    EXPECT_TRUE(EventRunner::SpendCurrency(0, INT_MAX, false));
    EXPECT_EQ(registry->currencies[0].currencyAmount, 0);
}

TEST(Currency, AStoredAmountBelowZeroReadsAsNoMoney) {
    // Were the -40 kept, earning 5 would store -35; it counts as 0, so 5 is stored.
    auto rt = Boot(":memory:", Managers::Game, [] { Preferences::SetInt("Currency0", -40); });
    EXPECT_EQ(Registry()->currencies[0].currencyAmount, 0);
    EventRunner::EarnCurrency(0, 5, false);
    EXPECT_EQ(Preferences::GetInt("Currency0"), 5);
}

TEST(Currency, ChangesThatNameNoCurrencyOrCarryNoRecordChangeNothing) {
    auto rt = Boot();
    auto* registry = Registry();
    // With two currencies the valid ids are 0 and 1, so 5 and -1 fall outside on either side.
    EventRunner::EarnCurrency(5, 100, false);
    EventRunner::EarnCurrency(-1, 100, false);
    Bus()->InvokeEvent(EventTypes::CurrencySpent, nullptr);
    EXPECT_EQ(registry->currencies[0].currencyAmount, 0);
    EXPECT_EQ(registry->currencies[1].currencyAmount, 300);
    EXPECT_TRUE(Engine::Log::Contains("names currency 5"));
}

// The two-currency managers (the HUD builds a wallet widget per currency, the pool holds two
// currency icons) and the pickup fixture: a camera and a pickup worth 25 of currency 1.
class CurrencyPickupTest : public ::testing::Test {
protected:
    // A fatal assertion here keeps the test body from running, so the tests can use these pointers
    // unchecked.
    void SetUp() override {
        rt = Boot();
        // Loaded additively so that the manager scene and its registry stay in place.
        rt->Scenes().LoadNow("PickupFixture", Engine::LoadSceneMode::Additive);
        registry = Registry();
        pool = MainManager::Instance()->PoolingManager();
        ASSERT_NE(pool, nullptr);
        ASSERT_NE(registry->WalletWidget(1), nullptr)
            << "the HUD's game panel names each currency's wallet widget";
        wallet = registry->WalletWidget(1)->gameObject().GetComponent<Engine::RectTransform>();
        ASSERT_NE(wallet, nullptr);
        ASSERT_NE(registry->WalletWidget(0), registry->WalletWidget(1));
        pickup = Engine::Objects::Find("Pickup")->GetComponent<Orvo::Managers::Currencies::CurrencyElement>();
        hud.registry = registry;
        hud.Listen(EventTypes::CurrencyEarned);
    }

    // The pivot is a fraction of the size: a rect at (100, 40) sized (60, 20) with pivot (0.5,
    // 0.5) gives (130, 50).
    static glm::vec2 PivotOnScreen(const Engine::RectTransform& rect) {
        Engine::Rect r = rect.ScreenRect();
        return r.position + rect.pivot * r.size;
    }

    // Declared first and so destroyed last, after hud; the raw pointers below refer to objects
    // that live within this runtime.
    std::unique_ptr<Engine::Runtime> rt;
    CurrencyManager* registry = nullptr;
    Orvo::Managers::Pool::PoolingManager* pool = nullptr;
    Engine::RectTransform* wallet = nullptr;
    Orvo::Managers::Currencies::CurrencyElement* pickup = nullptr;
    Wallet hud;
};

TEST_F(CurrencyPickupTest, TwoTouchesInOneFrameSendOneIconThatPaysOnceWhenItReachesTheWallet) {
    rt->Frame();
    auto* toucherA = Engine::GameObject::Create("A")->AddComponent<Engine::SphereCollider>();
    auto* toucherB = Engine::GameObject::Create("B")->AddComponent<Engine::SphereCollider>();
    glm::vec2 pickupOnScreen =
        glm::vec2(Engine::Camera::main()->WorldToScreenPoint(pickup->transform().position()));
    float touchedAt = Engine::Time::time();

    // Counted before the touch, so the icon, once added, is the child at exactly this index.
    const int widgetChildren = wallet->transform().childCount();

    pickup->OnTriggerEnter(*toucherA);
    // No frame runs between the two touches, so the first must mark the pickup collected at once.
    pickup->OnTriggerEnter(*toucherB);

    EXPECT_TRUE(pickup->Collected());
    EXPECT_FALSE(pickup->gameObject().activeSelf());
    EXPECT_FALSE(pickup->GetComponent<Engine::MeshRenderer>()->enabled());
    // The pool starts with two icons: one left means one flight, while a second flight would leave
    // none.
    ASSERT_EQ(pool->Waiting(PoolID::Currency).size(), 1u) << "one flight";
    auto* icon = wallet->transform().childCount() == widgetChildren + 1
                     ? &wallet->transform().GetChild(widgetChildren)->gameObject()
                     : nullptr;
    ASSERT_NE(icon, nullptr) << "the icon flies under the wallet widget of its currency";
    auto* image = icon->GetComponent<Engine::Image>();
    EXPECT_EQ(image->sprite.Get(), registry->currencies[1].currencyImage.Get());
    glm::vec2 start = PivotOnScreen(*icon->GetComponent<Engine::RectTransform>());
    EXPECT_NEAR(start.x, pickupOnScreen.x, 0.5f);
    EXPECT_NEAR(start.y, pickupOnScreen.y, 0.5f);
    EXPECT_TRUE(hud.seen.empty()) << "nothing is paid at the touch";

    // The two runs bracket the landing: nothing is paid after 1.4 s, and the payment is there by
    // 1.6 s.
    rt->RunFor(1.4f);
    EXPECT_TRUE(hud.seen.empty());
    rt->RunFor(0.2f);

    ASSERT_EQ(hud.seen.size(), 1u) << "one payment";
    // Time advances frame by frame, so the payment may miss the exact flight time by a little.
    EXPECT_NEAR(hud.at[0] - touchedAt, Orvo::Managers::Currencies::CurrencyElement::kFlightTime, 1.f / 30);
    glm::vec2 landed = PivotOnScreen(*icon->GetComponent<Engine::RectTransform>());
    glm::vec2 walletCentre = PivotOnScreen(*wallet);
    EXPECT_NEAR(landed.x, walletCentre.x, 0.5f);
    EXPECT_NEAR(landed.y, walletCentre.y, 0.5f);
    EXPECT_FALSE(icon->activeSelf());
    EXPECT_EQ(pool->Waiting(PoolID::Currency).size(), 2u) << "the icon went back to its pool";

    pickup->Fly();
    // Two seconds outlast a whole flight, so a second payment would have shown up by now.
    rt->RunFor(2.f);
    EXPECT_EQ(hud.seen.size(), 1u) << "a collected pickup never flies again";
}

// What flies is the pooled copy itself, so it is the copy that goes back to the pool on arrival,
// even when the template keeps its image on a child.
TEST_F(CurrencyPickupTest, AnIconWhoseImageSitsOnAChildFliesWholeAndGoesBackToItsPool) {
    rt->Frame();
    GameObject* icon = pool->GetGameObjectById(PoolID::Currency);
    // Taking both icons empties the pool. Since other is never given back, the next icon handed
    // out must be the altered one.
    GameObject* other = pool->GetGameObjectById(PoolID::Currency);
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(other, nullptr);
    Engine::Objects::DestroyImmediate(icon->GetComponent<Engine::Image>());
    GameObject* face = GameObject::Create("Face");
    face->AddComponent<Engine::RectTransform>();
    face->AddComponent<Engine::Image>();
    face->transform().SetParent(&icon->transform(), false);
    // Deactivating a copy is what returns it to the pool's queue, as the next check confirms.
    icon->SetActive(false);
    ASSERT_EQ(pool->Waiting(PoolID::Currency), std::vector<GameObject*>{icon});

    pickup->Fly();
    EXPECT_EQ(icon->transform().parent(), &wallet->transform()) << "the whole copy flies to the wallet";
    EXPECT_EQ(face->transform().parent(), &icon->transform());
    EXPECT_EQ(face->GetComponent<Engine::Image>()->sprite.Get(), registry->currencies[1].currencyImage.Get());

    rt->RunFor(CurrencyElement::kFlightTime + 0.1f);
    ASSERT_EQ(hud.seen.size(), 1u);
    EXPECT_FALSE(icon->activeSelf());
    EXPECT_EQ(pool->Waiting(PoolID::Currency), std::vector<GameObject*>{icon}) << "back in its queue";
}

} // namespace
