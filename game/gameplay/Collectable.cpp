/*
 * Runs the life of an object the magnet can pick up: set-up, capture and return to play. Awake
 * gathers the components the other methods use and, for a big object, prepares the outline
 * materials of its mesh and dirt pieces. CloseObject and BigObjectCatch take the object out of
 * physics, the latter also dropping its dirt piece by piece on timers. ResetObject turns physics
 * back on, restores the tag saved in Awake and draws a new look.
 */
#include "game/gameplay/Collectable.h"

#include <limits>

#include <glm/geometric.hpp>

#include "engine/core/Random.h"
#include "engine/files/FieldVisitor.h"
#include "engine/timers/Observable.h"
#include "engine/tween/Tweens.h"
#include "game/gameplay/SceneDataReport.h"

namespace Orvo::Tidewick {
namespace {
const std::string kOutlineColor = "_OutlineColor";
const std::string kOutlineWidth = "_OutlineWidth";
const std::string kHighlightColorPower = "_HighlightColorPower";

// The magnet outlines a big object every physics step while it aims at one, through the
// renderer's own material copy. Made here with the outline's properties in place, a first aim
// mid-round allocates nothing. Each property is set to what it already reads, so nothing drawn
// changes; an empty slot stays empty rather than gain a blank material.
void PrepareOutline(Engine::Renderer* renderer, int slots) {
    // Dirt pieces without a mesh renderer arrive here as null.
    if (!renderer) return;
    for (int i = 0; i < slots; ++i) {
        if (!renderer->sharedMaterialAt(i)) continue;
        Engine::Material* m = renderer->materialAt(i);
        m->SetColor(kOutlineColor, m->GetColor(kOutlineColor));
        m->SetFloat(kOutlineWidth, m->GetFloat(kOutlineWidth));
        m->SetFloat(kHighlightColorPower, m->GetFloat(kHighlightColorPower));
    }
}
} // namespace

void Collectable::VisitFields(Engine::FieldVisitor& v) {
    v.Field("LastSpawnPoint", LastSpawnPoint);
    v.Field("BigObject", BigObject);
    v.Field("BigObjectType", BigObjectType);
    v.Field("MyRigidbody", MyRigidbody);
    v.Field("DollarValue", DollarValue);
    v.Field("ForceMultiplier", ForceMultiplier);
    v.Field("TimeToPull", TimeToPull);
    v.Field("points", points);
    v.Field("dirts", dirts);
    v.Field("otherSmallObjects", otherSmallObjects);
}

void Collectable::Awake() {
    startTag = gameObject().tag();
    myCollider = Engine::Ref<Engine::Collider>(GetComponent<Engine::Collider>());
    myMeshrenderer = Engine::Ref<Engine::MeshRenderer>(GetComponent<Engine::MeshRenderer>());
    // The body is normally set in the editor; one on the object itself is the only sensible
    // stand-in, and without any the field has nothing to move.
    if (!MyRigidbody) MyRigidbody = Engine::Ref<Engine::Rigidbody>(GetComponent<Engine::Rigidbody>());
    // The rest concerns outlines and near points, so for a small object MeshRenderer and
    // DirtMeshRenderers are not filled here.
    if (!BigObject) return;

    MeshRenderer = myMeshrenderer;
    DirtMeshRenderers.clear();
    DirtMeshRenderers.reserve(dirts.size());
    // An empty dirt slot still adds a null entry, which keeps both lists the same length and in
    // the same order.
    for (auto& dirt : dirts)
        DirtMeshRenderers.emplace_back(dirt ? dirt->GetComponent<Engine::MeshRenderer>() : nullptr);
    if (auto* renderer = MeshRenderer.Get()) PrepareOutline(renderer, renderer->materialCount());
    for (auto& renderer : DirtMeshRenderers)
        PrepareOutline(renderer.Get(), 1);
    if (points.empty())
        SceneDataReport::Warn(*this, "points",
                              "a big object needs at least one near point; the magnet holds it by its pivot");
}

// Returns the point closest to the target and never null: empty slots are skipped, and with no
// usable point the object's own transform stands in. The comparison is strict, so for distances 3,
// 1.5 and 1.5 the second point wins.
Engine::Transform* Collectable::GetNearPoint(const Engine::Transform& targetPosition) const {
    const glm::vec3 target = targetPosition.position();
    Engine::Transform* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (const auto& point : points) {
        Engine::Transform* p = point.Get();
        if (!p) continue;
        float d = glm::distance(p->position(), target);
        if (d < bestDistance) {
            bestDistance = d;
            best = p;
        }
    }
    return best ? best : &transform();
}

void Collectable::CloseObject() {
    if (auto* c = myCollider.Get()) c->SetEnabled(false);
    if (auto* body = MyRigidbody.Get()) body->SetIsKinematic(true);
}

void Collectable::BigObjectCatch() {
    if (auto* body = MyRigidbody.Get()) body->SetIsKinematic(true);
    if (auto* c = myCollider.Get()) c->SetEnabled(false);

    // A repeated catch starts the shedding over. Both subscriptions have to go, since the delay
    // may already have started the ticks.
    dirtCounter = 0;
    shedDelay.Dispose();
    shedTicks.Dispose();
    const auto pieces = static_cast<int64_t>(dirts.size());
    // With four dirt slots this waits half a second, then runs four ticks a quarter of a second
    // apart, one slot per tick.
    shedDelay = Engine::Observable::Timer(0.5f).TakeUntilDisable(this).Subscribe([this, pieces](int64_t) {
        shedTicks = Engine::Observable::Interval(0.25f).Take(pieces).TakeUntilDisable(this).Subscribe(
            [this](int64_t) { ShedDirt(); });
    });
}

void Collectable::ShedDirt() {
    if (dirtCounter >= static_cast<int>(dirts.size())) return;
    if (Engine::Transform* piece = dirts[static_cast<size_t>(dirtCounter)].Get()) {
        // Detached before the jump, so the piece no longer moves with the caught object.
        piece->SetParent(nullptr, true);
        Engine::Tweens::Jump(*piece, glm::vec3(0), 6.f, 1, 1.f).SetUpdate(Engine::TweenUpdate::Physics);
    }
    // Advances for an empty slot as well; otherwise the remaining ticks would stay stuck on it.
    ++dirtCounter;
}

// Undoes CloseObject and chooses the look again from scratch. All alternatives are switched off
// first, so at most one is active afterwards.
void Collectable::ResetObject() {
    int looks = 0;
    for (auto& look : otherSmallObjects)
        if (auto* go = look.Get()) {
            go->SetActive(false);
            ++looks;
        }

    // An object without an alternative look keeps its own mesh on the 30 % draw: hiding it
    // would leave an invisible coin in the lane.
    bool showAlternative = Engine::Random::Range(0, 100) < 30 && looks > 0;
    if (showAlternative) {
        // pick counts filled slots, not list positions. With slots A, empty, B and a pick of 1, A
        // lowers it to 0, the empty slot is passed over and B is shown.
        int pick = Engine::Random::Range(0, looks);
        for (auto& look : otherSmallObjects) {
            auto* go = look.Get();
            if (!go) continue;
            if (pick-- == 0) {
                go->SetActive(true);
                break;
            }
        }
    }
    if (auto* mesh = myMeshrenderer.Get()) mesh->SetEnabled(!showAlternative);

    if (auto* c = myCollider.Get()) c->SetEnabled(true);
    gameObject().SetTag(startTag);
    if (auto* body = MyRigidbody.Get()) {
        // Must come before the torque, because a kinematic body does not respond to it.
        body->SetIsKinematic(false);
        const float a = static_cast<float>(Engine::Random::Range(0, 30));
        const float b = static_cast<float>(Engine::Random::Range(0, 30));
        const float c = static_cast<float>(Engine::Random::Range(0, 30));
        const glm::vec3 right(1, 0, 0), forward(0, 0, 1), up(0, 1, 0);
        // Draws of 10, 0 and 20 give an impulse of (50, 100, 0): a turns about x, c about y and b
        // about z.
        body->AddTorque((right * a + forward * b + up * c) * 5.f, Engine::ForceMode::Impulse);
    }
}

// Hides the outline by setting its width to zero, leaving colour and highlight as they are. The
// main renderer is cleared in every material slot, a dirt piece through its one material.
void Collectable::CloseOutline() {
    if (auto* renderer = MeshRenderer.Get())
        for (int i = 0; i < renderer->materialCount(); ++i)
            if (auto* m = renderer->materialAt(i)) m->SetFloat(kOutlineWidth, 0.f);
    for (auto& dirt : DirtMeshRenderers)
        if (auto* renderer = dirt.Get())
            if (auto* m = renderer->material()) m->SetFloat(kOutlineWidth, 0.f);
}

} // namespace Orvo::Tidewick
