#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/prefs/PreferenceStore.h"
#include "tests/app/ProgramRun.h"

namespace {

// The real program over the game's assets with the damaged files of a fixture folder laid over
// them (searched first), as a player with a broken install or a modder would run it; no fixture
// runs the game's own assets.
ProgramRun RunOver(const std::string& fixture, const std::string& args = "") {
    // An empty fixture gives an empty prefix, so the program starts with no asset setting of ours.
    // Otherwise the prefix is a shell assignment in front of the command, such as
    // TIDEWICK_ASSETS=<fixtures>/BadData/BrokenPhysics:<assets>.
    return RunProgram("--headless --frames 60 --prefs :memory: --analytics /dev/null " + args,
                      fixture.empty() ? ""
                                      : "TIDEWICK_ASSETS=" TIDEWICK_FIXTURE_DIR "/BadData/" + fixture +
                                            ":" TIDEWICK_ASSET_DIR);
}

// Overwrites a file left by an earlier run. Folders inside `name` must already exist, because
// fopen creates only the file.
std::string WriteTemp(const std::string& name, const std::string& text) {
    std::string path = ::testing::TempDir() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
    return path;
}

// One row of a table: the label for the failure trace, the finished run, and the fragments its
// output has to contain.
struct BadRun {
    const char* name;
    ProgramRun run;
    std::vector<std::string> named;
};

// An uncaught exception aborts the process, which does not give exit code 1; the search for the
// standard library's "terminate called" text makes that case plain in the report.
void ExpectCleanFailure(const BadRun& c) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run.exitCode, 1) << c.run.output;
    EXPECT_EQ(c.run.output.find("terminate called"), std::string::npos) << c.run.output;
    // Fragments are looked up one by one as plain substrings, so their order in the message does
    // not matter.
    for (const std::string& word : c.named)
        EXPECT_NE(c.run.output.find(word), std::string::npos) << word << "\n" << c.run.output;
}

TEST(BadData, ADamagedFileEndsStartUpWithItsNameNotACrash) {
    // 1e400 is well-formed JSON, but a double ends near 1.8e308, so the number has to be refused
    // for its size and not for its syntax.
    const std::string hugeX =
        WriteTemp("tidewick-huge-x.json", R"({"events":[{"frame":1,"kind":"press","x":1e400,"y":1}]})");
    // The drag spans 1000000000 frames, far over the 1000000 events named in the expected message.
    const std::string longDrag = WriteTemp(
        "tidewick-long-drag.json",
        R"({"events":[{"frame":0,"kind":"drag","x":1,"y":1,"toFrame":1000000000,"toX":5,"toY":5}]})");
    // A directory with a script's name: on Linux opening one for reading can succeed and only the
    // read fails, so the program needs its own message for it.
    const std::string folder = ::testing::TempDir() + "/tidewick-input-folder.json";
    std::filesystem::create_directories(folder);
    const BadRun cases[] = {
        {"BrokenPhysicsSettings",
         RunOver("BrokenPhysics"),
         {"Settings/PhysicsSettings.asset.json", "broken JSON"}},
        {"NumberPastADouble",
         RunOver("HugeCurrency"),
         {"Managers/CurrencyManager.asset.json", "currencyAmount", "1e400 is too large"}},
        {"InputNumberPastADouble", RunOver("", "--input " + hugeX), {hugeX, "events[0].x", "too large"}},
        {"InputIsAFolder", RunOver("", "--input " + folder), {folder, "is a folder"}},
        {"InputDragOfAYearOfFrames",
         RunOver("", "--input " + longDrag),
         {longDrag, "events[0]", "toFrame", "more than 1000000 events"}},
    };
    for (const BadRun& c : cases)
        ExpectCleanFailure(c);
}

TEST(BadData, LevelDataThatCannotBePlayedEndsStartUpWithTheFieldNamed) {
    // Indices in the messages count from zero, so scenes[6] is the seventh entry of the catalogue.
    const BadRun cases[] = {
        {"LoaderWithoutCatalogue",
         RunOver("LoaderWithoutCatalogue"),
         {"Scenes/LevelLoaderScene.scene", "levelManager"}},
        {"CatalogueNamesAMissingLevel",
         RunOver("MissingLevel"),
         {"Managers/LevelManager.asset.json", "scenes[6].scenePath", "Scenes/Levels/Level77.scene"}},
    };
    for (const BadRun& c : cases)
        ExpectCleanFailure(c);
}

