/*
 * Checks which folders AssetFolders::Resolve picks, and in what order, against real folder trees
 * built in a temporary directory. A test marks folders as holding assets with HoldAssets, starts
 * from the Places that Installed() describes, changes what it is about and compares the returned
 * list. A search that finds nothing is judged by its error text.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/platform/AssetFolders.h"

using Engine::AssetFolders;
namespace fs = std::filesystem;

namespace {

// An installed tree and a build tree side by side in a folder of their own:
//   usr/games/ (the installed program) and usr/share/tidewick/ (its assets),
//   build/ (the built program) and src/assets/ (the source tree's),
//   home/.local/share/tidewick/ (the user's data: preferences, no assets unless a case adds them),
//   data/tidewick/ (an entry of XDG_DATA_DIRS).
struct AssetFoldersTest : testing::Test {
    void SetUp() override {
        std::random_device random;
        // The random part gives every SetUp a new folder, also when one test calls it several
        // times in the same process.
        dir = fs::temp_directory_path() /
              ("tidewick-asset-folders-" + std::to_string(getpid()) + "-" + std::to_string(random()));
        // The user's data folder is made without assets, so its mere existence must not be enough
        // for it to be chosen.
        for (const char* folder : {"usr/games", "build", "home/.local/share/tidewick", "data"})
            fs::create_directories(dir / folder);
    }
    void TearDown() override {
        // With an error code remove_all does not throw, so a failed clean-up cannot fail a test.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string At(const std::string& path) const { return (dir / path).string(); }
    // A Scenes folder inside is what makes a folder count as holding assets. Parents are created
    // too, so src/assets need not exist beforehand.
    void HoldAssets(const std::string& path) const { fs::create_directories(dir / path / "Scenes"); }
    // The program folder differs from the build folder here, so the rule for built programs stays
    // out of play. The environment list and dataHome keep their defaults until a test sets them.
    AssetFolders::Places Installed() const {
        AssetFolders::Places places;
        places.programFolder = At("usr/games/");
        places.buildFolder = At("build");
        places.builtAssets = At("src/assets");
        places.home = At("home");
        places.dataDirs = At("data");
        return places;
    }

    fs::path dir;
};

} // namespace

TEST_F(AssetFoldersTest, EachPlaceIsTakenWhenTheOnesBeforeItHoldNoAssets) {
    struct Case {
        const char* what;
        std::vector<std::string> holding; // folders that hold assets
        std::string expected;
    };
    // Each row drops the folder that won the row before, so the next place in the order must win
    // although all the later ones still hold assets.
    const std::vector<Case> cases = {
        {"installed: beside the program",
         {"usr/share/tidewick", "home/.local/share/tidewick", "data/tidewick", "src/assets"},
         "usr/share/tidewick"},
        {"the user's data folder next",
         {"home/.local/share/tidewick", "data/tidewick", "src/assets"},
         "home/.local/share/tidewick"},
        {"then the system's data folders", {"data/tidewick", "src/assets"}, "data/tidewick"},
        {"the folder the build was told of last", {"src/assets"}, "src/assets"},
    };
    for (const Case& c : cases) {
        // Folders made for one row would still win in the next, so the tree is rebuilt each time.
        // The fixture's own TearDown removes the last one.
        TearDown();
        SetUp();
        for (const std::string& folder : c.holding)
            HoldAssets(folder);
        std::string error;
        EXPECT_EQ(AssetFolders::Resolve(Installed(), error), std::vector<std::string>{At(c.expected)})
            << c.what;
        EXPECT_EQ(error, "") << c.what;
    }
}

TEST_F(AssetFoldersTest, TheBuildFolderPlaysTheSourceTreeEvenWithAnInstalledCopyAround) {
    HoldAssets("src/assets");
    HoldAssets("usr/share/tidewick");
    HoldAssets("data/tidewick");
    AssetFolders::Places places = Installed();
    // The program folder ends in a slash and buildFolder does not; they must still be recognised
    // as the same place.
    places.programFolder = At("build/");
    std::string error;
    EXPECT_EQ(AssetFolders::Resolve(places, error), std::vector<std::string>{At("src/assets")});
}

TEST_F(AssetFoldersTest, TheEnvironmentListComesFirstAndAsItStands) {
    HoldAssets("usr/share/tidewick");
    AssetFolders::Places places = Installed();
    places.listSet = true;
    // Splitting at the colons gives two empty entries, which are dropped. The two named folders do
    // not exist and are returned all the same, without the installed copy being added.
    places.list = "/mods/a::/mods/b:";
    std::string error;
    EXPECT_EQ(AssetFolders::Resolve(places, error), (std::vector<std::string>{"/mods/a", "/mods/b"}));
    // Set but empty, it names nothing, and the search goes on as without it.
    places.list = "";
    EXPECT_EQ(AssetFolders::Resolve(places, error), std::vector<std::string>{At("usr/share/tidewick")});
}

TEST_F(AssetFoldersTest, XdgDataHomeReplacesTheHomeFolderUnlessItIsRelative) {
    HoldAssets("home/.local/share/tidewick");
    HoldAssets("xdg/tidewick");
    AssetFolders::Places places = Installed();
    places.dataHome = At("xdg");
    std::string error;
    EXPECT_EQ(AssetFolders::Resolve(places, error), std::vector<std::string>{At("xdg/tidewick")});
    // A relative value counts as unset, so the folder under home wins although xdg/tidewick still
    // holds assets.
    places.dataHome = "xdg";
    EXPECT_EQ(AssetFolders::Resolve(places, error),
              std::vector<std::string>{At("home/.local/share/tidewick")});
}

TEST_F(AssetFoldersTest, NoAssetsAnywhereNamesEveryFolderLookedIn) {
    std::string error;
    EXPECT_TRUE(AssetFolders::Resolve(Installed(), error).empty());
    for (const char* folder :
         {"usr/share/tidewick", "home/.local/share/tidewick", "data/tidewick", "src/assets"})
        EXPECT_NE(error.find(At(folder)), std::string::npos) << folder << " in: " << error;
    // The message must also name the variable with which the user can point to the assets.
    EXPECT_NE(error.find("TIDEWICK_ASSETS"), std::string::npos) << error;
}
