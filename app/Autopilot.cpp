#include "app/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

#include <nlohmann/json.hpp>

#include "app/ScreenReader.h"
#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace App {
namespace {
// A person's pace: a moment to take in a panel before tapping it, a short press for a tap.
constexpr float kReaction = 0.5f;
constexpr float kAfterPurchase = 0.4f;
constexpr int64_t kTapFrames = 4;
// The rod throws, the magnet flies and lands; steering takes over a little after 3.8 s.
constexpr float kCastToSteer = 3.9f;
// A round never lasts this long; one that does is stuck, and the level is started again.
constexpr float kRoundGiveUp = 120.f;
// A drag moves the finger at most this far per frame, as a fast thumb would.
constexpr float kMaxFingerStep = 0.06f;
// The cast lands at most this far to either side of the lane.
constexpr float kCastSideLimit = 6.f;
// Big objects this close to the magnet are in its grip and come home with it at the reel.
constexpr float kHeld = 3.f;
// How far ahead of the magnet the steering point goes sideways while it tows a catch.
constexpr float kTowingStep = 0.15f;
// With a catch in tow, the next object is steered for only when it lies this close to the line.
constexpr float kTowingReach = 2.5f;
// A big object this close that the magnet has not got hold of is worth waiting for, this long.
constexpr float kFetchReach = 5.5f;
constexpr float kFetchTime = 3.f;
// The lane: steering never leaves it, whatever the magnet drags along.
constexpr float kLaneHalfWidth = 5.5f;
// The rod's end of the lane, where the reel lifts the magnet out of the water.
constexpr float kReelZone = 10.f;

glm::vec2 Pixel(glm::vec2 p) { return {std::round(p.x), std::round(p.y)}; }

std::string Title(const Engine::GameObject& button) {
    Engine::Transform* title = button.transform().Find("Title");
    return title ? ScreenReader::Label(&title->gameObject()) : std::string();
}
} // namespace

const std::vector<glm::vec3>& Autopilot::BigObjectsSeen() const {
    seen_.clear();
    Engine::Scene* scene = ScreenReader::LevelScene();
    if (!scene) return seen_;
    ScreenReader::BigObjects(*scene, bigObjects_);
    for (Engine::GameObject* object : bigObjects_) {
        glm::vec3 p = object->transform().position();
        if (ScreenReader::InView(p)) seen_.push_back(p);
    }
    return seen_;
}

void Autopilot::Press(glm::vec2 at) {
    finger_ = Pixel(at);
    fingerDown_ = true;
    frame_.Press(nextFrame_, finger_, kFinger);
    recording_.Press(nextFrame_, finger_, kFinger);
}

void Autopilot::Move(glm::vec2 to) {
    finger_ = Pixel(to);
    frame_.Move(nextFrame_, finger_, kFinger);
    recording_.Move(nextFrame_, finger_, kFinger);
}

void Autopilot::Release() {
    fingerDown_ = false;
    frame_.Release(nextFrame_, finger_, kFinger);
    recording_.Release(nextFrame_, finger_, kFinger);
}

void Autopilot::Tap(glm::vec2 at) {
    if (fingerDown_) Release();
    Press(at);
    releaseTapAt_ = nextFrame_ + kTapFrames;
}

void Autopilot::Step(int64_t nextFrame) {
    nextFrame_ = nextFrame;
    frame_.Clear();
    const float now = Engine::Time::time();
    if (!HandleTap() && !HandleWinPanel(now) && !HandlePrompt(now)) Steer(now);
    if (!frame_.empty()) Engine::InputSystem::Current()->SwapScript(frame_);
}

bool Autopilot::HandleTap() {
    if (releaseTapAt_ < 0) return false;
    if (nextFrame_ >= releaseTapAt_) {
        Release();
        releaseTapAt_ = -1;
    }
    return true;
}

bool Autopilot::HandleWinPanel(float now) {
    Engine::GameObject* panel = ScreenReader::Hud("WinPanel");
    if (!ScreenReader::Shown(panel)) {
        winSince_.reset();
        return false;
    }
    if (fingerDown_) Release();
    phase_ = Phase::Waiting;
    if (!winSince_) winSince_ = now;
    if (now - *winSince_ < kReaction) return true;
    if (auto point = ScreenReader::PressPoint(ScreenReader::Hud("WinPanel/NextButton"))) {
        Tap(*point);
        winSince_.reset();
        // A new level: its line starts short again.
        lastLandingZ_.reset();
    }
    return true;
}

