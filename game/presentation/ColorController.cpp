/*
 * Eases the background colours toward targets taken from a shuffled copy of the palette. Three
 * drivers move the background index pair on: the timed routine, Update on arrival, and BlockColor
 * when its blend passes 1. Each then recomputes the targets through AimBackgroundAtBlend, which
 * mixes the pair by `time`, the blend that BlockColor steps. Awake has to fill `colors` before
 * OnEnable, which starts no routine on an empty list.
 */
#include "game/presentation/ColorController.h"

#include <algorithm>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/files/FieldVisitor.h"

namespace {

glm::vec4 Lerp(const glm::vec4& a, const glm::vec4& b, float t) {
    return a + (b - a) * std::clamp(t, 0.f, 1.f);
}

// Closer than this in every channel together counts as arrived.
constexpr float kArrived = 9.99999944e-11f;

// The sum is a squared distance, so the limit stands for a distance of about 0.00001.
bool Arrived(const glm::vec4& a, const glm::vec4& b) {
    const glm::vec4 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w < kArrived;
}

} // namespace

void ColorController::VisitFields(Engine::FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("colorPalette", colorPalette);
    v.Field("delta", delta);
    v.Field("backgroundMat", backgroundMat);
    v.Field("bgTransitionSpeed", bgTransitionSpeed);
}

void ColorController::Awake() {
    // A copy, so shuffling never reorders the shared palette that other levels use.
    if (colorPalette) colors = colorPalette->colors;
    if (colors.size() < ColorPalette::kMinimumSets) {
        Engine::Log::Error(ToString() +
                           ": the colour controller needs a palette of at least two colour sets");
        // OnEnable, nextColor and BlockColor all test for an empty list; a single set left here
        // would put index 1 out of range.
        colors.clear();
        SetEnabled(false);
        return;
    }
    Reset();
}

void ColorController::OnEnable() {
    if (colors.empty()) return;
    cycle = StartRoutine(changeBGColor());
}

void ColorController::OnDisable() { StopRoutine(std::exchange(cycle, {})); }

int ColorController::Next(int index) const {
    return index + 1 == static_cast<int>(colors.size()) ? 0 : index + 1;
}

void ColorController::Shuffle() {
    for (int i = static_cast<int>(colors.size()) - 1; i >= 1; --i) {
        const int j = Engine::Random::Range(0, i);
        std::swap(colors[static_cast<size_t>(i)], colors[static_cast<size_t>(j)]);
    }
}

void ColorController::Reset() {
    if (colors.size() < ColorPalette::kMinimumSets) return;
    Shuffle();
    // One step below zero, so the first BlockColor lands on blend 0 and returns the first set's
    // plain block colour.
    time = -delta;
    // Runs before the indices are set back, so only the targets it computes last.
    nextColor();
    blockIndexFrom = 0;
    blockIndexTo = 1;
    bgIndexFrom = 0;
    bgIndexTo = 1;
    bgTopColor = colors[0].TopColor;
    bgBottomColor = colors[0].BottomColor;
}

void ColorController::AimBackgroundAtBlend() {
    const ColorBP& from = colors[static_cast<size_t>(bgIndexFrom)];
    const ColorBP& to = colors[static_cast<size_t>(bgIndexTo)];
    topBGTo = Lerp(from.TopColor, to.TopColor, time);
    bottomBGTo = Lerp(from.BottomColor, to.BottomColor, time);
}

void ColorController::nextColor() {
    if (colors.empty()) return;
    bgIndexFrom = Next(bgIndexFrom);
    bgIndexTo = Next(bgIndexFrom);
    AimBackgroundAtBlend();
}

glm::vec4 ColorController::BlockColor() {
    if (colors.empty()) return glm::vec4(1);
    time += delta;
    // With `delta` 0.25 the calls after Reset blend at 0, 0.25, 0.5, 0.75 and 1; the sixth reaches
    // 1.25, restarts at 0 on the next pair and returns the same colour as the fifth.
    if (time > 1) {
        time = 0;
        blockIndexFrom = Next(blockIndexFrom);
        blockIndexTo = Next(blockIndexFrom);
        bgIndexFrom = Next(bgIndexFrom);
        bgIndexTo = Next(bgIndexFrom);
    }
    AimBackgroundAtBlend();
    return Lerp(colors[static_cast<size_t>(blockIndexFrom)].blockColor,
                colors[static_cast<size_t>(blockIndexTo)].blockColor, time);
}

Engine::Routine ColorController::changeBGColor() {
    for (;;) {
        co_await Engine::WaitForSeconds{kStepSeconds};
        nextColor();
    }
}

void ColorController::Update() {
    // The share of the remaining gap closed this frame: 0.02 s at speed 1 covers 2% of it.
    const float k = std::clamp(Engine::Time::deltaTime() * bgTransitionSpeed, 0.f, 1.f);
    bgTopColor = Lerp(bgTopColor, topBGTo, k);
    bgBottomColor = Lerp(bgBottomColor, bottomBGTo, k);
    if (Arrived(bgBottomColor, bottomBGTo)) nextColor();
    if (Engine::Material* m = backgroundMat.Get()) {
        m->SetColor("_TopColor", bgTopColor);
        m->SetColor("_BottomColor", bgBottomColor);
    }
}
