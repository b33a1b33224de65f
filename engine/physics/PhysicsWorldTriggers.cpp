/*
 * Turns contacts found by the physics library into OnTriggerEnter calls. CollectTriggerPairs
 * rebuilds the sorted list of overlapping collider pairs, then DispatchTriggers compares it with
 * the list from the last dispatch and notifies both sides of each pair that is new. The two lists
 * swap at the end of that comparison, so the one just gathered becomes the next baseline.
 * ForgetTriggerPairs takes a collider out of both.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

#include "engine/core/HookCall.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ColliderRecord.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WorldObjectKind.h"
#include "engine/scene/GameObject.h"

namespace Engine {
namespace {

template <class Alive> void NotifyObject(GameObject& object, const Alive& alive, const Ref<Collider>& other) {
    for (size_t i = 0;; ++i) {
        // A handler may destroy either side or add components; look again before every call.
        if (!alive || !other) return;
        auto& components = object.components();
        if (i >= components.size()) return;
        Component* c = components[i].get();
        if (c->isDestroyed()) continue;
        CallHook("OnTriggerEnter", c, [c, &other] { c->OnTriggerEnter(*other.Get()); });
    }
}

// Both sides of a trigger entry hear of it: the collider's object and, when the collider is a part
// of a body on another object, the body's object too.
void Notify(Collider* self, Collider* other) {
    // Both refs are taken before the first handler runs, since that handler may destroy either
    // collider or the body.
    Ref<Collider> selfRef(self), otherRef(other);
    Ref<Rigidbody> body(self->attachedRigidbody());
    GameObject* bodyObject = body ? &body->gameObject() : nullptr;
    NotifyObject(self->gameObject(), selfRef, otherRef);
    // A body on the collider's own object was already reached by the first call, so only a
    // different object is notified here.
    if (bodyObject && body && selfRef && bodyObject != &selfRef->gameObject())
        NotifyObject(*bodyObject, body, otherRef);
}

} // namespace

void PhysicsWorld::ForgetTriggerPairs(const ColliderRecord* c) {
    uint64_t id = c->component->instanceId();
    auto gone = [id](const TriggerPair& p) { return p.a == id || p.b == id; };
    // Dropping the pair from the baseline makes a later touch by the same collider count as a new
    // entry. remove_if keeps the remaining order, which the merge in DispatchTriggers needs.
    touchingBefore_.erase(std::remove_if(touchingBefore_.begin(), touchingBefore_.end(), gone),
                          touchingBefore_.end());
    touching_.erase(std::remove_if(touching_.begin(), touching_.end(), gone), touching_.end());
}

void PhysicsWorld::CollectTriggerPairs() {
    touching_.clear();
    // Most steps of a lane have no trigger in the world; the contact walk would find nothing.
    if (triggerCount_ == 0) return;
    btDispatcher& dispatcher = impl_->dispatcher;
    int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        if (!IsTriggerObject(o0) && !IsTriggerObject(o1)) continue;
        for (int p = 0; p < m->getNumContacts(); ++p) {
            const btManifoldPoint& pt = m->getContactPoint(p);
            // The library also keeps points whose shapes are close but still apart; a positive
            // distance is such a gap, not a touch.
            if (pt.getDistance() > 0.f) continue;
            ColliderRecord* a = ColliderOf(o0, pt.m_index0);
            ColliderRecord* b = ColliderOf(o1, pt.m_index1);
            if (!a || !b || (!a->isTrigger() && !b->isTrigger())) continue;
            Collider* first = a->component;
            Collider* second = b->component;
            // Lower id first, so contacts reported as (7, 3) and (3, 7) become one pair and
            // collapse in the unique below.
            if (first->instanceId() > second->instanceId()) std::swap(first, second);
            touching_.push_back({first->instanceId(), second->instanceId(), first, second});
        }
    }
    std::sort(touching_.begin(), touching_.end());
    touching_.erase(std::unique(touching_.begin(), touching_.end()), touching_.end());
}

void PhysicsWorld::DispatchTriggers() {
    pendingTriggers_.clear();
    auto before = touchingBefore_.begin();
    for (const TriggerPair& p : touching_) {
        // Both lists are sorted, so one forward walk is enough. With (1,2), (3,4) before and
        // (3,4), (3,9) now, (1,2) is passed over, (3,4) is matched and skipped, and (3,9) is
        // queued.
        while (before != touchingBefore_.end() && *before < p)
            ++before;
        if (before != touchingBefore_.end() && *before == p) continue;
        pendingTriggers_.push_back({Ref<Collider>(p.colliderA), Ref<Collider>(p.colliderB)});
    }
    std::swap(touching_, touchingBefore_);
    if (pendingTriggers_.empty() || dispatching_) return;
    dispatching_ = true;
    for (size_t i = 0; i < pendingTriggers_.size(); ++i) {
        Collider* a = pendingTriggers_[i].a.Get();
        Collider* b = pendingTriggers_[i].b.Get();
        if (a && b) Notify(a, b);
        // Read again because the first side's handlers may have destroyed either collider.
        a = pendingTriggers_[i].a.Get();
        b = pendingTriggers_[i].b.Get();
        if (a && b) Notify(b, a);
    }
    dispatching_ = false;
}

} // namespace Engine
