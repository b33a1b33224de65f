/*
 * Lists the enabled drawable components and puts them in scene order on request. An entry and its
 * component's Membership refer to each other, which lets Leave remove an entry without a search.
 * InSceneOrder gives each entry a key of integers describing its place in the hierarchy, sorts by
 * those keys and deals the components out by kind. Its working lists are members that are cleared
 * and refilled, so their storage is reused from call to call.
 */
#include "engine/render/RendererRegistry.h"

#include <algorithm>

#include "engine/core/Context.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"

namespace Engine {

// Memberships can outlive the registry; with a null pointer their later Leave does nothing.
RendererRegistry::~RendererRegistry() {
    for (Entry& e : entries_)
        e.membership->registry = nullptr;
}

// Makes room for an entry as soon as a component exists, listed or not, so that Join need not grow
// the list when it is enabled. Growth at least doubles: a fifth member at capacity 4 reserves 8.
RendererRegistry::Membership::Membership() {
    RendererRegistry* registry = Current();
    if (!registry) return;
    ++registry->members_;
    std::vector<Entry>& entries = registry->entries_;
    if (entries.capacity() < registry->members_)
        entries.reserve(std::max(registry->members_, 2 * entries.capacity()));
}

// Looked up without being made: a component may outlive its run's registry, or die as it ends.
RendererRegistry::Membership::~Membership() {
    Context* context = Context::TryCurrent();
    RendererRegistry* running = context ? context->FindState<RendererRegistry>() : nullptr;
    // A membership made without a current context was not counted, so the check keeps the unsigned
    // count from wrapping below 0.
    if (running && running->members_ > 0) --running->members_;
}

RendererRegistry* RendererRegistry::Current() {
    Context* context = Context::TryCurrent();
    return context ? &context->State<RendererRegistry>() : nullptr;
}

void RendererRegistry::Join(Component& component, Membership& membership) {
    // Joining again while listed changes nothing, so a component has at most one entry.
    if (membership.registry) return;
    // The kind is settled once here, which lets InSceneOrder use static_cast. A component of
    // another type stays unlisted.
    Kind kind;
    if (dynamic_cast<MeshRenderer*>(&component))
        kind = Kind::Mesh;
    else if (dynamic_cast<SpriteRenderer*>(&component))
        kind = Kind::Sprite;
    else if (dynamic_cast<ParticleSystem*>(&component))
        kind = Kind::Particles;
    else if (dynamic_cast<LineRenderer*>(&component))
        kind = Kind::Line;
    else
        return;
    RendererRegistry* registry = Current();
    if (!registry) return;
    membership.registry = registry;
    membership.index = registry->entries_.size();
    registry->entries_.push_back({&component, kind, &membership});
}

void RendererRegistry::Leave(Membership& membership) {
    RendererRegistry* registry = membership.registry;
    if (!registry) return;
    auto& entries = registry->entries_;
    // The list has no order of its own (InSceneOrder gives one), so the last entry fills the gap.
    if (membership.index + 1 != entries.size()) {
        // With five entries, leaving index 1 moves entry 4 there and sets its membership's index
        // to 1. Without that update, its own Leave would later use a stale position.
        entries[membership.index] = entries.back();
        entries[membership.index].membership->index = membership.index;
    }
    entries.pop_back();
    membership.registry = nullptr;
    membership.index = 0;
}

void RendererRegistry::SiblingTable::Clear() {
    // Empties the slots but keeps their number, so the next fill does not have to grow the table
    // again.
    std::fill(slots_.begin(), slots_.end(), std::pair<const Transform*, uint32_t>{nullptr, 0});
    used_ = 0;
}

// Returns the slot that holds the transform, or the empty one where it would go, stepping forward
// past slots taken by others. The mask needs a power-of-two size and the loop needs an empty slot;
// Add provides both.
size_t RendererRegistry::SiblingTable::Slot(const Transform* transform) const {
    // Objects are at least 16 bytes apart, so the low bits carry nothing; the multiplier spreads the rest.
    const auto bits = reinterpret_cast<uintptr_t>(transform) >> 4;
    const size_t mask = slots_.size() - 1;
    size_t slot = static_cast<size_t>(bits * 0x9E3779B97F4A7C15ull) & mask;
    while (slots_[slot].first && slots_[slot].first != transform)
        slot = (slot + 1) & mask;
    return slot;
}

const uint32_t* RendererRegistry::SiblingTable::Find(const Transform* transform) const {
    // Before the first Add there is no slot to probe.
    if (slots_.empty()) return nullptr;
    const auto& slot = slots_[Slot(transform)];
    return slot.first ? &slot.second : nullptr;
}

void RendererRegistry::SiblingTable::Add(const Transform* transform, uint32_t index) {
    // Kept at most half full, so a search ends soon at an empty slot.
    if ((used_ + 1) * 2 > slots_.size()) {
        // Sizes run 64, 128, 256 and so on. The 33rd transform in 64 slots gives 33 * 2 = 66,
        // above 64, so the table doubles. Slots depend on the mask, so old entries are added
        // afresh, and used_ restarts because those calls count them again.
        std::vector<std::pair<const Transform*, uint32_t>> old(std::max<size_t>(slots_.size() * 2, 64));
        old.swap(slots_);
        used_ = 0;
        for (const auto& [t, i] : old)
            if (t) Add(t, i);
    }
    auto& slot = slots_[Slot(transform)];
    // Adding a transform that is already present just replaces its index.
    if (!slot.first) ++used_;
    slot = {transform, index};
}

uint32_t RendererRegistry::SiblingIndex(const Transform& transform, const Scene& scene) {
    if (const uint32_t* found = siblingIndex_.Find(&transform)) return *found;
    // Every sibling is indexed at once, so a parent of many listed children is read only once.
    if (const Transform* parent = transform.parent()) {
        const auto& children = parent->children();
        for (size_t i = 0; i < children.size(); ++i)
            siblingIndex_.Add(children[i], static_cast<uint32_t>(i));
    } else {
        scene.GetRootGameObjects(roots_);
        for (size_t i = 0; i < roots_.size(); ++i)
            siblingIndex_.Add(&roots_[i]->transform(), static_cast<uint32_t>(i));
    }
    const uint32_t* found = siblingIndex_.Find(&transform);
    return found ? *found : 0;
}

// Appends the component's sort key to keys_. Returns false, with keys_ unchanged, when its
// object's scene is not among those gathered by InSceneOrder, which then leaves the component out.
bool RendererRegistry::AppendKey(const Component& component) {
    const GameObject& object = component.gameObject();
    const auto scene = std::find(scenes_.begin(), scenes_.end(), object.scene());
    if (scene == scenes_.end()) return false;
    path_.clear();
    for (const Transform* t = &object.transform(); t; t = t->parent())
        path_.push_back(t);
    // The scene, each place down from the root, a 0 that puts an object's own components before
    // its children (whose places count from 1), then the place among the object's components.
    keys_.push_back(static_cast<uint32_t>(scene - scenes_.begin()));
    // path_ runs from the object up to its root, so it is read backwards. In scene 0, the third
    // component on the second child of the first root gets 0, 1, 2, 0, 2; a component on that root
    // itself starts 0, 1, 0 and sorts earlier.
    for (auto t = path_.rbegin(); t != path_.rend(); ++t)
        keys_.push_back(SiblingIndex(**t, **scene) + 1);
    keys_.push_back(0);
    const auto& components = object.components();
    const auto slot = std::find_if(components.begin(), components.end(),
                                   [&](const auto& c) { return c.get() == &component; });
    keys_.push_back(static_cast<uint32_t>(slot - components.begin()));
    return true;
}

// The result is a member that the next call refills, so callers should not hold the reference
// across calls.
const RendererRegistry::Drawables& RendererRegistry::InSceneOrder() {
    drawables_.meshes.clear();
    drawables_.sprites.clear();
    drawables_.particles.clear();
    drawables_.lines.clear();
    scenes_.clear();
    for (int i = 0; i < SceneManager::sceneCount(); ++i)
        scenes_.push_back(SceneManager::GetSceneAt(i));
    keys_.clear();
    placed_.clear();
    // Objects may have moved among their siblings since the last call, so places are looked up
    // anew.
    siblingIndex_.Clear();
    for (size_t i = 0; i < entries_.size(); ++i) {
        const auto start = static_cast<uint32_t>(keys_.size());
        // Keys differ in length and lie end to end in keys_. Each is remembered by offset, as a
        // pointer would dangle when keys_ grows.
        if (AppendKey(*entries_[i].component))
            placed_.push_back({i, start, static_cast<uint32_t>(keys_.size()) - start});
    }
    std::sort(placed_.begin(), placed_.end(), [&](const Placed& a, const Placed& b) {
        const uint32_t* ka = keys_.data() + a.keyStart;
        const uint32_t* kb = keys_.data() + b.keyStart;
        return std::lexicographical_compare(ka, ka + a.keyLength, kb, kb + b.keyLength);
    });
    // One pass over the sorted entries leaves each list in scene order; the order between
    // different kinds is not kept.
    for (const Placed& p : placed_) {
        Component* c = entries_[p.entry].component;
        switch (entries_[p.entry].kind) {
        case Kind::Mesh: drawables_.meshes.push_back(static_cast<MeshRenderer*>(c)); break;
        case Kind::Sprite: drawables_.sprites.push_back(static_cast<SpriteRenderer*>(c)); break;
        case Kind::Particles: drawables_.particles.push_back(static_cast<ParticleSystem*>(c)); break;
        case Kind::Line: drawables_.lines.push_back(static_cast<LineRenderer*>(c)); break;
        }
    }
    return drawables_;
}

} // namespace Engine
