/*
 * Keeps one queue of copies per pool id, fills the queues once from the pooling data and hands
 * copies out from the front. A request takes a waiting copy or instantiates another, places it and
 * then activates it; a returned copy joins the back of its queue, and the element's waiting flag
 * stops it from standing there twice. Elements report moves away from the pool's parent, and the
 * level events use that list to bring the copies back before switching off whatever is still
 * active. Initialize needs the main manager and its event manager to exist already.
 */
#include "game/pooling/PoolingManager.h"

#include <stdexcept>
#include <string>

#include "engine/core/Log.h"
#include "engine/files/FieldVisitor.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Objects.h"
#include "game/core/EventManager.h"
#include "game/core/MainManager.h"
#include "game/pooling/PoolElement.h"

namespace Orvo::Managers::Pool {

using Engine::GameObject;
using Engine::Transform;

namespace {
// glm takes w first, so this is no rotation.
const glm::quat kIdentity{1, 0, 0, 0};
// Moves of copies out of the pool listed before the list has to grow: hundreds of rounds.
constexpr size_t kMovedCopiesRoom = 1024;
} // namespace

void PoolingManager::VisitFields(Engine::FieldVisitor& v) {
    v.Field("poolingData", poolingData);
    v.Field("poolParent", poolParent);
    v.Field("testPoolId", testPoolId);
}

PoolElement& PoolingManager::Adopt(GameObject& copy, const PoolObject& entry, PoolID poolId) {
    auto* element = copy.GetComponent<PoolElement>();
    if (!element)
        throw std::runtime_error("Pool '" + entry.poolName + "': the template '" +
                                 (entry.objectPrefab ? entry.objectPrefab->path() : std::string("?")) +
                                 "' carries no PoolElement");
    element->Initialize(entry.goBackOnDisable, poolId);
    // Until this is set, the element's GoBackToPool and its parent-change report find no owner and
    // do nothing.
    element->pool = Engine::Ref<PoolingManager>(this);
    return *element;
}

void PoolingManager::Initialize() {
    if (isInitialized) return;
    if (!poolingData)
        throw std::runtime_error("PoolingManager on '" + gameObject().name() + "' has no poolingData");
    // Pool data made in code has no file and skipped the load's checks; loaded data passed them.
    poolingData->CheckEntries(poolingData->path().empty() ? std::string("ScriptablePooling")
                                                          : poolingData->path());
    // A call that threw on missing or bad data can be repeated; past this point a later call
    // returns at once, so copies and listeners are not doubled.
    isInitialized = true;
    // Every catch moves coins under the magnet, and each move is listed until the level ends;
    // the list's room is made here so that a level's rounds add to it without allocating.
    parentsChangedPoolObjects.reserve(kMovedCopiesRoom);
    const auto& entries = poolingData->poolObjects;
    for (size_t k = 0; k < entries.size(); ++k) {
        const PoolObject& entry = entries[k];
        auto id = static_cast<PoolID>(k);
        // Creates the queue even for an entry with a count of zero, so HasPool knows the pool
        // before its first copy exists.
        objectPools[id];
        for (int32_t n = 0; n < entry.objectCount; ++n) {
            // CheckEntries has refused a positive count without a template, so there is a prefab
            // to dereference here.
            GameObject* copy = Engine::Objects::Instantiate(*entry.objectPrefab, poolParent.Get());
            // Inactive before its element knows it may go back, so a fresh copy never queues
            // itself on the way in.
            copy->SetActive(false);
            Adopt(*copy, entry, id);
            Enqueue(id, *copy);
        }
    }
    auto* bus = MainManager::Instance()->EventManager();
    bus->Register(EventTypes::LevelRestart, Events::EventListener::Of<&PoolingManager::ResetPool>(this),
                  false);
    bus->Register(EventTypes::LevelFinish, Events::EventListener::Of<&PoolingManager::ResetPool>(this),
                  false);
}

void PoolingManager::Start() {
    // Initialize makes the copies while the manager scene is still coming in, so none has woken.
    // A waiting copy that is switched off goes back to no queue twice.
    for (auto& [id, queue] : objectPools)
        queue.ForEach([](const Engine::Ref<GameObject>& ref) {
            GameObject* copy = ref.Get();
            if (!copy || copy->activeSelf()) return;
            copy->SetActive(true);
            // With goBackOnDisable this leads back into Enqueue, where the waiting flag ends it;
            // the queue must not change while ForEach is walking it.
            copy->SetActive(false);
        });
}

GameObject* PoolingManager::TakeWaiting(PoolID poolId) {
    auto& queue = objectPools[poolId];
    // Copies destroyed while they waited are dropped on the way to the first live one, so the
    // queue shrinks by more than one when it holds dead entries.
    while (!queue.empty()) {
        GameObject* copy = queue.front().Get();
        queue.pop_front();
        if (!copy) continue;
        // Without this, Enqueue would take the copy for one still waiting and ignore its return,
        // and the pool would lose it.
        if (auto* element = copy->GetComponent<PoolElement>()) element->waiting = false;
        return copy;
    }
    return nullptr;
}

GameObject* PoolingManager::Grow(PoolID poolId, const glm::vec3& position, const glm::quat& rotation) {
    if (!poolingData) return nullptr;
    const std::string name = PoolIDName(poolId);
    // Searches by name, while Initialize goes by position. For WaterSplash, value 1, the start-up
    // copies come from entry 1, but a dry pool uses the first entry named "WaterSplash" that has a
    // template; names and order must agree for both to give the same kind of copy.
    for (const PoolObject& entry : poolingData->poolObjects) {
        if (entry.poolName != name || !entry.objectPrefab) continue;
        GameObject* copy = Engine::Objects::Instantiate(*entry.objectPrefab, position, rotation);
        copy->transform().SetParent(poolParent.Get(), true);
        Adopt(*copy, entry, poolId);
        // The copy goes straight to the caller without being queued; it enters the queue for the
        // first time when it is handed back.
        return copy;
    }
    return nullptr;
}

GameObject* PoolingManager::Request(PoolID poolId, const glm::vec3& position, const glm::quat& rotation,
                                    const glm::vec3* targetScale) {
    GameObject* copy = TakeWaiting(poolId);
    if (copy) {
        // Without a target scale, a reused copy keeps the scale its last user left on it.
        if (targetScale) copy->transform().SetLocalScale(*targetScale);
        copy->transform().SetPositionAndRotation(position, rotation);
    } else {
        copy = Grow(poolId, position, rotation);
        if (!copy) return nullptr;
        if (targetScale) copy->transform().SetLocalScale(*targetScale);
    }
    // Activation comes after scale and pose, so code that runs when a reused copy is switched on
    // does not see the place of its previous use.
    copy->SetActive(true);
    return copy;
}

GameObject* PoolingManager::GetGameObjectById(PoolID poolId, const glm::vec3& position,
                                              const glm::quat& rotation) {
    return Request(poolId, position, rotation, nullptr);
}

GameObject* PoolingManager::GetGameObjectById(PoolID poolId, const glm::vec3& position,
                                              const glm::quat& rotation, const glm::vec3& targetScale) {
    return Request(poolId, position, rotation, &targetScale);
}

GameObject* PoolingManager::GetGameObjectById(PoolID poolId) {
    return Request(poolId, glm::vec3(0), kIdentity, nullptr);
}

GameObject* PoolingManager::GetGameObjectById(PoolID poolId, const Transform& objectTransform) {
    return Request(poolId, objectTransform.position(), objectTransform.rotation(), nullptr);
}

GameObject* PoolingManager::GetGameObjectById(PoolID poolId, const glm::vec3& position) {
    return Request(poolId, position, kIdentity, nullptr);
}

GameObject* PoolingManager::Particle(PoolID poolId, const glm::vec3& position, const glm::vec3& targetScale,
                                     const glm::vec3* targetRotation, const Transform* parentInfo) {
    GameObject* copy = Request(poolId, position, kIdentity, nullptr);
    if (!copy) return nullptr;
    copy->transform().SetLocalScale(targetScale);
    // The copy goes under the parent of `parentInfo`, not under `parentInfo` itself. Leaving
    // `poolParent` makes its element report the move, which is how ResetPool finds it again.
    if (parentInfo) copy->transform().SetParent(parentInfo->parent(), true);
    if (targetRotation) copy->transform().SetEulerAngles(*targetRotation);
    // Started once scale, parent and rotation are final. A copy without a particle system is still
    // returned, just with nothing to play.
    if (auto* effect = copy->GetComponentInChildren<Engine::ParticleSystem>()) effect->Play();
    return copy;
}

GameObject* PoolingManager::GetParticleById(PoolID poolId, const glm::vec3& position,
                                            const glm::vec3& targetScale, const glm::vec3& targetRotation,
                                            const Transform* parentInfo) {
    return Particle(poolId, position, targetScale, &targetRotation, parentInfo);
}

GameObject* PoolingManager::GetParticleById(PoolID poolId, const glm::vec3& position,
                                            const glm::vec3& targetScale, const Transform* parentInfo) {
    return Particle(poolId, position, targetScale, nullptr, parentInfo);
}

GameObject* PoolingManager::GetParticleById(PoolID poolId, const Transform& referance) {
    // Only the position of `referance` is used; its rotation, scale and parent have no effect on
    // the copy.
    return GetParticleById(poolId, referance.position(), glm::vec3(1), nullptr);
}

GameObject* PoolingManager::GetParticleById(PoolID poolId, const Transform& referance,
                                            const glm::vec3& targetScale) {
    return GetParticleById(poolId, referance.position(), targetScale, nullptr);
}

// Every return to a queue ends here, as do the start-up copies. A copy already waiting keeps its
// place instead of moving to the back.
void PoolingManager::Enqueue(PoolID poolId, GameObject& copy) {
    auto* element = copy.GetComponent<PoolElement>();
    if (element) {
        if (element->waiting) return;
        element->waiting = true;
    }
    objectPools[poolId].push_back(Engine::Ref<GameObject>(&copy));
}

void PoolingManager::GoBackToPool(PoolElement& elementToGoBackToPool) {
    // Reached from PoolElement::OnDisable while the copy is being switched off, so it only queues.
    // A copy under a foreign parent stays on the moved list until the next reset.
    Enqueue(elementToGoBackToPool.PoolId(), elementToGoBackToPool.gameObject());
}

void PoolingManager::GoBackToPool(GameObject& poolObject) {
    auto* element = poolObject.GetComponent<PoolElement>();
    if (!element) {
        Engine::Log::Error("GoBackToPool: '" + poolObject.name() +
                           "' carries no PoolElement and belongs to no pool");
        return;
    }
    poolObject.transform().SetParent(poolParent.Get(), true);
    Enqueue(element->PoolId(), poolObject);
}

void PoolingManager::GoBackToPool(PoolID poolId, GameObject& objectToAddPool) {
    // For a copy with goBackOnDisable the deactivation may already have queued it; the waiting
    // flag then turns the call below into a no-op.
    objectToAddPool.SetActive(false);
    Enqueue(poolId, objectToAddPool);
}

void PoolingManager::PoolElementParentChanged(PoolElement& parentChangedObject) {
    // A copy moved twice between resets is listed twice; the reset then merely sets the same
    // parent again.
    parentsChangedPoolObjects.emplace_back(&parentChangedObject);
}

void PoolingManager::OnPoolElementDestroyed(PoolElement& destroyedPoolElement) {
    Engine::Log::Info("element Destroyed : " + destroyedPoolElement.ToString());
}

void PoolingManager::GetTestGameObject() { GetGameObjectById(testPoolId); }

void PoolingManager::ResetPool(Events::EventArgs*) {
    // Walks a copy: moving a copy also tells the elements nested in it, which report themselves
    // while the walk is still going.
    auto moved = parentsChangedPoolObjects;
    // Moved copies come back first because the search below looks only under `poolParent`; one
    // left outside would not be switched off.
    for (auto& ref : moved)
        if (auto* element = ref.Get()) element->transform().SetParent(poolParent.Get(), true);
    parentsChangedPoolObjects.clear();
    if (!poolParent) return;
    std::vector<Engine::Ref<PoolElement>> inUse;
    for (auto* element : poolParent->gameObject().GetComponentsInChildren<PoolElement>(false))
        inUse.emplace_back(element);
    // Deactivating a copy runs its callbacks, so the list is gathered beforehand and held as refs:
    // a copy destroyed meanwhile reads empty and is skipped. Copies with goBackOnDisable queue
    // themselves here; the others are only switched off.
    for (auto& ref : inUse)
        if (auto* element = ref.Get()) element->gameObject().SetActive(false);
}

std::vector<GameObject*> PoolingManager::Waiting(PoolID poolId) const {
    std::vector<GameObject*> out;
    // Looks the pool up with find, so asking about an unknown id does not create an empty queue
    // and change what HasPool answers.
    auto it = objectPools.find(poolId);
    if (it == objectPools.end()) return out;
    it->second.ForEach([&](const Engine::Ref<GameObject>& ref) {
        if (auto* copy = ref.Get()) out.push_back(copy);
    });
    return out;
}

std::vector<PoolElement*> PoolingManager::ParentsChangedPoolObjects() const {
    std::vector<PoolElement*> out;
    for (auto& ref : parentsChangedPoolObjects)
        if (auto* element = ref.Get()) out.push_back(element);
    return out;
}

} // namespace Orvo::Managers::Pool
