/*
 * Checks PlayerPrefsManager, which keeps a cached value for each entry in its three lists and
 * mirrors it in Engine::Preferences. Initialize fills the cache from the store, or from the
 * entry's default when the key is absent, and writes that default back. After that, getters read
 * the cache, while setters change both cache and store. The static Instance refers to the first
 * registry initialised, so the fixture resets it around every test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/prefs/Preferences.h"
#include "game/economy/PlayerPrefsManager.h"
#include "tests/engine/TestRuntime.h"

using Engine::Preferences;
using namespace Orvo::Data;

namespace {

// PrefName is both the key in the store and the text an identifier such as PrefIntID::int1 is
// matched against, so it must equal the identifier's name exactly.
PrefIntData IntEntry(const std::string& name, int def) {
    PrefIntData e;
    e.PrefName = name;
    e.DefaultValue = def;
    return e;
}
PrefFloatData FloatEntry(const std::string& name, float def) {
    PrefFloatData e;
    e.PrefName = name;
    e.DefaultValue = def;
    return e;
}
PrefStringData StringEntry(const std::string& name, const std::string& def) {
    PrefStringData e;
    e.PrefName = name;
    e.DefaultValue = def;
    return e;
}

class PlayerPrefsManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        rt = MakeTestRuntime();
        // The registered registry is static; start every test unregistered.
        PlayerPrefsManager::Instance.Reset();
        registry = std::make_unique<PlayerPrefsManager>();
        registry->IntPrefs.push_back(IntEntry("int1", 5));
        // Quarters and halves are exact in binary, so the float tests can compare with plain
        // equality.
        registry->FloatPrefs.push_back(FloatEntry("float1", 0.25f));
        registry->StringPrefs.push_back(StringEntry("string1", "harbour"));
    }
    void TearDown() override { PlayerPrefsManager::Instance.Reset(); }
    // Members are destroyed in reverse order, so the registry goes before the runtime it was made
    // under.
    std::unique_ptr<Engine::Runtime> rt;
    std::unique_ptr<PlayerPrefsManager> registry;
};

TEST_F(PlayerPrefsManagerTest, AnEmptyStoreTakesTheDefaultsAndIsWrittenBack) {
    registry->Initialize();
    EXPECT_EQ(registry->GetInt(PrefIntID::int1), 5);
    EXPECT_EQ(registry->GetFloat(PrefFloatID::float1), 0.25f);
    EXPECT_EQ(registry->GetString(PrefStringID::string1), "harbour");
    // The getters above answer from the cache; these checks look in the store itself to show that
    // the defaults were written there.
    ASSERT_TRUE(Preferences::HasKey("int1"));
    ASSERT_TRUE(Preferences::HasKey("float1"));
    ASSERT_TRUE(Preferences::HasKey("string1"));
    EXPECT_EQ(Preferences::GetInt("int1"), 5);
    EXPECT_EQ(Preferences::GetFloat("float1"), 0.25f);
    EXPECT_EQ(Preferences::GetString("string1"), "harbour");
}

TEST_F(PlayerPrefsManagerTest, StoredValuesWinOverTheDefaults) {
    Preferences::SetInt("int1", 7);
    Preferences::SetFloat("float1", 3.5f);
    // Whether the key exists decides, not its content, so this must beat the default "harbour".
    Preferences::SetString("string1", "");
    registry->Initialize();
    EXPECT_EQ(registry->GetInt(PrefIntID::int1), 7);
    EXPECT_EQ(registry->GetFloat(PrefFloatID::float1), 3.5f);
    EXPECT_EQ(registry->GetString(PrefStringID::string1), "") << "a stored empty string is a value too";
}

TEST_F(PlayerPrefsManagerTest, SettersWriteThroughAndGettersReadOnlyTheCache) {
    registry->Initialize();
    registry->SetInt(PrefIntID::int1, 9);
    registry->SetFloat(PrefFloatID::float1, -1.5f);
    registry->SetString(PrefStringID::string1, "pier");
    // The store holds the new values straight after the setters, with no separate save step.
    EXPECT_EQ(Preferences::GetInt("int1"), 9);
    EXPECT_EQ(Preferences::GetFloat("float1"), -1.5f);
    EXPECT_EQ(Preferences::GetString("string1"), "pier");

    // Changed behind the registry's back: unseen until the next Initialize.
    Preferences::SetInt("int1", 11);
    Preferences::SetString("string1", "quay");
    EXPECT_EQ(registry->GetInt(PrefIntID::int1), 9);
    EXPECT_EQ(registry->GetString(PrefStringID::string1), "pier");
    registry->Initialize();
    EXPECT_EQ(registry->GetInt(PrefIntID::int1), 11);
    EXPECT_EQ(registry->GetString(PrefStringID::string1), "quay");
}

TEST_F(PlayerPrefsManagerTest, TheFirstRegistryStaysRegisteredWhileLaterOnesStillLoad) {
    registry->Initialize();
    EXPECT_EQ(PlayerPrefsManager::Instance.Get(), registry.get());

    PlayerPrefsManager second;
    second.IntPrefs.push_back(IntEntry("int1", 100));
    // 12 differs from the second registry's default of 100 and from the 5 cached in the first, so
    // reading 12 below proves the second one loaded from the store without being registered.
    Preferences::SetInt("int1", 12);
    second.Initialize();
    EXPECT_EQ(PlayerPrefsManager::Instance.Get(), registry.get());
    EXPECT_EQ(second.GetInt(PrefIntID::int1), 12);

    // Once the registered one is gone, the next Initialize registers its own asset.
    registry.reset();
    second.Initialize();
    EXPECT_EQ(PlayerPrefsManager::Instance.Get(), &second);
}

TEST_F(PlayerPrefsManagerTest, LookupsReachTheFirstEntryOfAName) {
    PlayerPrefsManager twice;
    twice.IntPrefs.push_back(IntEntry("int1", 5));
    twice.IntPrefs.push_back(IntEntry("int1", 6));
    twice.Initialize();
    // Both load from the one key, which the first has just written.
    EXPECT_EQ(twice.IntPrefs[0].GetIntValue(), 5);
    // The second entry finds the key already holding 5, so its own default of 6 is not used.
    EXPECT_EQ(twice.IntPrefs[1].GetIntValue(), 5);

    twice.SetInt(PrefIntID::int1, 9);
    EXPECT_EQ(twice.IntPrefs[0].GetIntValue(), 9);
    // SetInt stops at the first match: entry 0 and the store now hold 9, while entry 1 keeps the 5
    // it cached at Initialize.
    EXPECT_EQ(twice.IntPrefs[1].GetIntValue(), 5);
    EXPECT_EQ(twice.GetInt(PrefIntID::int1), 9);
}

TEST_F(PlayerPrefsManagerTest, AnIdentifierWithoutAnEntryIsReportedAndChangesNothing) {
    PlayerPrefsManager bare;
    bare.IntPrefs.push_back(IntEntry("Int1", 5));
    bare.Initialize();
    // With no matching entry the getter falls back to 0, not to the 5 held under "Int1".
    EXPECT_EQ(bare.GetInt(PrefIntID::int1), 0) << "names compare case-sensitively";
    bare.SetInt(PrefIntID::int1, 4);
    bare.SetString(PrefStringID::string1, "x");
    // A failed lookup must not create a key either; the string list is empty, so string1 has
    // nothing to match at all.
    EXPECT_FALSE(Preferences::HasKey("int1"));
    EXPECT_FALSE(Preferences::HasKey("string1"));
    EXPECT_EQ(bare.IntPrefs[0].GetIntValue(), 5);
    EXPECT_TRUE(Engine::Log::Contains("No preference entry named int1"));
}

} // namespace
