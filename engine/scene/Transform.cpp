/*
 * Keeps a local position, rotation and scale, and works out the world pose from them on demand.
 * Setters write the local values and call MarkDirty, which invalidates the cached matrices of the
 * whole subtree and tells the watchers; the next read rebuilds them through UpdateWorld, ancestors
 * first. World-space setters convert into the parent's space and then take the same path. The
 * hierarchy is held twice, as pointers in children_ and as ownership in the parent object's
 * ownedChildren_, and the two must stay in the same order.
 */
#include "engine/scene/Transform.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

namespace Engine {

Transform::~Transform() {
    // Watchers may outlive the transform (an object's components go after its transform).
    while (Watcher* w = watchers_) {
        watchers_ = w->next_;
        w->watched_ = nullptr;
        w->prev_ = w->next_ = nullptr;
    }
}

void Transform::Watcher::StopWatching() {
    if (watched_) watched_->RemoveWatcher(*this);
}

// The links live in the watcher itself, so it can be in one list at a time and leaves its old
// transform first. New watchers go to the front and are told first.
void Transform::AddWatcher(Watcher& watcher) {
    if (watcher.watched_ == this) return;
    watcher.StopWatching();
    watcher.watched_ = this;
    watcher.prev_ = nullptr;
    watcher.next_ = watchers_;
    if (watchers_) watchers_->prev_ = &watcher;
    watchers_ = &watcher;
}

void Transform::RemoveWatcher(Watcher& watcher) {
    if (watcher.watched_ != this) return;
    // A watcher with no predecessor is the head of the list, so the head has to move on instead.
    if (watcher.prev_)
        watcher.prev_->next_ = watcher.next_;
    else
        watchers_ = watcher.next_;
    if (watcher.next_) watcher.next_->prev_ = watcher.prev_;
    watcher.watched_ = nullptr;
    watcher.prev_ = watcher.next_ = nullptr;
}

// A watcher must stay linked during its callback, because its next_ is read after the call
// returns. The same holds in MarkDirty.
void Transform::NotifyLayerChanged() {
    for (Watcher* w = watchers_; w; w = w->next_)
        w->LayerChanged();
}

// Runs through the subtree even if it is already dirty, so each change raises version_ and reaches
// the watchers whether or not the pose was read in between.
void Transform::MarkDirty() {
    dirty_ = true;
    inverseDirty_ = true;
    ++version_;
    for (Watcher* w = watchers_; w; w = w->next_)
        w->TransformChanged();
    for (Transform* c : children_)
        c->MarkDirty();
}

uint64_t Transform::version() const { return version_; }

// Scale applies first, then rotation, then translation. Under an unrotated parent at (10,0,0) with
// scale 2, a child at local (1,0,0) lands at (12,0,0). The rotation is cached apart from the
// matrix, where it would be mixed with scale.
void Transform::UpdateWorld() const {
    if (!dirty_) return;
    glm::mat4 local = glm::translate(glm::mat4(1), localPosition_) * glm::mat4_cast(localRotation_) *
                      glm::scale(glm::mat4(1), localScale_);
    if (parent_) {
        world_ = parent_->localToWorldMatrix() * local;
        worldRotation_ = glm::normalize(parent_->rotation() * localRotation_);
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
    }
    dirty_ = false;
}

void Transform::SetLocalPosition(const glm::vec3& p) {
    localPosition_ = p;
    MarkDirty();
}
void Transform::SetLocalRotation(const glm::quat& q) {
    localRotation_ = glm::normalize(q);
    MarkDirty();
}
void Transform::SetLocalScale(const glm::vec3& s) {
    localScale_ = s;
    MarkDirty();
}

glm::vec3 Transform::position() const {
    UpdateWorld();
    return glm::vec3(world_[3]);
}
glm::quat Transform::rotation() const {
    UpdateWorld();
    return worldRotation_;
}
// Multiplies the scales up the chain axis by axis and ignores rotation, so it is only approximate
// when a parent with uneven scale has rotated children.
glm::vec3 Transform::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

// The inverse of the example in UpdateWorld: world (12,0,0) under that parent is stored as local
// (1,0,0).
void Transform::SetPosition(const glm::vec3& p) {
    SetLocalPosition(parent_ ? glm::vec3(parent_->worldToLocalMatrix() * glm::vec4(p, 1)) : p);
}
void Transform::SetRotation(const glm::quat& q) {
    // World rotation is parent times local, so the parent's inverse has to stand on the left.
    SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}
void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
    // One change, so the subtree and its watchers hear of it once.
    if (parent_) {
        localPosition_ = glm::vec3(parent_->worldToLocalMatrix() * glm::vec4(p, 1));
        localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * q);
    } else {
        localPosition_ = p;
        localRotation_ = glm::normalize(q);
    }
    MarkDirty();
}

glm::vec3 Transform::eulerAngles() const { return QuatToEuler(rotation()); }
glm::vec3 Transform::localEulerAngles() const { return QuatToEuler(localRotation_); }
void Transform::SetEulerAngles(const glm::vec3& d) { SetRotation(EulerToQuat(d)); }
void Transform::SetLocalEulerAngles(const glm::vec3& d) { SetLocalRotation(EulerToQuat(d)); }