TEST(BadData, ManagerDataThatCannotBeUsedEndsStartUpWithTheFileAndField) {
    // The template row splits its fragment around the index, so it holds for whichever pool is
    // reported. The bound row uses 2147483647, the largest 32-bit int: it still parses as an int,
    // and only the 0 to 10000 range check can turn it away.
    const BadRun cases[] = {
        {"AKeyGivenTwice",
         RunOver("DuplicateAssetKey"),
         {"Managers/AssetManager.asset.json", "spriteData[2].key", "'VibOn'"}},
        {"APoolWithoutItsTemplate",
         RunOver("PoolWithoutTemplate"),
         {"Managers/Pooling.asset.json", "poolObjects[", "].objectPrefab", "'Coin'"}},
        {"APoolPastItsBound",
         RunOver("PoolPastItsBound"),
         {"Managers/Pooling.asset.json", "poolObjects[2].objectCount", "2147483647", "0 to 10000"}},
        {"MainManagerWithoutItsSettings",
         RunOver("ManagerWithoutSettings"),
         {"Scenes/ManagerScene.scene.json", "MainManager", "field 'editorGameSettings'"}},
    };
    for (const BadRun& c : cases)
        ExpectCleanFailure(c);
}

// A folder of this process with one file of the given JSON, to lay over the game's assets.
std::filesystem::path Overlay(const std::string& name, const std::string& file, const nlohmann::json& data) {
    const std::filesystem::path dir =
        ::testing::TempDir() + "/tidewick-overlay-" + name + "-" + std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories((dir / file).parent_path());
    std::ofstream(dir / file) << data.dump();
    return dir;
}

// Bounds on totals, not only on each field: pools each within their own bound that together ask
// for too many copies, an object of many components, a scene of many objects each within that.
TEST(BadData, TotalsPastTheirBoundsEndStartUpNamingTheFile) {
    nlohmann::json pools = {{"type", "ScriptablePooling"}, {"poolObjects", nlohmann::json::array()}};
    for (const char* name : {"Currency", "WaterSplash", "Coin"})
        pools["poolObjects"].push_back({{"objectPrefab", "Prefabs/Gameplay/Coin.prefab.json"},
                                        {"poolName", name},
                                        {"objectCount", 10000},
                                        {"goBackOnDisable", true}});
    const auto scene = [](int objects, int components) {
        nlohmann::json data = {
            {"objects", {{{"name", "SceneUnloader"}, {"components", {{{"type", "SceneUnloader"}}}}}}}};
        for (int o = 0; o < objects; ++o) {
            nlohmann::json heavy = {{"name", "Heavy" + std::to_string(o)},
                                    {"components", nlohmann::json::array()}};
            for (int c = 0; c < components; ++c)
                heavy["components"].push_back({{"type", "BoxCollider"}});
            data["objects"].push_back(heavy);
        }
        return data;
    };
    const std::filesystem::path folders[] = {Overlay("pools", "Managers/Pooling.asset.json", pools),
                                             Overlay("object", "Scenes/EmptyScene.scene.json", scene(1, 65)),
                                             Overlay("scene", "Scenes/EmptyScene.scene.json", scene(65, 64))};
    const auto run = [](const std::filesystem::path& dir) {
        return RunProgram("--headless --frames 60 --prefs :memory: --analytics /dev/null",
                          "timeout 120 env TIDEWICK_ASSETS=" + dir.string() + ":" TIDEWICK_ASSET_DIR);
    };
    const BadRun cases[] = {
        {"ManyPoolsOfManyCopies",
         run(folders[0]),
         {"Managers/Pooling.asset.json", "poolObjects[2].objectCount", "30000", "at most 20000"}},
        {"AnObjectOfManyComponents",
         run(folders[1]),
         {"Scenes/EmptyScene.scene.json", "Heavy0", "65 components", "at most 64"}},
        {"ASceneOfManyComponents",
         run(folders[2]),
         {"Scenes/EmptyScene.scene.json", "Heavy63", "4097", "at most 4096"}},
    };
    for (const BadRun& c : cases)
        ExpectCleanFailure(c);
    for (const auto& dir : folders)
        std::filesystem::remove_all(dir);
}