bool Autopilot::HandlePrompt(float now) {
    if (!prompt_) prompt_ = Engine::Ref<Engine::GameObject>(ScreenReader::Hud("GamePanel/StartPrompt"));
    Engine::GameObject* prompt = prompt_.Get();
    // Up once nothing covers it: a player waits out the loading screen's transition before reading
    // the upgrade row and tapping.
    const bool up = prompt && prompt->activeInHierarchy() &&
                    ScreenReader::Shown(ScreenReader::Hud("GamePanel")) && ScreenReader::PressPoint(prompt);
    if (!up) {
        promptSince_.reset();
        return false;
    }
    // The round is over once the prompt is back.
    if (fingerDown_) Release();
    phase_ = Phase::Waiting;
    if (!promptSince_) promptSince_ = now;
    if (now - *promptSince_ < kReaction) return true;
    if (!boughtThisPause_) {
        boughtThisPause_ = true;
        if (Engine::GameObject* button = ChooseUpgrade()) {
            Tap(*ScreenReader::PressPoint(button));
            nextActionAt_ = now + kAfterPurchase;
            return true;
        }
    }
    if (now < nextActionAt_) return true;
    glm::vec2 aim = AimPoint();
    if (!ScreenReader::Presses(aim, prompt)) aim = ScreenReader::ScreenSize() * 0.5f;
    Tap(aim);
    phase_ = Phase::Casting;
    castAt_ = now;
    boughtThisPause_ = false;
    promptSince_.reset();
    return true;
}

Engine::GameObject* Autopilot::ChooseUpgrade() const {
    Engine::GameObject* panel = ScreenReader::Hud("GamePanel/Upgrades");
    if (!panel) return nullptr;
    // Objects past the reach of the last cast need a longer line; otherwise a stronger magnet
    // pulls harder and wider, and more coins come last.
    bool outOfReach = false;
    if (lastLandingZ_)
        for (const glm::vec3& p : BigObjectsSeen())
            outOfReach = outOfReach || p.z > *lastLandingZ_ - 1.f;
    const std::vector<std::string> order = outOfReach
                                               ? std::vector<std::string>{"LENGTH", "MAGNET", "INCOME"}
                                               : std::vector<std::string>{"MAGNET", "LENGTH", "INCOME"};
    for (const std::string& want : order)
        for (Engine::Transform* child : panel->transform().children()) {
            Engine::GameObject& button = child->gameObject();
            if (Title(button) == want && ScreenReader::Shown(&button) && ScreenReader::PressPoint(&button))
                return &button;
        }
    return nullptr;
}

glm::vec2 Autopilot::AimPoint() const {
    const glm::vec2 size = ScreenReader::ScreenSize();
    // Aim at the farthest big object the line reaches, or the nearest one when its reach is not
    // known yet: the magnet comes back toward the rod, passing the others on its way.
    const float reach = lastLandingZ_ ? *lastLandingZ_ - 0.5f : std::numeric_limits<float>::infinity();
    std::optional<glm::vec3> pick;
    for (const glm::vec3& p : BigObjectsSeen())
        if (p.z <= reach && (!pick || p.z > pick->z)) pick = p;
    if (!pick)
        for (const glm::vec3& p : BigObjectsSeen())
            if (!pick || p.z < pick->z) pick = p;
    const float x = pick ? std::clamp(pick->x, -kCastSideLimit, kCastSideLimit) : 0.f;
    // A point on the water in that line, well inside the screen and clear of the HUD's edges.
    auto inBand = [&](const std::optional<glm::vec3>& s) {
        return s && s->x > 0.05f * size.x && s->x < 0.95f * size.x && s->y > 0.3f * size.y &&
               s->y < 0.8f * size.y;
    };
    if (pick) {
        auto s = ScreenReader::InView({x, 0.f, pick->z});
        if (inBand(s)) return Pixel({s->x, s->y});
    }
    for (float z = 8.f; z <= 60.f; z += 2.f) {
        auto s = ScreenReader::InView({x, 0.f, z});
        if (inBand(s)) return Pixel({s->x, s->y});
    }
    return Pixel(size * 0.5f);
}

glm::vec2 Autopilot::DragStartPoint() const {
    const glm::vec2 size = ScreenReader::ScreenSize();
    // A finger that comes down on the HUD does not steer; start where nothing is.
    for (float fy : {0.45f, 0.55f, 0.35f, 0.65f})
        for (float fx : {0.5f, 0.35f, 0.65f}) {
            glm::vec2 p = Pixel({size.x * fx, size.y * fy});
            if (!ScreenReader::OverUi(p)) return p;
        }
    return Pixel(size * 0.5f);
}

bool Autopilot::BeginDrag(const glm::vec3& magnet) {
    auto screen = ScreenReader::ToScreen(magnet);
    if (!screen) return false;
    pressFinger_ = DragStartPoint();
    pressMagnet_ = {screen->x, screen->y};
    Press(pressFinger_);
    return true;
}

