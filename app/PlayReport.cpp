/*
 * Gathers a run's figures by watching the preference store, the HUD and the level scene, and
 * comparing them with what was there a frame earlier. Observe opens a new entry when the scene's
 * handle changes, feeds it changes in money, upgrades and rounds until the level is won, and then
 * freezes its clocks. Opening a level sets the baselines first, because the watchers count only
 * differences from them. At the end the entries and their totals are written out as JSON.
 */
#include "app/PlayReport.h"

#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/ScreenReader.h"
#include "engine/core/Time.h"
#include "engine/prefs/Preferences.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace App {
namespace {
// The stored progress and wallet, as the game keeps them in the preference store.
constexpr const char* kLevelKey = "Level";
constexpr const char* kMoneyKey = "Currency0";
// The win panel comes up after its delay; a run that asked for its last level ends once it shows,
// or this long after the win when a panel never comes.
constexpr double kWinPanelWait = 5.0;

// Rounded to 1 / `per` (per = 1000 for milliseconds of a second), so the printed number is short.
double Rounded(double value, double per) { return std::round(value * per) / per; }

// Counts inactive children too, so the result is the place among all of them: off, off, on gives
// 2. When several are active the first one wins.
int ActiveChildIndex(const Engine::GameObject& parent) {
    int index = 0;
    for (Engine::Transform* child : parent.transform().children()) {
        if (child->gameObject().activeSelf()) return index;
        ++index;
    }
    return -1;
}

// The level scene's layouts sit under its "Level" object; the one in play is the active one.
int LayoutIndex(const Engine::Scene& scene) {
    for (Engine::GameObject* root : scene.GetRootGameObjects())
        if (root->name() == "Level") return ActiveChildIndex(*root);
    return -1;
}

// A round's earnings are kept per round; room for a long level's rounds is made when it opens.
constexpr size_t kRoundsRoom = 256;
} // namespace

int PlayReport::Level::UpgradesBought() const {
    int total = 0;
    for (auto& [name, count] : upgrades)
        total += count;
    return total;
}

PlayReport::PlayReport(int levelsToWin)
    : levelsToWin_(levelsToWin), runStart_(std::chrono::steady_clock::now()) {}

// A won level gives 0, so the wait for its win panel does not count as play. Testing inLevel_
// first also keeps back() off an empty list.
double PlayReport::CurrentLevelSeconds() const {
    return inLevel_ && !levels_.back().won ? Engine::Time::time() - levelStart_ : 0.0;
}

void PlayReport::Observe() {
    if (done_) return;
    Engine::Scene* scene = ScreenReader::LevelScene();
    // While there is no level scene, the level opened last stays the current one.
    if (scene && scene->handle() != sceneHandle_) {
        if (inLevel_) CloseLevel();
        OpenLevel(*scene);
    }
    if (!inLevel_) return;
    Level& level = levels_.back();
    if (!level.won) {
        // The store and the HUD are read before the watchers, which work on the copies these two
        // leave. Money comes before rounds, so a sum that arrives in the frame a cast begins still
        // goes to the round before it.
        ReadStore();
        FindHud();
        WatchMoney(level);
        WatchUpgrades(level);
        WatchRounds(level);
        // The level's number is the stored value at its opening plus one: opened with 4 stored, it
        // is level 5, and it is won once the store says 5.
        if (storedLevel_ >= level.number) {
            level.won = true;
            StopClocks(level);
            // Caught means destroyed or inactive in the frame the win is seen; the list was taken
            // when the level opened.
            int caught = 0;
            for (auto& object : bigObjects_)
                if (!object || !object->activeInHierarchy()) ++caught;
            level.bigObjectsCaught = caught;
            ++levelsWon_;
            wonAt_ = Engine::Time::time();
        }
    }
    // Reached again in the frames after the win, when the block above is skipped. Won at 100 s
    // with no panel showing, the run is done at 105 s.
    if (level.won && levelsWon_ >= levelsToWin_) {
        const bool panelUp = ScreenReader::Shown(ScreenReader::Hud("WinPanel"));
        if (panelUp || Engine::Time::time() - wonAt_ >= kWinPanelWait) done_ = true;
    }
}