// Pools within every bound that still need more memory than the run may have: making the copies
// fails, and the teardown that follows must not abort on memory of its own (the run once ended in
// `terminate` from the runtime's destructor), so the run ends with the file named and exit 1.
TEST(BadData, RunningOutOfMemoryAtStartUpEndsWithTheMessageAndExitOne) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit lets the program have";
#endif
    nlohmann::json pools = {{"type", "ScriptablePooling"}, {"poolObjects", nlohmann::json::array()}};
    for (const char* name : {"Currency", "WaterSplash", "Coin"})
        pools["poolObjects"].push_back({{"objectPrefab", "Prefabs/Gameplay/Coin.prefab.json"},
                                        {"poolName", name},
                                        {"objectCount", 6000},
                                        {"goBackOnDisable", true}});
    const std::filesystem::path dir = Overlay("memory", "Managers/Pooling.asset.json", pools);
    const ProgramRun run =
        RunProgram("--headless --frames 30 --prefs :memory: --analytics /dev/null",
                   "ulimit -v 100000; TIDEWICK_ASSETS=" + dir.string() + ":" TIDEWICK_ASSET_DIR);
    ExpectCleanFailure({"OutOfMemory", run, {"Prefabs/Gameplay/Coin.prefab.json", "bad_alloc"}});
    std::filesystem::remove_all(dir);
}

// A layout asking for no big object would be won before its first round, level after level; and a
// search-list entry the system refuses would fail later with a message naming no setting.
TEST(BadData, ALayoutOfNoBigObjectsAndARefusedAssetEntryEndStartUpNamingThem) {
    std::ifstream shipped(TIDEWICK_ASSET_DIR "/Scenes/Levels/Level1.scene.json");
    const nlohmann::json level = nlohmann::json::parse(shipped);
    std::vector<BadRun> cases;
    std::vector<std::filesystem::path> folders;
    for (int count : {0, -1}) {
        nlohmann::json edited = level;
        for (nlohmann::json& object : edited["objects"])
            if (object.value("name", "") == "Level")
                for (nlohmann::json& layout : object["children"])
                    for (nlohmann::json& component : layout["components"])
                        if (component.value("type", "") == "LevelInfo") component["BigObjectCount"] = count;
        folders.push_back(
            Overlay("big-objects" + std::to_string(count), "Scenes/Levels/Level1.scene.json", edited));
        cases.push_back(
            {"NoBigObjects",
             RunProgram("--headless --frames 60 --prefs :memory: --analytics /dev/null",
                        "TIDEWICK_ASSETS=" + folders.back().string() + ":" TIDEWICK_ASSET_DIR),
             {"Scenes/Levels/Level1.scene", "Layout", "BigObjectCount", "not " + std::to_string(count)}});
    }
    cases.push_back({"LongAssetEntry",
                     RunProgram("--headless --frames 60 --prefs :memory: --analytics /dev/null",
                                "TIDEWICK_ASSETS=" + std::string(5000, 'x') + ":" TIDEWICK_ASSET_DIR),
                     {"TIDEWICK_ASSETS", "cannot be used", "too long"}});
    for (const BadRun& c : cases)
        ExpectCleanFailure(c);
    for (const auto& dir : folders)
        std::filesystem::remove_all(dir);
}

