/*
 * Decides which folders the game loads its assets from. OfThisProcess collects the environment,
 * program location and build-time paths into a Places, and Resolve works from that and the file
 * system alone. An explicit list wins and may name several folders; otherwise the first candidate
 * containing Scenes is the single result. Failure is an empty result with the error text filled
 * in.
 */
#include "engine/platform/AssetFolders.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace Engine {
namespace {

std::vector<std::string> SplitList(const std::string& list) {
    std::vector<std::string> parts;
    // Empty entries are dropped: "a::b:" gives a and b, and an empty string gives no parts.
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        if (end > start) parts.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool HoldsAssets(const fs::path& folder) {
    std::error_code ec;
    // With an error code, a missing or unreadable folder counts as no match instead of throwing.
    return fs::is_directory(folder / "Scenes", ec);
}

bool SameFolder(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    // Compares the folders themselves, not their spelling, so a trailing slash or a symbolic link
    // still matches.
    return fs::equivalent(a, b, ec);
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

std::vector<std::string> AssetFolders::Resolve(const Places& places, std::string& error) {
    if (places.listSet) {
        std::vector<std::string> listed = SplitList(places.list);
        // An entry the system refuses (too long a name, a folder that cannot be entered) or one
        // that is a file would fail far from here with a message naming no setting.
        for (const std::string& entry : listed) {
            const std::string shown = entry.size() > 80 ? entry.substr(0, 80) + "..." : entry;
            std::error_code ec;
            const fs::file_status status = fs::status(entry, ec);
            // A missing entry also sets the error code, but it is let through and stays in the
            // list.
            if (ec && status.type() != fs::file_type::not_found) {
                error = "TIDEWICK_ASSETS: the entry '" + shown + "' cannot be used: " + ec.message();
                return {};
            }
            if (fs::exists(status) && status.type() != fs::file_type::directory) {
                error = "TIDEWICK_ASSETS: the entry '" + shown + "' is not a folder";
                return {};
            }
        }
        // A list with no real entries, such as ":", falls through to the search.
        if (!listed.empty()) return listed;
    }
    std::vector<fs::path> candidates;
    // Built assets come first only when running from the build folder; for a program elsewhere
    // they are the last resort.
    if (SameFolder(places.programFolder, places.buildFolder)) candidates.emplace_back(places.builtAssets);
    // A program in /opt/game/bin/ looks in /opt/game/share/tidewick.
    if (!places.programFolder.empty())
        candidates.push_back(
            (fs::path(places.programFolder) / ".." / "share" / "tidewick").lexically_normal());
    // XDG asks that relative entries be ignored.
    if (!places.dataHome.empty() && places.dataHome[0] == '/')
        candidates.push_back(fs::path(places.dataHome) / "tidewick");
    else if (!places.home.empty())
        candidates.push_back(fs::path(places.home) / ".local" / "share" / "tidewick");
    std::vector<std::string> dataDirs = SplitList(places.dataDirs);
    // The defaults replace only a list without entries; one holding just relative paths adds no
    // candidates.
    if (dataDirs.empty()) dataDirs = {"/usr/local/share", "/usr/share"};
    for (const std::string& dir : dataDirs)
        if (dir[0] == '/') candidates.push_back(fs::path(dir) / "tidewick");
    if (!places.builtAssets.empty()) candidates.emplace_back(places.builtAssets);

    std::string looked;
    for (const fs::path& candidate : candidates) {
        if (HoldsAssets(candidate)) return {candidate.string()};
        looked += (looked.empty() ? "" : ", ") + candidate.string();
    }
    error = "no game assets found (a folder with Scenes/ in it); looked in " + looked +
            "; TIDEWICK_ASSETS can name the folder";
    return {};
}

AssetFolders::Places AssetFolders::OfThisProcess() {
    Places places;
    if (const char* list = std::getenv("TIDEWICK_ASSETS")) {
        places.listSet = true;
        places.list = list;
    }
    // SDL allocates this string and the caller must free it. On null the folder stays empty, which
    // rules out the candidates that depend on it.
    if (char* base = SDL_GetBasePath()) {
        places.programFolder = base;
        SDL_free(base);
    }
    places.buildFolder = TIDEWICK_PROGRAM_DIR;
    places.builtAssets = TIDEWICK_ASSET_DIR;
    places.dataHome = Env("XDG_DATA_HOME");
    places.home = Env("HOME");
    places.dataDirs = Env("XDG_DATA_DIRS");
    return places;
}

} // namespace Engine
