#pragma once
#include <string>
#include <vector>

namespace Engine {

// Where the game's assets are found. TIDEWICK_ASSETS, a ':'-separated list, comes first and is
// taken as it stands (mods, test content). Without it the first of these folders that holds assets
// (a "Scenes" folder) is used:
//   1. the source tree's assets, when the program runs from the build folder it was built in;
//   2. ../share/tidewick beside the program's own folder, as installed (bin/ or games/ and share/);
//   3. tidewick/ under $XDG_DATA_HOME (~/.local/share), then under each of $XDG_DATA_DIRS
//      (/usr/local/share:/usr/share);
//   4. the folder the build was told of (the source tree's assets; in the browser the preloaded ones).
// The build's own folder goes first so that a developer's build never plays an installed copy's
// older assets.
class AssetFolders {
public:
    // What the search looks at, gathered from the process by OfThisProcess(); tests fill it in.
    struct Places {
        bool listSet = false;      // TIDEWICK_ASSETS is set
        std::string list;          // its value
        std::string programFolder; // the folder the program runs from
        std::string buildFolder;   // the folder the build put the program in
        std::string builtAssets;   // the assets the build was told of
        std::string dataHome;      // XDG_DATA_HOME, empty when unset or relative
        std::string home;          // HOME
        std::string dataDirs;      // XDG_DATA_DIRS, empty when unset
    };

    // The asset folders to search, in order; empty with `error` naming every folder looked in when
    // none holds assets.
    static std::vector<std::string> Resolve(const Places& places, std::string& error);
    // The environment, the program's folder (SDL_GetBasePath) and the build's folders.
    static Places OfThisProcess();
};

} // namespace Engine
