/*
 * Tests the UI layer: canvas scaling and rect layout, group alpha and flags, draw order, raycasts,
 * clicks, calls wired in data, debug labels and the list handed to the renderer. UiTest gives each
 * test a fresh runtime and resets the static state that tests share: screen size, held presses and
 * debug labels. Its helpers assemble small canvases in code, while the tests of wired buttons load
 * the UiFixture scene, whose button calls methods of UiProbe by their registered names. Unless a
 * test resizes it, the screen is 1080 by 1920 pixels, where a canvas has scale 1 and y points up.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/TypeRegistry.h"
#include "engine/files/AssetDatabase.h"
#include "engine/render/ScreenDrawList.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/DebugOverlay.h"
#include "engine/ui/DebugOverlaySystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiDrawList.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiRaycast.h"
#include "engine/ui/UiTypes.h"
#include "tests/engine/AllocationCount.h"
#include "tests/engine/TestRuntime.h"

using namespace Engine;

namespace {

// Receives the calls a button wires in data; Note lives on the base so the lookup has to walk up.
struct UiProbeBase : Component {
    std::vector<std::string> notes;
    void Note(std::string text) { notes.push_back(std::move(text)); }
};

// Takes one call for each argument type the fixture scene passes: int, float and bool here, a
// string in the base. The initial values differ from those the scene sends (5, 0.25 and true), so
// a call that never ran shows up.
struct UiProbe : UiProbeBase {
    int score = 0;
    float volume = 1;
    bool muted = false;
    void AddScore(int amount) { score += amount; }
    void SetVolume(float v) { volume = v; }
    void SetMuted(bool m) { muted = m; }
};

// Repeats the same label at each Update until emit is cleared, which lets a test tell labels that
// expire from labels that pile up.
struct LabelEmitter : Component {
    bool emit = true;
    void Update() override {
        if (emit) DebugOverlay::Label(glm::vec2(12, 34), "fps 60");
    }
};

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        rt = MakeTestRuntime();
        RegisterUiTypes();
        // Note is registered on the base alone, so a call to it on a UiProbe resolves only through
        // the Base link declared below. The names given here are the ones the scene data has to
        // use.
        TypeRegistry::Component<UiProbeBase>("UiProbeBase").Method<&UiProbeBase::Note>("Note");
        TypeRegistry::Component<UiProbe>("UiProbe")
            .Base<UiProbeBase>()
            .Method<&UiProbe::AddScore>("AddScore")
            .Method<&UiProbe::SetVolume>("SetVolume")
            .Method<&UiProbe::SetMuted>("SetMuted");
        // Screen size, presses and labels are static and outlive a runtime, so whatever an earlier
        // test left is put back here. The canvas scale test, for one, ends at 2160 by 1920.
        Screen::SetSize(1080, 1920);
        UiEventSystem::CancelAll();
        DebugOverlay::BeginFrame();
    }
    void TearDown() override {
        // Comes before the reset so that no held press is left pointing at a button that goes away
        // with the runtime.
        UiEventSystem::CancelAll();
        rt.reset();
    }

    static GameObject* MakeCanvas(int sortOrder = 0) {
        auto* go = GameObject::Create("Canvas");
        go->AddComponent<Canvas>()->sortOrder = sortOrder;
        go->AddComponent<RectTransform>();
        return go;
    }
    // Anchors are fractions of the parent's rect; position and size are in canvas units. Where the
    // anchors coincide on an axis, size is the size itself. Where they differ, it is added to the
    // stretched span, so -40 under a parent 1080 wide gives 1040.
    static RectTransform* MakeRect(const std::string& name, GameObject* parent, glm::vec2 anchorMin,
                                   glm::vec2 anchorMax, glm::vec2 pivot, glm::vec2 position, glm::vec2 size) {
        auto* go = GameObject::Create(name);
        go->transform().SetParent(&parent->transform(), false);
        // This local rt is the rect being built; the fixture's runtime of the same name cannot be
        // reached from a static helper.
        auto* rt = go->AddComponent<RectTransform>();
        rt->anchorMin = anchorMin;
        rt->anchorMax = anchorMax;
        rt->pivot = pivot;
        rt->anchoredPosition = position;
        rt->sizeDelta = size;
        return rt;
    }
    // Anchors on opposite corners with a zero size delta make the rect equal to its parent's,
    // whatever size that has.
    static GameObject* MakeStretched(const std::string& name, GameObject* parent) {
        return &MakeRect(name, parent, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0})->gameObject();
    }
    // Both anchors sit at the parent's middle, so size is absolute. Directly under a canvas on the
    // default screen the rect is centred on (540, 960), the point the tests tap.
    static GameObject* MakeCentered(const std::string& name, GameObject* parent, glm::vec2 size) {
        return &MakeRect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, size)->gameObject();
    }

    std::unique_ptr<Runtime> rt;
};

// Allows a thousandth of a pixel, since scales and anchors go through float arithmetic. The label
// tells which row or step failed.
void ExpectRect(const Rect& actual, const Rect& expected, const std::string& label) {
    EXPECT_NEAR(actual.position.x, expected.position.x, 1e-3f) << label;
    EXPECT_NEAR(actual.position.y, expected.position.y, 1e-3f) << label;
    EXPECT_NEAR(actual.size.x, expected.size.x, 1e-3f) << label;
    EXPECT_NEAR(actual.size.y, expected.size.y, 1e-3f) << label;
}

} // namespace

// The width and height ratios are taken against 1080 by 1920, and match blends their logarithms.
// At 1080 by 2400 they are 1 and 1.25, so match 0.5 gives sqrt(1 * 1.25) = 1.118, where a linear
// blend would give 1.125. At 1920 by 1080 the ratios 1.7778 and 0.5625 cancel to exactly 1.
TEST_F(UiTest, CanvasScaleFollowsWidthHeightOrALogBlend) {
    struct Case {
        glm::vec2 screen;
        float match;
        float expected;
    };
    // The last row passes a match of 2, which has to act as 1: the height ratio 1920 / 1920 gives
    // 1, while an unclamped blend would give 0.5.
    const Case cases[] = {
        {{1080, 1920}, 0.0f, 1.0f},      {{540, 960}, 0.0f, 0.5f},      {{1440, 2560}, 1.0f, 1.3333333f},
        {{1080, 2400}, 0.0f, 1.0f},      {{1080, 2400}, 1.0f, 1.25f},   {{1080, 2400}, 0.5f, 1.1180340f},
        {{1920, 1080}, 0.0f, 1.777778f}, {{1920, 1080}, 1.0f, 0.5625f}, {{1920, 1080}, 0.5f, 1.0f},
        {{2160, 1920}, 2.0f, 1.0f},
    };
    SceneManager::CreateScene("Test");
    auto* canvas = MakeCanvas()->GetComponent<Canvas>();
    for (const Case& c : cases) {
        canvas->matchWidthOrHeight = c.match;
        Screen::SetSize(static_cast<int>(c.screen.x), static_cast<int>(c.screen.y));
        EXPECT_NEAR(canvas->scaleFactor(), c.expected, 1e-4f)
            << c.screen.x << "x" << c.screen.y << " match " << c.match;
        // The canvas size is the screen divided by the scale, so 1080 by 2400 at scale 1.25 is 864
        // units wide, and 864 * 1.25 is 1080 again.
        EXPECT_NEAR(canvas->size().x * canvas->scaleFactor(), c.screen.x, 1e-2f)
            << "canvas units cover the screen";
    }
}

TEST_F(UiTest, AnchorsPivotAndOffsetsPlaceRectsOnScreen) {
    struct Case {
        const char* name;
        glm::vec2 screen, anchorMin, anchorMax, pivot, position, size;
        Rect expected;
    };
    // The pivot's place is interpolated between the anchors, moved by position, and the rect is
    // laid around it. For the bottom bar the width is 1080 - 100 = 980 and the pivot lands at x
    // 540, so the left edge is 540 - 490 = 50. At half scale the same centred 200 by 100 rect
    // becomes 100 by 50 pixels.
    const Case cases[] = {
        {"fixed centre",
         {1080, 1920},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {200, 100},
         {{440, 910}, {200, 100}}},
        {"fixed centre at half scale",
         {540, 960},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {200, 100},
         {{220, 455}, {100, 50}}},
        {"stretch over parent",
         {1080, 1920},
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {0, 0},
         {{0, 0}, {1080, 1920}}},
        {"stretch with inset",
         {1080, 1920},
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-40, -40},
         {{20, 20}, {1040, 1880}}},
        {"pinned top right",
         {1080, 1920},
         {1, 1},
         {1, 1},
         {1, 1},
         {-10, -10},
         {100, 50},
         {{970, 1860}, {100, 50}}},
        {"bottom bar stretched across",
         {1080, 1920},
         {0, 0},
         {1, 0},
         {0.5f, 0},
         {0, 30},
         {-100, 80},
         {{50, 30}, {980, 80}}},
        {"lower-left pivot at the centre",
         {1080, 1920},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {10, 20},
         {100, 100},
         {{550, 980}, {100, 100}}},
        {"stretch with a lower-left pivot",
         {1080, 1920},
         {0, 0},
         {1, 1},
         {0, 0},
         {10, 20},
         {-100, -100},
         {{10, 20}, {980, 1820}}},
    };
    SceneManager::CreateScene("Test");
    GameObject* canvas = MakeCanvas();
    for (const Case& c : cases) {
        Screen::SetSize(static_cast<int>(c.screen.x), static_cast<int>(c.screen.y));
        // Rects from earlier rows stay under the same canvas; each is placed from its parent
        // alone, so siblings do not shift it.
        RectTransform* r = MakeRect(c.name, canvas, c.anchorMin, c.anchorMax, c.pivot, c.position, c.size);
        ExpectRect(r->ScreenRect(), c.expected, c.name);
    }
}

TEST_F(UiTest, ChildRectsFollowTheirParentIncludingItsScale) {
    SceneManager::CreateScene("Test");
    GameObject* canvas = MakeCanvas();
    GameObject* parent = MakeCentered("Parent", canvas, {400, 400});
    // The parent spans (340, 760) to (740, 1160). Anchors from half to full width and from zero to
    // half height leave the child (540, 760) to (740, 960).
    RectTransform* child = MakeRect("Child", parent, {0.5f, 0}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    ExpectRect(child->ScreenRect(), {{540, 760}, {200, 200}}, "lower-right quarter of the parent");
    ExpectRect(child->rect(), {{-100, -100}, {200, 200}}, "local rect is around the pivot");

    std::array<glm::vec3, 4> corners;
    child->GetWorldCorners(corners);
    // Corner 0 is the lower left and corner 2 the upper right, in screen pixels.
    EXPECT_EQ(corners[0], glm::vec3(540, 760, 0));
    EXPECT_EQ(corners[2], glm::vec3(740, 960, 0));

    // Doubling the scale about the pivot at (540, 960) doubles each edge's distance from it. The
    // parent's left edge moves from 340 to 140 and the child's bottom from 760 to 560, while the
    // child's left edge lies on the pivot and stays at 540.
    parent->transform().SetLocalScale({2, 2, 1});
    ExpectRect(parent->GetComponent<RectTransform>()->ScreenRect(), {{140, 560}, {800, 800}},
               "scaled about its pivot");
    ExpectRect(child->ScreenRect(), {{540, 560}, {400, 400}}, "child scales with its parent");
}

TEST_F(UiTest, SizeWithCurrentAnchorsAccountsForTheStretch) {
    SceneManager::CreateScene("Test");
    GameObject* canvas = MakeCanvas();
    RectTransform* bar = MakeRect("Bar", canvas, {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 40});
    // The bar already stretches over 1080 units, so a width of 500 needs a size delta of 500 -
    // 1080 = -580; storing 500 itself would give 1580. Vertically the anchors coincide and 60 is
    // the delta as it stands.
    bar->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 500);
    EXPECT_FLOAT_EQ(bar->ScreenRect().width(), 500);
    bar->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 60);
    EXPECT_FLOAT_EQ(bar->ScreenRect().height(), 60);
    EXPECT_FLOAT_EQ(bar->ScreenRect().width(), 500);
}

TEST_F(UiTest, FillAmountAndGroupAlphaStayInRange) {
    SceneManager::CreateScene("Test");
    auto* go = GameObject::Create("Fill");
    auto* image = go->AddComponent<Image>();
    auto* group = go->AddComponent<CanvasGroup>();
    // Values past either end are pulled to it, and the two ends themselves are kept.
    const std::pair<float, float> cases[] = {
        {0.3f, 0.3f}, {1.5f, 1.0f}, {-0.2f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}};
    for (auto [in, out] : cases) {
        image->SetFillAmount(in);
        group->SetAlpha(in);
        EXPECT_FLOAT_EQ(image->fillAmount(), out) << in;
        EXPECT_FLOAT_EQ(group->alpha(), out) << in;
    }
}

TEST_F(UiTest, ValuesReadFromAFileAreClampedToo) {
    rt->Scenes().LoadNow("UiFixture", LoadSceneMode::Single);
    Transform* panel = Objects::Find("Canvas")->transform().Find("Panel");
    // An assertion rather than an expectation, because the lines below dereference the panel.
    ASSERT_NE(panel, nullptr);
    // This check and the one on fillAmount prove clamping only while the scene file stores values
    // above 1; with 1 in the file they would pass without it.
    EXPECT_FLOAT_EQ(panel->gameObject().GetComponent<CanvasGroup>()->alpha(), 1.0f);
    auto* fill = panel->Find("FillBar")->gameObject().GetComponent<Image>();
    EXPECT_EQ(fill->type, Image::Type::Filled);
    EXPECT_FLOAT_EQ(fill->fillAmount(), 1.0f);
    ExpectRect(fill->rectTransform()->ScreenRect(), {{50, 0}, {980, 40}}, "fill bar along the bottom");
}

TEST_F(UiTest, CanvasGroupsMultiplyAlphaAndAndTheirFlags) {
    SceneManager::CreateScene("Test");
    auto* outer = GameObject::Create("Outer");
    auto* inner = GameObject::Create("Inner");
    auto* leaf = GameObject::Create("Leaf");
    inner->transform().SetParent(&outer->transform());
    leaf->transform().SetParent(&inner->transform());
    auto* outerGroup = outer->AddComponent<CanvasGroup>();
    auto* innerGroup = inner->AddComponent<CanvasGroup>();
    // Two halves multiply to 0.25. The two false flags sit on different groups, so the leaf has to
    // gather from both to see them.
    outerGroup->SetAlpha(0.5f);
    innerGroup->SetAlpha(0.5f);
    innerGroup->interactable = false;
    outerGroup->blocksRaycasts = false;

    CanvasGroupState s = CanvasGroup::Resolve(*leaf);
    EXPECT_FLOAT_EQ(s.alpha, 0.25f);
    EXPECT_FALSE(s.interactable) << "a nearer group's false is not undone by a true above it";
    EXPECT_FALSE(s.blocksRaycasts) << "an ancestor group lets raycasts through the whole subtree";
    EXPECT_TRUE(CanvasGroup::Resolve(*outer).interactable) << "a child's group does not reach up";

    // The walk up from the leaf now ends at the inner group, so the outer alpha of 0.5 and its
    // blocksRaycasts drop out of the result.
    innerGroup->ignoreParentGroups = true;
    s = CanvasGroup::Resolve(*leaf);
    EXPECT_FLOAT_EQ(s.alpha, 0.5f);
    EXPECT_TRUE(s.blocksRaycasts);
    EXPECT_FALSE(s.interactable) << "ignoring parents keeps the group's own flags";

    // Parents count again before the inner group is disabled, which leaves the outer group's state
    // as the whole result.
    innerGroup->ignoreParentGroups = false;
    innerGroup->SetEnabled(false);
    s = CanvasGroup::Resolve(*leaf);
    EXPECT_FLOAT_EQ(s.alpha, 0.5f) << "a disabled group has no effect";
    EXPECT_TRUE(s.interactable);
    EXPECT_FALSE(s.blocksRaycasts);

    auto* image = leaf->AddComponent<Image>();
    image->color = {1, 1, 1, 0.8f};
    // The image's own 0.8 times the outer group's 0.5; the inner group is still disabled here.
    EXPECT_FLOAT_EQ(image->EffectiveColor().a, 0.4f);
}

TEST_F(UiTest, RaycastsPassThroughWhatDoesNotBlock) {
    SceneManager::CreateScene("Test");
    GameObject* canvas = MakeCanvas();
    GameObject* buttonGo = MakeCentered("Button", canvas, {200, 100});
    buttonGo->AddComponent<Image>();
    auto* button = buttonGo->AddComponent<Button>();
    // Created after the button, so it lies on top of it. It has no Button of its own, and when it
    // takes the point ButtonAt returns null instead of falling through to the button beneath.
    GameObject* overlay = MakeStretched("Overlay", canvas);
    auto* overlayImage = overlay->AddComponent<Image>();
    auto* overlayGroup = overlay->AddComponent<CanvasGroup>();
    const glm::vec2 onButton{540, 960}, offButton{10, 10};

    struct Case {
        const char* name;
        bool active, raycastTarget, blocks;
        float alpha;
        bool overlayTakesPoint;
    };
    const Case cases[] = {
        {"overlay blocks", true, true, true, 1, true},
        {"invisible overlay still blocks", true, true, true, 0, true},
        {"group lets raycasts through", true, true, false, 1, false},
        {"inactive overlay", false, true, true, 1, false},
        {"overlay is not a raycast target", true, false, true, 1, false},
    };
    // Each row sets all four switches, so no row depends on what the one before it left behind.
    for (const Case& c : cases) {
        overlay->SetActive(c.active);
        overlayImage->raycastTarget = c.raycastTarget;
        overlayGroup->blocksRaycasts = c.blocks;
        overlayGroup->SetAlpha(c.alpha);
        EXPECT_EQ(UiRaycast::ButtonAt(onButton), c.overlayTakesPoint ? nullptr : button) << c.name;
        // True in each row, because the button's own image is hit when the overlay is not. At the
        // other point only the overlay can be hit, so the answer there follows the row.
        EXPECT_TRUE(UiRaycast::IsPointerOverUI(onButton)) << c.name;
        EXPECT_EQ(UiRaycast::IsPointerOverUI(offButton), c.overlayTakesPoint) << c.name;
    }
}

TEST_F(UiTest, TopmostIsLaterInHierarchyAndHigherCanvas) {
    SceneManager::CreateScene("Test");
    GameObject* canvas = MakeCanvas(0);
    GameObject* buttonGo = MakeCentered("Button", canvas, {200, 100});
    buttonGo->AddComponent<Image>();
    auto* button = buttonGo->AddComponent<Button>();
    GameObject* label = MakeStretched("Label", buttonGo);
    label->AddComponent<Text>()->text = "Go";
    const glm::vec2 p{540, 960};

    std::vector<Graphic*> hits = UiRaycast::RaycastAll(p);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0], label->GetComponent<Text>()) << "a child draws over its parent";
    // The topmost hit is the Text, which carries no Button, so the search goes on through its
    // parents.
    EXPECT_EQ(UiRaycast::ButtonAt(p), button) << "the label's hit reaches the button above it";

    GameObject* other = MakeCanvas(-1);
    // Covers the whole screen without a Button, so whether it hides the button depends only on how
    // its canvas sorts.
    MakeStretched("Cover", other)->AddComponent<Image>();
    EXPECT_EQ(UiRaycast::ButtonAt(p), button) << "a canvas sorted below does not cover the button";
    other->GetComponent<Canvas>()->sortOrder = 1;
    EXPECT_EQ(UiRaycast::ButtonAt(p), nullptr) << "a canvas sorted above does";
    other->GetComponent<Canvas>()->SetEnabled(false);
    EXPECT_EQ(UiRaycast::ButtonAt(p), button) << "a disabled canvas takes nothing";

    // An unusable button drops out of ButtonAt, but its image still counts as a hit, which is what
    // keeps the tap from reaching the game.
    button->interactable = false;
    EXPECT_EQ(UiRaycast::ButtonAt(p), nullptr);
    EXPECT_TRUE(UiRaycast::IsPointerOverUI(p)) << "a disabled button still shields the game below";
    button->interactable = true;
    // The flag may also come from a group further up: one on the canvas object switches off the
    // button although its own interactable is true.
    canvas->AddComponent<CanvasGroup>()->interactable = false;
    EXPECT_EQ(UiRaycast::ButtonAt(p), nullptr);
}

TEST_F(UiTest, ANestedCanvasDrawsItsSubtreeOnceAtItsOwnOrder) {
    SceneManager::CreateScene("Test");
    GameObject* outer = MakeCanvas(0);
    auto* first = MakeStretched("First", outer)->AddComponent<Image>();
    GameObject* nested = MakeStretched("Nested", outer);
    nested->AddComponent<Canvas>()->sortOrder = -1;
    auto* inNested = MakeStretched("InNested", nested)->AddComponent<Image>();
    auto* last = MakeStretched("Last", outer)->AddComponent<Image>();
    // Nested sits between First and Last in the hierarchy, but its order of -1 puts it ahead of
    // the outer canvas at 0. Its image must not turn up again among the outer canvas's graphics,
    // hence three entries and not four.
    EXPECT_EQ(Canvas::GraphicsInDrawOrder(), (std::vector<Graphic*>{inNested, first, last}));
}

// Canvases come from the list of enabled ones, which is in the order they were enabled; a tie of
// sort order still goes by scene order, and a canvas switched off draws nothing.
TEST_F(UiTest, CanvasesThatTieDrawInSceneOrderWhateverTheOrderOfEnabling) {
    SceneManager::CreateScene("Test");
    GameObject* earlier = MakeCanvas(0);
    auto* inEarlier = MakeStretched("InEarlier", earlier)->AddComponent<Image>();
    GameObject* later = MakeCanvas(0);
    auto* inLater = MakeStretched("InLater", later)->AddComponent<Image>();
    earlier->GetComponent<Canvas>()->SetEnabled(false);
    EXPECT_EQ(Canvas::GraphicsInDrawOrder(), (std::vector<Graphic*>{inLater}));
    // This makes the earlier canvas the last one enabled, so drawing in the order of enabling
    // would now put inLater first.
    earlier->GetComponent<Canvas>()->SetEnabled(true);
    EXPECT_EQ(Canvas::GraphicsInDrawOrder(), (std::vector<Graphic*>{inEarlier, inLater}));
    earlier->SetActive(false);
    EXPECT_EQ(Canvas::GraphicsInDrawOrder(), (std::vector<Graphic*>{inLater}));
    earlier->SetActive(true);
    later->GetComponent<Canvas>()->sortOrder = -1;
    EXPECT_EQ(Canvas::GraphicsInDrawOrder(), (std::vector<Graphic*>{inLater, inEarlier}))
        << "sort order first";
}

TEST_F(UiTest, AButtonWiredInDataCallsMethodsByNameWithTheirArguments) {
    rt->Scenes().LoadNow("UiFixture", LoadSceneMode::Single);
    auto* probe = Objects::FindObjectOfType<UiProbe>();
    auto* button = Objects::FindObjectOfType<Button>();
    // Both finds return null when the scene or the type registration lacks the component, and the
    // rest of the test dereferences them.
    ASSERT_NE(probe, nullptr);
    ASSERT_NE(button, nullptr);
    std::vector<std::string> order;
    // The score is read when the listener runs, so the recorded text shows whether AddScore had
    // already been called.
    button->onClick.AddListener(
        [&] { order.push_back("listener saw score " + std::to_string(probe->score)); });

    UiEventSystem::PointerDown({540, 960});
    EXPECT_EQ(UiEventSystem::Pressed(), button);
    // The release lands 60 pixels right of and 40 above the press. Only the button under both
    // points matters, not that the pointer stayed still.
    EXPECT_EQ(UiEventSystem::PointerUp({600, 1000}), button);

    EXPECT_EQ(probe->score, 5);
    EXPECT_FLOAT_EQ(probe->volume, 0.25f);
    EXPECT_TRUE(probe->muted);
    EXPECT_EQ(probe->notes, (std::vector<std::string>{"shop"})) << "found through the registered base type";
    EXPECT_EQ(order, (std::vector<std::string>{"listener saw score 5"}))
        << "data calls run before code listeners";
}

TEST_F(UiTest, OnlyAPressAndReleaseBothOnTheButtonClick) {
    rt->Scenes().LoadNow("UiFixture", LoadSceneMode::Single);
    auto* probe = Objects::FindObjectOfType<UiProbe>();
    auto* button = Objects::FindObjectOfType<Button>();
    const glm::vec2 on{540, 960}, off{100, 1500};

    // Three ways to miss: released off the button, pressed off it, and released with no press
    // open. The score stays 0 because the wired AddScore call never ran.
    UiEventSystem::PointerDown(on);
    EXPECT_EQ(UiEventSystem::PointerUp(off), nullptr);
    UiEventSystem::PointerDown(off);
    EXPECT_EQ(UiEventSystem::PointerUp(on), nullptr);
    EXPECT_EQ(UiEventSystem::PointerUp(on), nullptr) << "a release with no press clicks nothing";
    EXPECT_EQ(probe->score, 0);

    // The second argument tells fingers apart. Finger 1 lets go first and off the button, which
    // must neither complete nor cancel the press that finger 0 still holds.
    UiEventSystem::PointerDown(on, 0);
    UiEventSystem::PointerDown(off, 1);
    EXPECT_EQ(UiEventSystem::PointerUp(off, 1), nullptr);
    EXPECT_EQ(UiEventSystem::PointerUp(on, 0), button) << "each finger is its own press";
    EXPECT_EQ(probe->score, 5);

    UiEventSystem::PointerDown(on);
    // The press still refers to the button at this point, so the release has to notice that it is
    // gone rather than click or return a dead object.
    Objects::DestroyImmediate(&button->gameObject());
    EXPECT_EQ(UiEventSystem::PointerUp(on), nullptr) << "a button destroyed while held is not clicked";
}

TEST_F(UiTest, AClickRunsTheListenersItStartedWithAndAWarmTapAllocatesNothing) {
    rt->Scenes().LoadNow("UiFixture", LoadSceneMode::Single);
    auto* probe = Objects::FindObjectOfType<UiProbe>();
    auto* button = Objects::FindObjectOfType<Button>();
    const glm::vec2 on{540, 960};
    std::vector<std::string> order;
    int laterClicks = 0;
    UiEvent popup;
    popup.AddListener([&] { order.push_back("popup"); });
    button->onClick.AddListener([&] {
        order.push_back("first");
        popup.Invoke();
        // The running listener removes itself and then goes on using its captures, so the invoke
        // has to keep the closure alive until it returns. The list it walks is fixed at the start:
        // "second" still runs, and the listener added next waits for another click.
        button->onClick.RemoveAllListeners();
        button->onClick.AddListener([&] { ++laterClicks; });
    });
    button->onClick.AddListener([&] { order.push_back("second"); });

    UiEventSystem::PointerDown(on);
    UiEventSystem::PointerUp(on);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "popup", "second"}))
        << "a nested invoke runs in place; a removed listener still runs, an added one waits";
    EXPECT_EQ(laterClicks, 0);

    // The wired Note call appends to this vector on each tap. Room is made beforehand so that the
    // probe's own growth is not counted as the engine's.
    probe->notes.reserve(8);
    // The warm-up tap, the first to run the listener added during the previous click.
    UiEventSystem::PointerDown(on);
    UiEventSystem::PointerUp(on);
    EXPECT_EQ(laterClicks, 1);
    AllocationCount count;
    UiEventSystem::PointerDown(on);
    UiEventSystem::PointerUp(on);
    EXPECT_EQ(count.allocations(), 0);
    EXPECT_EQ(laterClicks, 2);
    // Three taps of 5 each. RemoveAllListeners took away the listeners added in code and left the
    // calls wired in data.
    EXPECT_EQ(probe->score, 15);
}

TEST_F(UiTest, TheFirstTapOnALoadedUiAllocatesNothing) {
    // A headless run draws nothing, so the first tap is the first time anything looks through the
    // canvases: what it gathers into, the held buttons and the click's copies are made at load.
    rt->Scenes().LoadNow("UiFixture", LoadSceneMode::Single);
    // Frames run, but no raycast or tap: the counted block has to hold the very first one.
    rt->RunFrames(2);
    auto* probe = Objects::FindObjectOfType<UiProbe>();
    probe->notes.reserve(8);
    const glm::vec2 on{540, 960};
    long allocations = 0;
    {
        // The count covers just this block and is copied out, since the checks after it build
        // strings and vectors that allocate.
        AllocationCount count;
        EXPECT_TRUE(UiRaycast::IsPointerOverUI(on));
        UiEventSystem::PointerDown(on);
        EXPECT_NE(UiEventSystem::PointerUp(on), nullptr);
        allocations = count.allocations();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(probe->score, 5) << "the click ran its calls";
    EXPECT_EQ(probe->notes, (std::vector<std::string>{"shop"}));
}

TEST_F(UiTest, ACallThatLeadsNowhereIsReported) {
    SceneManager::CreateScene("Test");
    auto* go = GameObject::Create("Target");
    go->AddComponent<UiProbe>();
    PersistentCall call;
    call.target = go;
    call.method = "Launch";
    // UiProbe registers no method of this name, so the call returns false and the log has to name
    // the method that was not found.
    EXPECT_FALSE(call.Invoke());
    EXPECT_TRUE(Log::Contains("Launch"));

    call.method = "AddScore";
    // The target holds a UiProbe, which derives from the type named here, and still does not
    // match.
    call.component = "UiProbeBase";
    EXPECT_FALSE(call.Invoke()) << "the component filter names the exact type";
    call.component = "UiProbe";
    EXPECT_TRUE(call.Invoke());

    // The call outlives its target and has to see that the object is gone.
    Objects::DestroyImmediate(go);
    EXPECT_FALSE(call.Invoke());
}

TEST_F(UiTest, DebugLabelsLastOneFrame) {
    rt->AddSystem(std::make_unique<DebugOverlaySystem>());
    SceneManager::CreateScene("Test");
    auto* emitter = GameObject::Create("Stats")->AddComponent<LabelEmitter>();
    rt->Frame();
    ASSERT_EQ(DebugOverlay::labels().size(), 1u);
    EXPECT_EQ(DebugOverlay::labels()[0].text, "fps 60");
    EXPECT_EQ(DebugOverlay::labels()[0].rect.position, glm::vec2(12, 34));
    rt->Frame();
    EXPECT_EQ(DebugOverlay::labels().size(), 1u) << "a label repeated every frame does not pile up";
    emitter->emit = false;
    // The emitter adds nothing in this frame, so a label still listed would be left from the one
    // before.
    rt->Frame();
    EXPECT_TRUE(DebugOverlay::labels().empty());
}

// What the renderer is handed for the UI: canvases by sort order, graphics in hierarchy order,
// images as quads in screen pixels with their fill, fit and group alpha applied, labels as text
// runs at their size in pixels, then the debug labels with their shadows on top.
TEST_F(UiTest, TheUiDrawListHandsOverGraphicsInDrawOrderThenDebugLabels) {
    SceneManager::CreateScene("Test");
    // Created before the low canvas but sorted above it, so drawing in creation order would fail
    // the checks.
    GameObject* top = MakeCanvas(1);
    GameObject* low = MakeCanvas(0);
    auto* bar = MakeCentered("Bar", low, {200, 100})->AddComponent<Image>();
    bar->color = {0, 1, 0, 1};
    bar->type = Image::Type::Filled;
    // The 200 wide bar starts at x 440, so a quarter fill ends at 490. The texture coordinate ends
    // at 0.25 as well: the image is cropped, not squeezed.
    bar->SetFillAmount(0.25f);
    MakeCentered("Hidden", low, {50, 50})->AddComponent<Image>()->color = {1, 1, 1, 0};

    // Four bytes a pixel, 4 * 2 * 4 = 32, all at 255, which makes it opaque white.
    Texture2D texture(4, 2, std::vector<uint8_t>(4 * 2 * 4, 255));
    Sprite sprite(&texture, {0, 0, 4, 2}, {0.5f, 0.5f});
    GameObject* panelObject = MakeCentered("Panel", top, {400, 400});
    panelObject->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
    auto* panel = panelObject->AddComponent<Image>();
    panel->sprite = Ref<Sprite>(&sprite);
    // A 4 by 2 sprite fitted into 400 by 400 keeps its 2 to 1 shape: 400 by 200 around the centre,
    // so y runs from 860 to 1060.
    panel->preserveAspect = true;
    auto* title = MakeStretched("Title", panelObject)->AddComponent<Text>();
    title->text = "Level 3";
    title->fontSize = 40;
    title->alignment = TextAnchor::MiddleCenter;
    DebugOverlay::Label(glm::vec2(12, 34), "fps 60", {1, 1, 0, 1});

    ScreenDrawList list;
    UiDrawList::Build(list, 1080, 1920);

    using Kind = ScreenDrawList::Command::Kind;
    ASSERT_EQ(list.commands().size(), 5u);
    // In order: the bar, the panel, the title, the debug label's shadow and the debug label.
    const std::vector<Kind> kinds{Kind::Triangles, Kind::Triangles, Kind::Text, Kind::Text, Kind::Text};
    for (size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(list.commands()[i].kind, kinds[i]) << i;
    EXPECT_EQ(list.commands()[0].texture, nullptr) << "a plain image draws without a texture";
    EXPECT_EQ(list.commands()[0].vertexCount, 6u) << "a transparent image adds nothing";
    EXPECT_EQ(list.commands()[1].texture, &texture);

    // Corners counter-clockwise from the lower left: lower left, lower right, upper right.
    const auto& v = list.vertices();
    // Two quads of six vertices each, so the bar starts at index 0 and the panel at index 6.
    ASSERT_EQ(v.size(), 12u);
    struct Corner {
        size_t index;
        glm::vec2 position, uv;
        glm::vec4 color;
    };
    const std::vector<Corner> corners{
        {0, {440, 910}, {0, 0}, {0, 1, 0, 1}},      {1, {490, 910}, {0.25f, 0}, {0, 1, 0, 1}},
        {2, {490, 1010}, {0.25f, 1}, {0, 1, 0, 1}}, {6, {340, 860}, {0, 0}, {1, 1, 1, 0.5f}},
        {7, {740, 860}, {1, 0}, {1, 1, 1, 0.5f}},   {8, {740, 1060}, {1, 1}, {1, 1, 1, 0.5f}}};
    for (const Corner& c : corners) {
        EXPECT_EQ(v[c.index].position, c.position) << c.index;
        EXPECT_EQ(v[c.index].uv, c.uv) << c.index;
        EXPECT_EQ(v[c.index].color, c.color) << c.index;
    }

    const auto& texts = list.texts();
    ASSERT_EQ(texts.size(), 3u);
    // The title stretches over the panel's full rect, not over the 400 by 200 area that the sprite
    // was fitted into.
    const Rect titleRect{{340, 760}, {400, 400}};
    // The debug label gives two runs, a dark one shifted one pixel right and one down and then the
    // label itself over it. Only the title wraps and takes the panel group's alpha of 0.5.
    const std::vector<ScreenDrawList::TextRun> runs{
        {"DejaVuSans", "Level 3", titleRect, 40, TextAnchor::MiddleCenter, {1, 1, 1, 0.5f}, true},
        {"DejaVuSans", "fps 60", {{13, 33}, {0, 0}}, 40, TextAnchor::UpperLeft, {0, 0, 0, 0.8f}, false},
        {"DejaVuSans", "fps 60", {{12, 34}, {0, 0}}, 40, TextAnchor::UpperLeft, {1, 1, 0, 1}, false}};
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(texts[i].font, runs[i].font) << i;
        EXPECT_EQ(texts[i].text, runs[i].text) << i;
        ExpectRect(texts[i].rect, runs[i].rect, "text " + std::to_string(i));
        EXPECT_FLOAT_EQ(texts[i].pixelSize, runs[i].pixelSize) << i;
        EXPECT_EQ(texts[i].alignment, runs[i].alignment) << i;
        EXPECT_EQ(texts[i].color, runs[i].color) << i;
        EXPECT_EQ(texts[i].wrap, runs[i].wrap) << i;
    }

    // Canvases take their scale from Screen while Build is given the size as arguments, so the two
    // have to change together. Both are halved, which turns 40 pixel text into 20. The list is
    // cleared first so that the count of three belongs to this build.
    Screen::SetSize(540, 960);
    list.Clear();
    UiDrawList::Build(list, 540, 960);
    ASSERT_EQ(list.texts().size(), 3u);
    EXPECT_FLOAT_EQ(list.texts()[0].pixelSize, 20) << "labels scale with the canvas";
    EXPECT_FLOAT_EQ(list.texts()[2].pixelSize, 20) << "debug labels follow the screen height";
}

// Clips keyframe UI values by name: a panel's group fades in while its bar drains.
TEST(UiAnimation, ClipsKeyframeCanvasGroupAlphaAndImageFill) {
    // A plain test without the UiTest fixture, so it makes its own runtime, which the local
    // pointer destroys at the end.
    auto rt = MakeTestRuntime();
    SceneManager::CreateScene("UiAnim");
    auto* root = GameObject::Create("Hud");
    auto* panel = GameObject::Create("Panel");
    // The clips find their values by object name below the animator, so the names Panel and Bar
    // and this nesting have to agree with the asset.
    panel->transform().SetParent(&root->transform());
    auto* group = panel->AddComponent<CanvasGroup>();
    auto* bar = GameObject::Create("Bar");
    bar->transform().SetParent(&panel->transform());
    auto* image = bar->AddComponent<Image>();
    auto* animator = root->AddComponent<Animator>();
    animator->SetController(rt->Assets().Load<AnimatorController>("Animation/PanelFader.asset.json"));
    // Halfway through the change both values pass 0.5, one rising and one falling. The tolerance
    // leaves room for time advancing in whole frames.
    rt->RunFor(0.5f);
    EXPECT_NEAR(group->alpha(), 0.5f, 0.05f);
    EXPECT_NEAR(image->fillAmount(), 0.5f, 0.05f);
    // Brings the total to 1.25 seconds, past the end of the change, where both values must rest on
    // their last keys; hence the stricter comparison.
    rt->RunFor(0.75f);
    EXPECT_FLOAT_EQ(group->alpha(), 1.f);
    EXPECT_FLOAT_EQ(image->fillAmount(), 0.f);
}