void Autopilot::Steer(float now) {
    if (!magnet_) magnet_ = Engine::Ref<Engine::GameObject>(ScreenReader::Magnet());
    Engine::GameObject* magnet = magnet_.Get();
    if (!magnet) return;
    const glm::vec3 m = magnet->transform().position();
    if (phase_ == Phase::Casting) {
        if (now - castAt_ < kCastToSteer) return;
        if (!BeginDrag(m)) return;
        phase_ = Phase::Steering;
        wentUnder_ = false;
        fetching_ = false;
        noFetchUntil_ = 0;
        lastLandingZ_ = m.z;
        return;
    }
    if (phase_ != Phase::Steering) return;
    if (m.y < -0.2f) wentUnder_ = true;
    // Reeled in: the magnet rises out of the water by the rod.
    if (wentUnder_ && m.y > 0.3f && m.z < kReelZone) {
        if (fingerDown_) Release();
        phase_ = Phase::Waiting;
        return;
    }
    // A magnet that never comes home (wedged somewhere): start the level again, as a player would.
    if (now - castAt_ > kRoundGiveUp) {
        if (auto restart = ScreenReader::PressPoint(ScreenReader::Hud("GamePanel/RestartButton"))) {
            Tap(*restart);
            phase_ = Phase::Waiting;
            lastLandingZ_.reset();
        }
        return;
    }
    // Head for the next big object the magnet will pass that it does not hold yet; with none
    // left, sweep the middle of the lane where the coins lie. A catch in tow is dragged along only
    // as fast as the field pulls it, so with one the magnet edges sideways instead of darting.
    std::optional<glm::vec3> target;
    std::optional<glm::vec3> straggler;
    bool holding = false;
    for (const glm::vec3& p : BigObjectsSeen()) {
        const float d = glm::distance(p, m);
        if (d < kHeld) {
            holding = true;
            continue;
        }
        // In the field's reach but beside or behind the magnet: it would be left behind.
        if (d < kFetchReach && p.z > m.z - 1.f) straggler = p;
        if (p.z > m.z + 0.5f) continue;
        if (!target || p.z > target->z) target = p;
    }
    // Let go and the magnet goes after what its field holds on its own; take hold again once
    // the object has come into its grip (or after a while, if it will not come).
    if (fetching_) {
        if (straggler && now - fetchSince_ < kFetchTime) return;
        fetching_ = false;
        noFetchUntil_ = now + kFetchTime;
        BeginDrag(m);
        return;
    }
    if (straggler && now >= noFetchUntil_) {
        if (fingerDown_) Release();
        fetching_ = true;
        fetchSince_ = now;
        return;
    }
    float wantX = target ? target->x : 0.f;
    if (holding) {
        // Only what lies almost in line is worth the risk of losing the catch in tow.
        const bool inLine = target && std::fabs(target->x - m.x) <= kTowingReach;
        wantX = inLine ? m.x + std::clamp(wantX - m.x, -kTowingStep, kTowingStep) : m.x;
    }
    wantX = std::clamp(wantX, -kLaneHalfWidth, kLaneHalfWidth);
    auto desired = ScreenReader::ToScreen({wantX, m.y, m.z});
    if (!desired) return;
    const glm::vec2 size = ScreenReader::ScreenSize();
    float x = pressFinger_.x + (desired->x - pressMagnet_.x);
    x = std::clamp(x, 0.02f * size.x, 0.98f * size.x);
    const float step = kMaxFingerStep * size.x;
    x = std::clamp(x, finger_.x - step, finger_.x + step);
    glm::vec2 next = Pixel({x, pressFinger_.y});
    if (next != finger_) Move(next);
}

std::string Autopilot::WriteRecording(const std::string& path) const {
    using nlohmann::json;
    json events = json::array();
    for (const Engine::ScriptedEvent& e : recording_.events()) {
        const char* kind = e.kind == Engine::ScriptedEventKind::Press     ? "press"
                           : e.kind == Engine::ScriptedEventKind::Release ? "release"
                                                                          : "move";
        events.push_back({{"frame", e.frame}, {"kind", kind}, {"x", e.position.x}, {"y", e.position.y}});
    }
    std::ofstream out(path, std::ios::trunc);
    if (!out) return "cannot write the recording to '" + path + "'";
    // One event a line: long recordings stay readable and diff well.
    out << "{\"events\": [\n";
    for (size_t i = 0; i < events.size(); ++i)
        out << "  " << events[i].dump() << (i + 1 < events.size() ? ",\n" : "\n");
    out << "]}\n";
    out.close();
    if (!out) return "cannot write the recording to '" + path + "'";
    return {};
}

} // namespace App