// A level scene damaged after start-up (cut short, as a broken install or a full disk leaves it) is
// reported once and the next level of the play order is played in its place: the run used to sit
// on an empty screen for ever, the autopilot's clock stopped between levels.
TEST(BadData, ALevelThatFailsToLoadDuringPlayIsPassedOverForTheNext) {
    const std::filesystem::path dir =
        ::testing::TempDir() + "/tidewick-broken-level-" + std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "Scenes/Levels");
    std::ofstream(dir / "Scenes/Levels/Level2.scene.json") << "{\"objects\": [";
    const ProgramRun run = RunProgram(
        "--headless --autoplay --levels 2 --frames 200000 --log --prefs :memory: --analytics /dev/null",
        "timeout 120 env TIDEWICK_ASSETS=" + dir.string() + ":" TIDEWICK_ASSET_DIR);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string moved =
        "Level scene Scenes/Levels/Level2.scene did not load; moving on to Scenes/Levels/Level3.scene";
    const size_t at = run.output.find(moved);
    EXPECT_NE(at, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(moved, at + 1), std::string::npos) << "reported once\n" << run.output;
    EXPECT_NE(run.output.find("Level loaded: Scenes/Levels/Level3.scene"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Autoplay: 2 levels won"), std::string::npos) << run.output;
    std::filesystem::remove_all(dir);
}

// A catalogue entry naming the empty start-up scene, whose clean-up unloads everything, used to load
// as a level and leave an empty screen for ever; it is refused at start-up, naming the entry.
TEST(BadData, ACatalogueSceneThatIsNoLevelEndsStartUpNamingTheEntry) {
    std::ifstream shipped(TIDEWICK_ASSET_DIR "/Managers/LevelManager.asset.json");
    nlohmann::json catalogue = nlohmann::json::parse(shipped);
    catalogue["scenes"][1]["scenePath"] = "Scenes/EmptyScene.scene";
    const std::filesystem::path dir = Overlay("no-level", "Managers/LevelManager.asset.json", catalogue);
    const ProgramRun run = RunProgram("--headless --frames 60 --prefs :memory: --analytics /dev/null",
                                      "TIDEWICK_ASSETS=" + dir.string() + ":" TIDEWICK_ASSET_DIR);
    ExpectCleanFailure({"EmptySceneAsALevel",
                        run,
                        {"Managers/LevelManager.asset.json", "scenes[1].scenePath", "Scenes/EmptyScene.scene",
                         "is no level", "SceneUnloader"}});
    std::filesystem::remove_all(dir);
}

// A FIFO laid over a shipped model or sound would hold start-up in open() for ever; it is refused
// as the JSON readers refuse one, naming the file.
TEST(BadData, AFifoInPlaceOfAModelOrASoundEndsStartUpNamingIt) {
    for (const std::string file : {"Models/Coin.glb", "Audio/coin.wav"}) {
        const std::filesystem::path dir =
            ::testing::TempDir() + "/tidewick-fifo-over-" + std::to_string(::getpid());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories((dir / file).parent_path());
        ASSERT_EQ(::mkfifo((dir / file).c_str(), 0600), 0);
        const ProgramRun run =
            RunProgram("--headless --frames 60 --prefs :memory: --analytics /dev/null",
                       "timeout 60 env TIDEWICK_ASSETS=" + dir.string() + ":" TIDEWICK_ASSET_DIR);
        ExpectCleanFailure({file.c_str(), run, {file, "is not a regular file"}});
        std::filesystem::remove_all(dir);
    }
}

TEST(BadData, StoreWarningsReachThePlayerWithoutTheLog) {
    // Per process: two runs of the suite at once must not damage each other's files.
    const std::string folder = "tidewick-store-warnings-" + std::to_string(::getpid());
    const std::filesystem::path dir = ::testing::TempDir() + "/" + folder;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // A path that runs through a regular file cannot be opened or created, whatever rights the
    // user running the tests has.
    const std::string notAFolder = WriteTemp(folder + "/not-a-folder", "a file where a folder should be");
    // Here the file can be reached but its content is no store, which is a different failure from
    // the path above.
    const std::string damaged = WriteTemp(folder + "/prefs.db", std::string(5000, 'x'));
    for (const std::string& prefs : {notAFolder + "/prefs.db", damaged}) {
        // No --log is passed, so the warning has to come out without it, and exit code 0 shows
        // that the game carried on.
        ProgramRun r = RunProgram("--headless --frames 10 --analytics /dev/null --prefs " + prefs);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("warning: PreferenceStore: "), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(prefs), std::string::npos) << r.output;
    }
    std::filesystem::remove_all(dir);
}

TEST(BadData, AStoredLevelPastTheLastOneIsReadAsNoProgress) {
    const std::string prefs = ::testing::TempDir() + "/tidewick-level-past-int.db";
    std::filesystem::remove(prefs);
    // INT_MAX is a legal int, so it goes into the store like any other level; one step past it
    // would overflow.
    Engine::PreferenceStore::Open(prefs)->SetInt("Level", INT_MAX);
    ProgramRun r = RunProgram("--headless --log --frames 120 --analytics /dev/null --prefs " + prefs);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // The key is searched for with its quotes, so the word Level in the "Level loaded" line cannot
    // satisfy this check.
    EXPECT_NE(r.output.find("\"Level\""), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Level loaded: Scenes/Levels/Level1.scene (level 1)"), std::string::npos)
        << r.output;
    std::filesystem::remove(prefs);
}

} // namespace
