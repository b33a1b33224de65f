/*
 * Feeds scripted pointer input to a booted game and checks the hold and drag events, the drag
 * scale and the moments when input stops. A test writes presses, moves and releases against coming
 * frame numbers, hands the script to the input system and steps the game. The input manager turns
 * the pointer into events on the bus, where a probe collects them. The probe has to be attached
 * before those frames run, or it misses them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Screen.h"
#include "game/core/EventRunner.h"
#include "game/core/InputManager.h"
#include "tests/game/MenuHarness.h"

using namespace Orvo::Managers;
using Events::EventListener;

namespace {

// The handlers copy the positions out at once, so the checks do not depend on how long the event
// arguments live.
struct PointerProbe {
    std::vector<glm::vec3> holdStarts, holdFinishes, drags;
    int64_t lastDragFrame = -1;
    void OnStart(Events::EventArgs* a) {
        holdStarts.push_back(static_cast<Events::Vector3Args*>(a)->ToVector());
    }
    void OnFinish(Events::EventArgs* a) {
        holdFinishes.push_back(static_cast<Events::Vector3Args*>(a)->ToVector());
    }
    void OnDrag(Events::EventArgs* a) {
        drags.push_back(static_cast<Events::Vector3Args*>(a)->ToVector());
        lastDragFrame = Engine::Time::frameCount();
    }
    // The listeners are bound to this object's address, so a probe must not be moved or copied
    // elsewhere once attached.
    void Attach(Events::EventManager* bus) {
        bus->Register(EventTypes::OnHoldStart, EventListener::Of<&PointerProbe::OnStart>(this), false);
        bus->Register(EventTypes::OnHoldFinish, EventListener::Of<&PointerProbe::OnFinish>(this), false);
        bus->RegisterOnStationary(EventListener::Of<&PointerProbe::OnDrag>(this), false);
    }
    // Each drag is the step of one frame, so the sum is the whole distance.
    float DragX() const {
        float x = 0;
        for (auto& d : drags)
            x += d.x;
        return x;
    }
};

InputManager* Input() { return Engine::Objects::FindObjectOfType<InputManager>(); }

// Press at `from`, move in equal steps over `moveFrames` frames, release at the end point.
void Drag(MenuGame& game, glm::vec2 from, glm::vec2 to, int moveFrames) {
    // Script frames are absolute numbers, so the press is set for the next frame to run.
    int64_t f = Engine::Time::frameCount() + 1;
    Engine::ScriptedInput script;
    script.Press(f, from);
    // Each position is worked out from the start and not added up, so the last move ends on the
    // target: two moves from 100 to 150 go to 125, then 150.
    for (int i = 1; i <= moveFrames; ++i)
        script.Move(f + i, from + (to - from) * (float(i) / float(moveFrames)));
    script.Release(f + moveFrames + 1, to);
    Engine::InputSystem::Current()->SetScript(script);
    // One frame for the press, one for each move, one for the release and one to spare.
    game.rt->RunFrames(moveFrames + 3);
}

} // namespace

TEST(InputManager, APressDragAndReleaseBecomeHoldAndDragEvents) {
    MenuGame game;
    ASSERT_TRUE(game.Boot());
    InputManager* input = Input();
    // An editor value of one screen width means one unit per pixel.
    input->sensitivity = static_cast<float>(Engine::Screen::width());
    // Called again so that the changed sensitivity is taken into the scale.
    input->OnSceneLoadComplete();
    PointerProbe probe;
    probe.Attach(game.Bus());

    Drag(game, {100, 200}, {150, 200}, 2);
    ASSERT_EQ(probe.holdStarts.size(), 1u);
    EXPECT_EQ(probe.holdStarts[0], glm::vec3(100, 200, 0));
    ASSERT_EQ(probe.holdFinishes.size(), 1u);
    EXPECT_EQ(probe.holdFinishes[0], glm::vec3(150, 200, 0));
    // The press frame drags by nothing, the two moves by 25 each; the release frame raises none.
    ASSERT_EQ(probe.drags.size(), 3u);
    EXPECT_FLOAT_EQ(probe.drags[0].x, 0.f);
    EXPECT_FLOAT_EQ(probe.DragX(), 50.f);
    EXPECT_FALSE(input->PointerActive());
}

TEST(InputManager, TheDragScaleStaysPerScreenWidthFromLevelToLevel) {
    MenuGame game;
    ASSERT_TRUE(game.Boot());
    InputManager* input = Input();
    const float expected = 2.f / static_cast<float>(Engine::Screen::width());
    EXPECT_FLOAT_EQ(input->EffectiveSensitivity(), expected);
    ASSERT_TRUE(game.WinAndAdvance());
    ASSERT_TRUE(game.Restart());
    // The editor value must come through the loads unchanged. If the division by the screen width
    // were written back to it, every load would shrink the scale again.
    EXPECT_FLOAT_EQ(input->sensitivity, 2.f);
    EXPECT_FLOAT_EQ(input->EffectiveSensitivity(), expected);

    PointerProbe probe;
    probe.Attach(game.Bus());
    Drag(game, {300, 300}, {300 + 540, 300}, 3);
    // 540 pixels is half of a 1080 pixel screen: 540 * 2 / 1080 = 1.
    EXPECT_NEAR(probe.DragX(), 1.f, 1e-5f) << "half a screen width at an editor value of 2";
}

TEST(InputManager, NothingIsRaisedAfterTheLevelEndsEvenWithThePointerHeld) {
    MenuGame game;
    ASSERT_TRUE(game.Boot());
    PointerProbe probe;
    probe.Attach(game.Bus());
    int64_t f = Engine::Time::frameCount() + 1;
    Engine::ScriptedInput script;
    // There is no release, so the pointer stays down. The first two frames run f and f + 1; both
    // moves fall after the level has ended, where a running manager would raise drags.
    script.Press(f, {200, 200}).Move(f + 2, {260, 200}).Move(f + 3, {300, 200});
    Engine::InputSystem::Current()->SetScript(script);
    game.rt->RunFrames(2);
    ASSERT_EQ(probe.holdStarts.size(), 1u);
    EXPECT_TRUE(Input()->IsRunning());

    Orvo::Managers::Events::EventRunner::LevelFinish();
    EXPECT_FALSE(Input()->IsRunning());
    size_t drags = probe.drags.size();
    game.rt->RunFrames(2);
    EXPECT_EQ(probe.drags.size(), drags);
}

TEST(InputManager, DeactivateInputClearsTheAxisAndTheHold) {
    MenuGame game;
    ASSERT_TRUE(game.Boot());
    InputManager* input = Input();
    int64_t f = Engine::Time::frameCount() + 1;
    Engine::ScriptedInput script;
    // The move gives the axis a value other than zero, without which the cleared axis would prove
    // nothing.
    script.Press(f, {200, 200}).Move(f + 1, {400, 500});
    Engine::InputSystem::Current()->SetScript(script);
    game.rt->RunFrames(2);
    ASSERT_TRUE(input->PointerActive());
    ASSERT_NE(input->AxisArgs().x, 0.f);
    input->DeactivateInput();
    EXPECT_EQ(input->AxisArgs().ToVector(), glm::vec3(0));
    EXPECT_FALSE(input->PointerActive());
}
