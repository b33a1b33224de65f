#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Ref.h"
#include "engine/scene/GameObject.h"

namespace App {

// Watches a run the way a spectator with a notebook would: which level is on, how many casts it
// took, how much money came in and went out, what was bought, which big objects left the water,
// and how long it all took. It reads the screen, the scene and the stored progress, never the
// game's code, so a replayed recording gives it the same figures as the run it was made from.
//
// Everything in the report follows from the seed and the input except the wall-clock fields
// ("wallMilliseconds", "gameSecondsPerWallSecond"), which measure the machine.
class PlayReport {
public:
    struct Level {
        int number = 0;
        std::string scene;
        int layout = -1;
        int rounds = 0;
        int bigObjectsCaught = 0;
        int64_t moneyEarned = 0;
        int64_t moneySpent = 0;
        // Per upgrade track, as its button is titled on the HUD.
        std::vector<std::pair<std::string, int>> upgrades;
        // Money that came in during each round (anything earned before the first cast counts
        // toward the first).
        std::vector<int64_t> roundEarnings;
        double gameSeconds = 0;
        double wallMilliseconds = 0;
        bool won = false;

        int UpgradesBought() const;
    };

    explicit PlayReport(int levelsToWin);

    // Called at the end of every frame.
    void Observe();

    // The last level asked for is won and its win panel is up.
    bool Done() const { return done_; }
    int levelsWon() const { return levelsWon_; }
    int levelsToWin() const { return levelsToWin_; }
    const std::vector<Level>& levels() const { return levels_; }
    // Game seconds the level in play has lasted so far; 0 between levels.
    double CurrentLevelSeconds() const;

    nlohmann::ordered_json ToJson() const;
    // Empty on success, else what went wrong.
    std::string Write(const std::string& path) const;

private:
    // An upgrade button's two labels on the HUD.
    struct UpgradeButton {
        Engine::Ref<Engine::GameObject> title;
        Engine::Ref<Engine::GameObject> level;
    };

    void OpenLevel(Engine::Scene& scene);
    void CloseLevel();
    void StopClocks(Level& level) const;
    // Reads the stored progress and wallet again when the store has changed since the last read.
    void ReadStore();
    // Finds the HUD objects read every frame, again only once one is gone or the buttons changed.
    void FindHud();
    // The upgrade buttons' titles and levels as the HUD shows them, written over `out` in place.
    void ReadUpgradeLabels(std::vector<std::pair<std::string, int>>& out) const;
    void WatchMoney(Level& level);
    void WatchUpgrades(Level& level);
    void WatchRounds(Level& level);

    int levelsToWin_;
    int levelsWon_ = 0;
    bool done_ = false;
    std::vector<Level> levels_;
    bool inLevel_ = false;
    int sceneHandle_ = -1;
    double levelStart_ = 0;
    std::chrono::steady_clock::time_point wallStart_;
    std::chrono::steady_clock::time_point runStart_;
    double wonAt_ = -1;
    std::vector<Engine::Ref<Engine::GameObject>> bigObjects_;
    int64_t money_ = 0;
    bool promptWasUp_ = false;
    std::vector<std::pair<std::string, int>> shownLevels_;
    // This frame's labels; swapped with shownLevels_, so both keep their room from frame to frame.
    std::vector<std::pair<std::string, int>> labels_;

    // What the store held at its last change, read once per change rather than every frame.
    uint64_t storeRevision_ = ~uint64_t(0);
    int storedLevel_ = 0;
    int64_t storedMoney_ = 0;

    Engine::Ref<Engine::GameObject> prompt_;
    Engine::Ref<Engine::GameObject> upgradesPanel_;
    size_t upgradesPanelChildren_ = 0;
    std::vector<UpgradeButton> upgradeButtons_;
};

} // namespace App