glm::vec3 Transform::forward() const { return rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Transform::right() const { return rotation() * glm::vec3(1, 0, 0); }
glm::vec3 Transform::up() const { return rotation() * glm::vec3(0, 1, 0); }

const glm::mat4& Transform::localToWorldMatrix() const {
    UpdateWorld();
    return world_;
}
const glm::mat4& Transform::worldToLocalMatrix() const {
    // The inverse has a flag of its own because UpdateWorld refreshes only the forward matrix; it
    // is computed when first asked for after a change.
    if (inverseDirty_) {
        inverse_ = glm::inverse(localToWorldMatrix());
        inverseDirty_ = false;
    }
    return inverse_;
}
glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1));
}
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(p, 1));
}
// Uses the rotation alone, so position and scale have no effect and the length is kept.
glm::vec3 Transform::TransformDirection(const glm::vec3& d) const { return rotation() * d; }
glm::vec3 Transform::InverseTransformDirection(const glm::vec3& d) const {
    return glm::inverse(rotation()) * d;
}

void Transform::Translate(const glm::vec3& worldDelta) { SetPosition(position() + worldDelta); }
void Transform::Rotate(const glm::vec3& eulerDegrees) {
    // Multiplying on the right turns about the transform's own axes rather than the parent's.
    SetLocalRotation(localRotation_ * EulerToQuat(eulerDegrees));
}
void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
    glm::vec3 dir = target - position();
    // A target at the transform's own position gives no direction, and the rotation is left as it
    // is.
    if (glm::length(dir) > 1e-6f) SetRotation(LookRotation(dir, worldUp));
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return *t;
}

// A transform counts as a child of itself. SetParent relies on this to refuse parenting an object
// to itself as well as to a descendant.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

int Transform::GetSiblingIndex() const {
    if (parent_) {
        auto& s = parent_->children_;
        return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
    }
    if (auto* scene = gameObject().scene()) {
        auto roots = scene->GetRootGameObjects();
        return static_cast<int>(std::find(roots.begin(), roots.end(), &gameObject()) - roots.begin());
    }
    return 0;
}

// Does nothing for roots. The index is the final place, clamped to the list: moving A to 2 in A B
// C D first leaves B C D, then gives B C A D. No pose depends on sibling order, so nothing is
// marked dirty.
void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& s = parent_->children_;
    auto& owned = parent_->gameObject().ownedChildren_;
    int cur = GetSiblingIndex();
    index = std::clamp(index, 0, static_cast<int>(s.size()) - 1);
    if (cur == index) return;
    auto ownedIt = owned.begin() + cur;
    // Taken out before the erase, which would otherwise destroy the object.
    auto held = std::move(*ownedIt);
    owned.erase(ownedIt);
    owned.insert(owned.begin() + index, std::move(held));
    s.erase(s.begin() + cur);
    s.insert(s.begin() + index, this);
}

// Follows the path one direct child at a time, taking the first with a matching name, active or
// not: "Arm/Hand" looks for "Hand" under the first "Arm". A part that is not found gives null.
Transform* Transform::Find(const std::string& path) const {
    const Transform* cur = this;
    size_t start = 0;
    while (cur && start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->gameObject().name() == part) {
                next = c;
                break;
            }
        cur = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<Transform*>(cur);
}

void Transform::ReserveChildren(size_t count) {
    children_.reserve(count);
    gameObject().ownedChildren_.reserve(count);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    if (newParent && newParent->IsChildOf(this)) {
        Log::Error("Cannot parent " + gameObject().name() + " under its own descendant " +
                   newParent->gameObject().name());
        return;
    }
    // The world pose must be read while the old parent is still linked, since afterwards it would
    // come out relative to the new one.
    glm::vec3 worldPos = position();
    glm::quat worldRot = rotation();
    glm::vec3 worldScale = lossyScale();

    GameObject& go = gameObject();
    std::unique_ptr<GameObject> owned;
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        auto& list = parent_->gameObject().ownedChildren_;
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->get() == &go) {
                owned = std::move(*it);
                list.erase(it);
                break;
            }
    } else if (go.scene()) {
        owned = go.scene()->TakeRoot(&go);
    }
    // An object with neither parent nor scene has no owner to take it from, so it stays where it
    // is.
    if (!owned) return;

    parent_ = newParent;
    if (newParent) {
        newParent->children_.push_back(this);
        newParent->gameObject().ownedChildren_.push_back(std::move(owned));
        if (newParent->gameObject().scene() != go.scene())
            go.SetSceneRecursive(newParent->gameObject().scene());
    } else {
        // A detached child becomes a root of the scene it is already in; the active scene serves
        // only an object that has none.
        Scene* scene = go.scene() ? go.scene() : SceneManager::GetActiveScene();
        go.SetSceneRecursive(scene);
        scene->AddRoot(std::move(owned));
    }

    if (worldPositionStays) {
        if (newParent) {
            localPosition_ = glm::vec3(newParent->worldToLocalMatrix() * glm::vec4(worldPos, 1));
            localRotation_ = glm::normalize(glm::inverse(newParent->rotation()) * worldRot);
            // Divides out the new parent's scale: world scale 6 under a parent of 2 gives local 3.
            // An axis on which the parent's scale is 0 cannot be recovered and gets 0.
            glm::vec3 ps = newParent->lossyScale();
            localScale_ = glm::vec3(ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                                    ps.z != 0 ? worldScale.z / ps.z : 0);
        } else {
            localPosition_ = worldPos;
            localRotation_ = worldRot;
            localScale_ = worldScale;
        }
    }
    // Needed even when the local values are kept, because the same local pose means another world
    // pose under the new parent.
    MarkDirty();
    go.RefreshActivation(newParent ? newParent->gameObject().activeInHierarchy() : true);
    // Walked in place: pools re-parent an object for every coin laid or caught.
    if (go.live_)
        go.ForEachInSubtree([](GameObject& g) {
            // Indexed, with the size read each time, so a component added by a callback does not
            // invalidate the loop.
            for (size_t i = 0; i < g.components_.size(); ++i)
                g.components_[i]->OnTransformParentChanged();
        });
}

} // namespace Engine
