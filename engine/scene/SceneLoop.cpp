#include "engine/scene/SceneLoop.h"

#include <iterator>

#include "engine/core/HookCall.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"

namespace Engine {

SceneLoop::SceneLoop()
    : hooks_{HookList(HookSlot::FixedUpdate), HookList(HookSlot::Update), HookList(HookSlot::LateUpdate)} {}

void SceneLoop::OnComponentEnabled(Component* c) {
    for (int slot = 0; slot < kHookSlotCount; ++slot)
        if (!(c->hookMissing_ & HookBit(static_cast<HookSlot>(slot)))) hooks_[slot].Add(c);
    if (!c->started_ && !c->startQueued_) {
        c->startQueued_ = true;
        // The queue and the batch trade storage at every pass, so after a level's Starts the
        // queue may hold the small one: a full queue moves into the batch's room (the batch is
        // empty between passes) instead of growing while the larger room lies unused.
        if (pendingStarts_.size() == pendingStarts_.capacity() && startBatch_.empty() &&
            startBatch_.capacity() > pendingStarts_.size()) {
            startBatch_.insert(startBatch_.end(), std::make_move_iterator(pendingStarts_.begin()),
                               std::make_move_iterator(pendingStarts_.end()));
            pendingStarts_.clear();
            pendingStarts_.swap(startBatch_);
        }
        pendingStarts_.emplace_back(c);
    }
}

void SceneLoop::OnComponentDisabled(Component* c) {
    for (auto& h : hooks_)
        h.Remove(c);
}

void SceneLoop::DropHook(Component* c, HookSlot slot) {
    c->hookMissing_ |= HookBit(slot);
    hooks_[static_cast<int>(slot)].Remove(c);
}

void SceneLoop::QueueDestroy(GameObject* object) {
    if (object->destroyQueued_) return;
    object->destroyQueued_ = true;
    destroyObjects_.emplace_back(object);
}

void SceneLoop::QueueDestroy(Component* component) { destroyComponents_.emplace_back(component); }

void SceneLoop::RunPendingStarts() {
    if (pendingStarts_.empty()) return;
    // Starts queued by these Starts wait for the next pass, as components created in Start do.
    startBatch_.swap(pendingStarts_);
    for (auto& ref : startBatch_) {
        Component* c = ref.Get();
        if (!c) continue;
        c->startQueued_ = false;
        // Disabled before its first frame: Start waits for the next enable.
        if (!c->isActiveAndEnabled()) continue;
        c->started_ = true;
        CallHook("Start", c, [c] { c->Start(); });
    }
    startBatch_.clear();
}

void SceneLoop::RunHook(HookSlot slot) {
    switch (slot) {
    case HookSlot::FixedUpdate:
        hooks_[0].ForEach([](Component* c) { CallHook("FixedUpdate", c, [c] { c->FixedUpdate(); }); });
        break;
    case HookSlot::Update:
        hooks_[1].ForEach([](Component* c) { CallHook("Update", c, [c] { c->Update(); }); });
        break;
    case HookSlot::LateUpdate:
        hooks_[2].ForEach([](Component* c) { CallHook("LateUpdate", c, [c] { c->LateUpdate(); }); });
        break;
    }
}

void SceneLoop::ProcessDestroys() {
    while (!destroyComponents_.empty() || !destroyObjects_.empty()) {
        componentBatch_.swap(destroyComponents_);
        for (auto& ref : componentBatch_)
            if (Component* c = ref.Get()) Objects::DestroyImmediate(c);
        componentBatch_.clear();
        objectBatch_.swap(destroyObjects_);
        for (auto& ref : objectBatch_)
            if (GameObject* g = ref.Get()) g->DestroyNow();
        objectBatch_.clear();
    }
}

} // namespace Engine
