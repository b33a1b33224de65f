#pragma once
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/HookList.h"

namespace Engine {

class Component;
class GameObject;

// The scene layer's share of the frame loop: the components that take each per-frame hook, the
// Starts still to run and the destroys that wait for the end of the frame. The runtime calls its
// phases in frame order; components and objects feed it as they are enabled, disabled and
// destroyed.
class SceneLoop {
public:
    SceneLoop();

    void OnComponentEnabled(Component* c);
    void OnComponentDisabled(Component* c);
    // The class does not override this hook: drop the component from its list for good.
    void DropHook(Component* c, HookSlot slot);
    void QueueDestroy(GameObject* object);
    void QueueDestroy(Component* component);

    // Starts queued so far run now; those queued by these Starts wait for the next call.
    void RunPendingStarts();
    void RunHook(HookSlot slot);
    void ProcessDestroys();

    size_t HookCount(HookSlot slot) const { return hooks_[static_cast<int>(slot)].Size(); }

private:
    HookList hooks_[kHookSlotCount];
    // Swapped with the queues each frame, so neither side loses its capacity.
    std::vector<Ref<Component>> pendingStarts_, startBatch_;
    std::vector<Ref<GameObject>> destroyObjects_, objectBatch_;
    std::vector<Ref<Component>> destroyComponents_, componentBatch_;
};

} // namespace Engine