void PlayReport::OpenLevel(Engine::Scene& scene) {
    inLevel_ = true;
    sceneHandle_ = scene.handle();
    Level level;
    level.number = Engine::Preferences::GetInt(kLevelKey, 0) + 1;
    level.scene = scene.name();
    level.layout = LayoutIndex(scene);
    level.roundEarnings.reserve(kRoundsRoom);
    // The first round's entry exists from the start, so WatchMoney can use back() even before the
    // first cast.
    level.roundEarnings.push_back(0);
    levels_.push_back(std::move(level));
    levelStart_ = Engine::Time::time();
    wallStart_ = std::chrono::steady_clock::now();
    bigObjects_.clear();
    for (Engine::GameObject* object : ScreenReader::BigObjects(scene))
        bigObjects_.emplace_back(object);
    // The wallet at the opening is the baseline; without it, money from earlier levels would count
    // as earned in this one.
    money_ = Engine::Preferences::GetInt(kMoneyKey, 0);
    // Dropping the old references makes FindHud look up this level's HUD, which has to happen
    // before the labels are read as the upgrade baseline.
    prompt_.Reset();
    upgradesPanel_.Reset();
    FindHud();
    ReadUpgradeLabels(shownLevels_);
    // The prompt must be seen up once before its going away counts as a round.
    promptWasUp_ = false;
}

// The store's values are fetched again only when its revision has moved, which keeps the call
// cheap in every frame.
void PlayReport::ReadStore() {
    const uint64_t revision = Engine::Preferences::revision();
    if (revision == storeRevision_) return;
    storeRevision_ = revision;
    storedLevel_ = Engine::Preferences::GetInt(kLevelKey, 0);
    storedMoney_ = Engine::Preferences::GetInt(kMoneyKey, 0);
}

void PlayReport::FindHud() {
    if (!prompt_) prompt_ = Engine::Ref<Engine::GameObject>(ScreenReader::Hud("GamePanel/StartPrompt"));
    Engine::GameObject* panel = upgradesPanel_.Get();
    if (!panel) {
        panel = ScreenReader::Hud("GamePanel/Upgrades");
        upgradesPanel_ = Engine::Ref<Engine::GameObject>(panel);
        upgradeButtons_.clear();
        upgradesPanelChildren_ = 0;
        if (!panel) return;
    }
    const auto& children = panel->transform().children();
    // The buttons are kept while the child count is the same and every title and level object
    // still exists. The count is stored apart from the list because children lacking either part
    // are not in it.
    bool current = children.size() == upgradesPanelChildren_;
    for (const UpgradeButton& button : upgradeButtons_)
        current = current && button.title && button.level;
    if (current) return;
    upgradeButtons_.clear();
    upgradesPanelChildren_ = children.size();
    for (Engine::Transform* button : children) {
        Engine::Transform* title = button->Find("Title");
        Engine::Transform* level = button->Find("Level");
        if (title && level) upgradeButtons_.push_back({&title->gameObject(), &level->gameObject()});
    }
}

// Writes over the old entries instead of clearing the list, so their strings can reuse their
// storage from frame to frame. The last resize cuts off the places of buttons that are gone.
void PlayReport::ReadUpgradeLabels(std::vector<std::pair<std::string, int>>& out) const {
    out.resize(upgradeButtons_.size());
    size_t n = 0;
    for (const UpgradeButton& button : upgradeButtons_) {
        if (!button.title || !button.level) continue;
        out[n].first.assign(ScreenReader::Text(button.title.Get()));
        out[n].second = ScreenReader::Number(button.level.Get());
        ++n;
    }
    out.resize(n);
}

void PlayReport::CloseLevel() {
    inLevel_ = false;
    // A level left before it was won (a restart) keeps what it saw; its time runs to here.
    Level& level = levels_.back();
    // A won level's clocks stopped at the win; stopping them again would add the time spent on the
    // win panel.
    if (!level.won) StopClocks(level);
}

// Changes only the Level passed in, so ToJson can use it on a copy. Seconds keep three decimals
// and milliseconds one: 12.34567 s becomes 12.346.
void PlayReport::StopClocks(Level& level) const {
    level.gameSeconds = Rounded(Engine::Time::time() - levelStart_, 1000);
    level.wallMilliseconds = Rounded(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart_).count(), 10);
}

void PlayReport::WatchMoney(Level& level) {
    const int64_t money = storedMoney_;
    // Only the net change between two looks is seen: 50 earned and 20 spent in the same frame
    // count as 30 earned.
    if (money > money_) {
        level.moneyEarned += money - money_;
        level.roundEarnings.back() += money - money_;
    } else if (money < money_) {
        level.moneySpent += money_ - money;
    }
    money_ = money;
}

