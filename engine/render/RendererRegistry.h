#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Engine {

class Component;
class GameObject;
class LineRenderer;
class MeshRenderer;
class ParticleSystem;
class Scene;
class SpriteRenderer;
class Transform;

// The mesh renderers, sprite renderers, line renderers and particle systems enabled in the running engine.
// Each joins as it is enabled and leaves as it is disabled or destroyed, so a frame is drawn from this list
// instead of a search through every object of every scene.
class RendererRegistry {
public:
    // Kept by each listed component: where it is listed, so it leaves in constant time, and nothing
    // dangles when the registry ends first (the engine stopping before the last scene is freed).
    struct Membership {
        RendererRegistry* registry = nullptr;
        size_t index = 0;
        // Made with its component, which may be switched on only much later (a pooled copy first
        // used mid-round): the running registry makes room for it now, so joining never grows
        // the list during play.
        Membership();
        ~Membership();
        Membership(const Membership&) = delete;
        Membership& operator=(const Membership&) = delete;
    };

    struct Drawables {
        std::vector<MeshRenderer*> meshes;
        std::vector<SpriteRenderer*> sprites;
        std::vector<ParticleSystem*> particles;
        std::vector<LineRenderer*> lines;
    };

    RendererRegistry() = default;
    ~RendererRegistry();
    RendererRegistry(const RendererRegistry&) = delete;
    RendererRegistry& operator=(const RendererRegistry&) = delete;

    // The running engine's registry; null when none runs.
    static RendererRegistry* Current();
    // Lists a mesh, sprite or line renderer or a particle system in the running engine's registry;
    // anything else, or a component already listed, is left alone.
    static void Join(Component& component, Membership& membership);
    static void Leave(Membership& membership);

    size_t size() const { return entries_.size(); }

    // The listed components of the loaded scenes, each kind in scene order: scenes as they are
    // loaded, then depth-first through each hierarchy, then by place on the object. That is the
    // order draws that sort equal keep, so the picture does not depend on when things were enabled.
    // The lists stay valid until the next call.
    const Drawables& InSceneOrder();

private:
    enum class Kind { Mesh, Sprite, Particles, Line };
    struct Entry {
        Component* component;
        Kind kind;
        Membership* membership;
    };
    // A listed component of a loaded scene and where its key lies in keys_.
    struct Placed {
        size_t entry;
        uint32_t keyStart;
        uint32_t keyLength;
    };

    // Sibling places by transform for one frame: open addressing over storage that keeps its size,
    // where a hash map would make and free a node for every transform every frame.
    class SiblingTable {
    public:
        void Clear();
        // Null when `transform` has not been added.
        const uint32_t* Find(const Transform* transform) const;
        void Add(const Transform* transform, uint32_t index);

    private:
        size_t Slot(const Transform* transform) const;
        std::vector<std::pair<const Transform*, uint32_t>> slots_;
        size_t used_ = 0;
    };

    // Appends the scene-order key of `component` to keys_; false when it is in no loaded scene.
    bool AppendKey(const Component& component);
    uint32_t SiblingIndex(const Transform& transform, const Scene& scene);

    std::vector<Entry> entries_;
    // Memberships made while this registry runs and not yet gone: the most that can be listed.
    size_t members_ = 0;
    Drawables drawables_;
    // Scratch for InSceneOrder, kept so a steady frame allocates little.
    std::vector<Scene*> scenes_;
    std::vector<uint32_t> keys_;
    std::vector<Placed> placed_;
    std::vector<const Transform*> path_;
    std::vector<GameObject*> roots_;
    SiblingTable siblingIndex_;
};

} // namespace Engine
