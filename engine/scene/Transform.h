#pragma once
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/math/Rotation.h"
#include "engine/scene/Component.h"

namespace Engine {

// Local pose (position, rotation, scale) under an optional parent; the world pose is derived and
// cached until something above or at this transform changes.
class Transform final : public Component {
public:
    // Hears of changes to the transform it watches: its world pose (also when a parent moves) and
    // its object's layer. Systems that mirror transforms elsewhere keep lists of what changed
    // instead of comparing every transform they hold each frame. A watcher watches at most one
    // transform; it is told synchronously, and must not add or remove watchers while it is.
    class Watcher {
    public:
        Watcher() = default;
        Watcher(const Watcher&) = delete;
        Watcher& operator=(const Watcher&) = delete;

        virtual void TransformChanged() = 0;
        virtual void LayerChanged() = 0;

        Transform* watched() const { return watched_; }
        void StopWatching();

    protected:
        virtual ~Watcher() { StopWatching(); }

    private:
        friend class Transform;
        Transform* watched_ = nullptr;
        // Linked both ways, so that one of many watchers on a transform (an object of many
        // colliders) leaves in constant time.
        Watcher* prev_ = nullptr;
        Watcher* next_ = nullptr;
    };

    Transform() = default;
    ~Transform() override;
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    // Starts telling `watcher` of this transform's changes; it stops watching any other first.
    void AddWatcher(Watcher& watcher);
    void RemoveWatcher(Watcher& watcher);

    glm::vec3 localPosition() const { return localPosition_; }
    glm::quat localRotation() const { return localRotation_; }
    glm::vec3 localScale() const { return localScale_; }
    void SetLocalPosition(const glm::vec3& p);
    void SetLocalRotation(const glm::quat& q);
    void SetLocalScale(const glm::vec3& s);

    glm::vec3 position() const;
    glm::quat rotation() const;
    glm::vec3 lossyScale() const;
    void SetPosition(const glm::vec3& p);
    void SetRotation(const glm::quat& q);
    void SetPositionAndRotation(const glm::vec3& p, const glm::quat& q);

    // Euler angles in degrees, applied z, then x, then y.
    glm::vec3 eulerAngles() const;
    glm::vec3 localEulerAngles() const;
    void SetEulerAngles(const glm::vec3& degrees);
    void SetLocalEulerAngles(const glm::vec3& degrees);

    glm::vec3 forward() const;
    glm::vec3 right() const;
    glm::vec3 up() const;

    const glm::mat4& localToWorldMatrix() const;
    const glm::mat4& worldToLocalMatrix() const;
    glm::vec3 TransformPoint(const glm::vec3& p) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
    glm::vec3 TransformDirection(const glm::vec3& d) const;
    glm::vec3 InverseTransformDirection(const glm::vec3& d) const;

    void Translate(const glm::vec3& worldDelta);
    void Rotate(const glm::vec3& eulerDegrees);
    void LookAt(const glm::vec3& worldTarget, const glm::vec3& worldUp = {0, 1, 0});

    Transform* parent() const { return parent_; }
    Transform& root();
    // worldPositionStays keeps the world pose; otherwise the local pose is kept.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const { return children_.at(static_cast<size_t>(index)); }
    const std::vector<Transform*>& children() const { return children_; }
    // Makes room for `count` children in all, so that parenting up to that many here allocates
    // nothing: a parent that gathers pooled objects mid-round makes its room as it is set up.
    void ReserveChildren(size_t count);
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    // Finds a descendant by a "/"-separated path of names.
    Transform* Find(const std::string& path) const;
    bool IsChildOf(const Transform* other) const;

    // Bumped on every change of this transform's world pose (also through its parents); physics
    // uses it to notice transforms moved by code.
    uint64_t version() const;

private:
    friend class GameObject;
    friend class SceneManager;
    friend class SceneBuilderAccess;
    void MarkDirty();
    void UpdateWorld() const;
    void NotifyLayerChanged();

    glm::vec3 localPosition_{0};
    glm::quat localRotation_{1, 0, 0, 0};
    glm::vec3 localScale_{1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;

    mutable glm::mat4 world_{1};
    mutable glm::quat worldRotation_{1, 0, 0, 0};
    mutable bool dirty_ = true;
    // The inverse of world_, made when first asked for after a change: bodies under a parent that
    // stays put have their poses written back through it at every step.
    mutable glm::mat4 inverse_{1};
    mutable bool inverseDirty_ = true;
    uint64_t version_ = 0;
    Watcher* watchers_ = nullptr;
};

} // namespace Engine
