#pragma once
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/Ref.h"
#include "engine/render/Material.h"
#include "engine/routines/Routine.h"
#include "engine/scene/Component.h"
#include "game/presentation/ColorBP.h"
#include "game/presentation/ColorPalette.h"

// Slowly cycles the background gradient through a palette shuffled at start: the two colours ease
// toward the current target set every frame, and the targets move on every 5 seconds and whenever
// the bottom colour has arrived. Both colours are written into the shared background material.
// It also hands out a block colour that blends from one set to the next in steps of `delta`.
class ColorController : public Engine::Component {
public:
    static constexpr float kStepSeconds = 5.f;

    // Shuffles the own copy of the palette and starts the cycle on its first set.
    void Reset();
    // Moves the background targets on by one set.
    void nextColor();
    // Advances the block blend by `delta` and returns the blended block colour; the background
    // targets follow the same blend.
    glm::vec4 BlockColor();

    const std::vector<ColorBP>& Colors() const { return colors; }
    glm::vec4 BgTopColor() const { return bgTopColor; }
    glm::vec4 BgBottomColor() const { return bgBottomColor; }
    glm::vec4 TopBGTo() const { return topBGTo; }
    glm::vec4 BottomBGTo() const { return bottomBGTo; }
    int BgIndexFrom() const { return bgIndexFrom; }
    int BgIndexTo() const { return bgIndexTo; }
    int BlockIndexFrom() const { return blockIndexFrom; }
    int BlockIndexTo() const { return blockIndexTo; }
    float BlendTime() const { return time; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void VisitFields(Engine::FieldVisitor& v) override;

private:
    // Every entry leaves its place, so the order always differs from the palette's.
    void Shuffle();
    int Next(int index) const;
    void AimBackgroundAtBlend();
    Engine::Routine changeBGColor();

    Engine::Ref<ColorPalette> colorPalette;
    std::vector<ColorBP> colors;
    float delta = 0.1f;
    float time = 0;
    int blockIndexFrom = 0;
    int blockIndexTo = 1;
    Engine::Ref<Engine::Material> backgroundMat;
    float bgTransitionSpeed = 1.f;
    glm::vec4 bgTopColor{1};
    glm::vec4 bgBottomColor{1};
    glm::vec4 topBGTo{1};
    glm::vec4 bottomBGTo{1};
    int bgIndexFrom = 0;
    int bgIndexTo = 1;
    Engine::RoutineHandle cycle;
};