void PlayReport::WatchUpgrades(Level& level) {
    ReadUpgradeLabels(labels_);
    for (auto& [title, shown] : labels_) {
        int before = 0;
        for (auto& [t, n] : shownLevels_)
            if (t == title) before = n;
        // A title not seen before counts from 0. A level that went down adds nothing, but becomes
        // the baseline through the swap below.
        if (shown <= before) continue;
        bool counted = false;
        for (auto& [t, n] : level.upgrades)
            if (t == title) {
                n += shown - before;
                counted = true;
            }
        if (!counted) level.upgrades.emplace_back(title, shown - before);
    }
    std::swap(shownLevels_, labels_);
}

void PlayReport::WatchRounds(Level& level) {
    // The start prompt goes away when a cast begins: one round each time.
    Engine::GameObject* prompt = prompt_.Get();
    const bool up = prompt && prompt->activeInHierarchy();
    if (promptWasUp_ && !up) {
        ++level.rounds;
        // Round 1 uses the entry made at the opening, and each later round adds its own. Money
        // that comes in between casts therefore belongs to the round just played.
        if (level.rounds > 1) level.roundEarnings.push_back(0);
    }
    promptWasUp_ = up;
}

nlohmann::ordered_json PlayReport::ToJson() const {
    using json = nlohmann::ordered_json;
    json levels = json::array();
    json totals = {
        {"levelsWon", levelsWon_}, {"rounds", 0},         {"bigObjectsCaught", 0}, {"moneyEarned", 0},
        {"moneySpent", 0},         {"upgradesBought", 0}, {"gameSeconds", 0.0},    {"wallMilliseconds", 0.0}};
    for (size_t i = 0; i < levels_.size(); ++i) {
        // Stopping the clocks on a copy leaves the stored level untouched.
        Level l = levels_[i];
        // The level still in play when the run ends counts its time up to now.
        if (inLevel_ && !l.won && i + 1 == levels_.size()) StopClocks(l);
        // An explicit object, so a level without upgrades prints {} and not null.
        json upgrades = json::object();
        for (auto& [name, count] : l.upgrades)
            upgrades[name] = count;
        levels.push_back({{"number", l.number},
                          {"scene", l.scene},
                          {"layout", l.layout},
                          {"won", l.won},
                          {"rounds", l.rounds},
                          {"bigObjectsCaught", l.bigObjectsCaught},
                          {"moneyEarned", l.moneyEarned},
                          {"moneySpent", l.moneySpent},
                          {"upgradesBought", l.UpgradesBought()},
                          {"upgrades", upgrades},
                          {"roundEarnings", l.roundEarnings},
                          {"gameSeconds", l.gameSeconds},
                          {"wallMilliseconds", l.wallMilliseconds}});
        totals["rounds"] = totals["rounds"].get<int>() + l.rounds;
        totals["bigObjectsCaught"] = totals["bigObjectsCaught"].get<int>() + l.bigObjectsCaught;
        totals["moneyEarned"] = totals["moneyEarned"].get<int64_t>() + l.moneyEarned;
        totals["moneySpent"] = totals["moneySpent"].get<int64_t>() + l.moneySpent;
        totals["upgradesBought"] = totals["upgradesBought"].get<int>() + l.UpgradesBought();
        // Rounding after each addition keeps binary leftovers out of the file: 0.1 + 0.2 would
        // otherwise print as 0.30000000000000004.
        totals["gameSeconds"] = Rounded(totals["gameSeconds"].get<double>() + l.gameSeconds, 1000);
        totals["wallMilliseconds"] =
            Rounded(totals["wallMilliseconds"].get<double>() + l.wallMilliseconds, 10);
    }
    const double wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart_).count();
    // 600 game seconds played in 20 real ones give 30. The real time runs from the report's
    // construction.
    totals["gameSecondsPerWallSecond"] =
        wallSeconds > 0 ? Rounded(Engine::Time::time() / wallSeconds, 10) : 0.0;
    return {{"levelsAsked", levelsToWin_}, {"finished", done_}, {"levels", levels}, {"totals", totals}};
}

std::string PlayReport::Write(const std::string& path) const {
    std::ofstream out(path, std::ios::trunc);
    if (!out) return "cannot write the report to '" + path + "'";
    out << ToJson().dump(2) << "\n";
    out.close();
    // Buffered text may reach the disk only at close(), so a full disk can show up as late as
    // this.
    if (!out) return "cannot write the report to '" + path + "'";
    return {};
}

} // namespace App
