/*
 * Turns scene and template JSON into trees of GameObjects, and writes objects back out as JSON.
 * Building has two passes: the first creates objects, attaches components and queues each scene
 * reference in a RefScope, the second resolves the queue once the targets exist. A template used
 * inside another file is built and resolved in its own scope before the outer file's changes are
 * applied to the copy. Until the end the Builder owns the roots, so a fault in either pass frees
 * them before they reach a scene or parent. Instantiate then attaches the finished root and
 * switches it live, in that order.
 */
#include "engine/files/SceneBuilder.h"

#include <map>

#include "engine/core/Context.h"
#include "engine/core/FileError.h"
#include "engine/core/TypeRegistry.h"
#include "engine/files/AssetDatabase.h"
#include "engine/files/JsonFieldReader.h"
#include "engine/files/Prefab.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

namespace Engine {

using nlohmann::json;

namespace {

const std::set<std::string> kObjectKeys = {"name",     "tag",   "layer",      "active",  "position",
                                           "rotation", "scale", "components", "children"};
// An instance takes its components from the template, so "components" is not accepted beside
// "prefab"; changes to them go in "overrides".
const std::set<std::string> kInstanceKeys = {"prefab",   "name",     "tag",   "layer",     "active",
                                             "position", "rotation", "scale", "overrides", "children"};

// Where scene references of one file are looked up: among the roots of a scene, or inside one
// template instance (path relative to its root, "" being the root itself).
struct RefScope {
    std::string file;
    Scene* scene = nullptr;
    // Decides how Resolve reads a path: null searches the builder's roots by name, otherwise the
    // path starts below this object.
    GameObject* root = nullptr;
    // Each entry points straight at a field inside a component, so the components must stay alive
    // and in place until Resolve has run. Moving the unique_ptr that owns an object does not move
    // the object.
    std::vector<JsonFieldReader::SceneRef> refs;
};

// One Builder serves one scene load or one instantiation. Nested templates go through the same
// Builder, so they share its object list and its component count.
class Builder {
public:
    // The returned pointer does not own the object; `built` does, until ReadChildren hands it to
    // its parent or the caller takes it out.
    GameObject* Build(const json& data, RefScope& scope, const std::string& parentPath, int depth);
    void ApplyPose(GameObject& go, const json& data, JsonFieldReader& reader);
    void Resolve(RefScope& scope);
    std::vector<std::unique_ptr<GameObject>> built;

private:
    // Never reset, so a template counts once per copy: one with 10 components placed 5 times adds
    // 50.
    size_t components_ = 0;

    GameObject* BuildInstance(const json& data, RefScope& scope, const std::string& path, int depth);
    void ReadComponents(GameObject& go, const json& list, RefScope& scope, const std::string& path);
    void ReadChildren(GameObject& go, const json& list, RefScope& scope, const std::string& path, int depth);
};

std::unique_ptr<GameObject> NewObject(const std::string& name) { return std::make_unique<GameObject>(name); }

void Adopt(GameObject& parent, std::unique_ptr<GameObject> child);

} // namespace

// Only the builder may wire parents while objects are inert; it is a friend of GameObject.
class SceneBuilderAccess {
public:
    static void AddChild(GameObject& parent, std::unique_ptr<GameObject> child) {
        Transform& pt = parent.transform();
        child->transform().parent_ = &pt;
        pt.children_.push_back(&child->transform());
        child->transform().MarkDirty();
        // The whole subtree: a template copied under a parent brings its own children along.
        child->SetSceneRecursive(parent.scene_);
        // Ownership moves last because `child` is empty afterwards. The links set above are plain
        // pointers and keep nothing alive.
        parent.ownedChildren_.push_back(std::move(child));
    }
    static void SetScene(GameObject& go, Scene* scene) { go.SetSceneRecursive(scene); }
    // `parentActive` is the state of whatever the root hangs under; an object without a parent
    // passes true. The whole subtree is marked live and inactive first, so the refresh starts from
    // the same state for every object in it.
    static void GoLive(GameObject& root, bool parentActive) {
        for (GameObject* g : root.Subtree()) {
            g->live_ = true;
            g->activeInHierarchy_ = false;
        }
        root.RefreshActivation(parentActive);
    }
    static void AddRoot(Scene& scene, std::unique_ptr<GameObject> go) {
        // Must come before the move, which leaves `go` empty.
        go->SetSceneRecursive(&scene);
        scene.AddRoot(std::move(go));
    }
    static Component* Attach(GameObject& go, const TypeInfo& type) { return go.AddComponent(type); }
};

namespace {

void Adopt(GameObject& parent, std::unique_ptr<GameObject> child) {
    SceneBuilderAccess::AddChild(parent, std::move(child));
}

// Whatever building throws that is not already a file error (a value of an unexpected kind deep
// in the tree, a component's own check) still names the file.
template <class F> auto AtFileBoundary(const std::string& file, F&& build) {
    try {
        return build();
    } catch (const FileError&) {
        // Already names its own file, which may be a nested template, so it passes on unchanged
        // instead of being put down to the outer file.
        throw;
    } catch (const std::exception& e) {
        throw FileError(file, "", "", e.what());
    }
}

// Join("", "Canvas") gives "Canvas" and Join("Canvas", "Button") gives "Canvas/Button", so paths
// never begin with a slash because of an empty parent.
std::string Join(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
}

// Applies only the keys that are present. An instance's root comes through here twice, first with
// the template's data and then with the instance's, so whatever the instance leaves out keeps the
// template's value.
void Builder::ApplyPose(GameObject& go, const json& data, JsonFieldReader& reader) {
    // False means the key is absent and `out` was not touched; a value of the wrong shape throws
    // instead.
    auto vec3 = [&](const char* key, glm::vec3& out) {
        if (!data.contains(key)) return false;
        const json& v = data[key];
        if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
            reader.Fail(key, "expected [x, y, z]");
        out = {reader.Float(v[0], key), reader.Float(v[1], key), reader.Float(v[2], key)};
        return true;
    };
    if (data.contains("name")) {
        if (!data["name"].is_string()) reader.Fail("name", "expected a string");
        go.SetName(data["name"]);
    }
    if (data.contains("tag")) {
        if (!data["tag"].is_string()) reader.Fail("tag", "expected a string");
        go.SetTag(data["tag"]);
    }
    if (data.contains("layer")) {
        const json& layer = data["layer"];
        // The integer test comes first, so 3.0 is refused. An unsigned number too big for int64_t
        // turns negative in the conversion and is caught by the test below 0.
        if (!layer.is_number_integer() || layer.get<int64_t>() < 0 || layer.get<int64_t>() > 31)
            reader.Fail("layer", "expected a layer number from 0 to 31");
        go.SetLayer(data["layer"]);
    }
    if (data.contains("active")) {
        if (!data["active"].is_boolean()) reader.Fail("active", "expected true or false");
        go.SetActive(data["active"].get<bool>());
    }
    glm::vec3 v;
    if (vec3("position", v)) go.transform().SetLocalPosition(v);
    if (vec3("rotation", v)) go.transform().SetLocalRotation(EulerToQuat(v));
    if (vec3("scale", v)) go.transform().SetLocalScale(v);
}

// Builds one object with everything below it and leaves it as the last entry of `built`, its
// children already moved under it.
GameObject* Builder::Build(const json& data, RefScope& scope, const std::string& parentPath, int depth) {
    // Depth grows by one for each child level and again on entering a template. A template that
    // contains itself would otherwise recurse until the stack ran out; here levels 0 to 64 pass
    // and 65 throws.
    if (depth > 64)
        throw FileError(scope.file, parentPath, "",
                        "objects nested too deep (a template that contains itself?)");
    if (!data.is_object()) throw FileError(scope.file, parentPath, "", "an object must be a JSON object");
    // Checked before the name is used: a name that is not a string is the file's fault, not a crash.
    if (data.contains("name") && !data["name"].is_string())
        throw FileError(scope.file, parentPath, "name", "expected a string");
    // Has to branch off before the key check below, since "prefab" is not among the plain object's
    // keys.
    if (data.contains("prefab")) return BuildInstance(data, scope, parentPath, depth);

    std::string name = data.value("name", std::string("GameObject"));
    std::string path = Join(parentPath, name);
    JsonFieldReader reader(scope.file, path, &scope.refs);
    for (auto& [key, value] : data.items())
        if (!kObjectKeys.count(key)) reader.Fail(key, "unknown field");
    auto owned = NewObject(name);
    GameObject* go = owned.get();
    // The object enters the list before its children are built, so they always land behind it and
    // ReadChildren finds them at the back.
    built.push_back(std::move(owned));
    ApplyPose(*go, data, reader);
    if (data.contains("components")) ReadComponents(*go, data["components"], scope, path);
    if (data.contains("children")) ReadChildren(*go, data["children"], scope, path, depth);
    return go;
}

void Builder::ReadComponents(GameObject& go, const json& list, RefScope& scope, const std::string& path) {
    JsonFieldReader reader(scope.file, path, &scope.refs);
    if (!list.is_array()) reader.Fail("components", "expected an array");
    if (list.size() > SceneBuilder::kMaxComponentsPerObject)
        reader.Fail("components", std::to_string(list.size()) + " components; an object holds at most " +
                                      std::to_string(SceneBuilder::kMaxComponentsPerObject));
    // The whole list is counted before anything is attached, so an object that would pass the
    // limit gets none of its components.
    components_ += list.size();
    if (components_ > SceneBuilder::kMaxComponentsPerBuild)
        reader.Fail("components", "with this object's the file holds " + std::to_string(components_) +
                                      " components; a scene or template copy holds at most " +
                                      std::to_string(SceneBuilder::kMaxComponentsPerBuild) +
                                      ", templates included");
    for (size_t i = 0; i < list.size(); ++i) {
        const json& c = list[i];
        std::string where = "components[" + std::to_string(i) + "]";
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
            reader.Fail(where, "a component needs a \"type\"");
        std::string type = c["type"];
        const TypeInfo* info = TypeRegistry::Find(type);
        // The registry may also hold types that are not components; naming one of those is refused
        // like an unknown name.
        if (!info || !info->isComponent) reader.Fail(where, "unknown component type '" + type + "'");
        Component* comp = SceneBuilderAccess::Attach(go, *info);
        if (c.contains("enabled")) {
            if (!c["enabled"].is_boolean()) reader.Fail(where + ".enabled", "expected true or false");
            comp->SetEnabled(c["enabled"].get<bool>());
        }
        // Errors in a component's fields name the type too, as in "Player/Gun (Weapon)".
        JsonFieldReader fields(scope.file, path + " (" + type + ")", &scope.refs);
        // "type" and "enabled" were dealt with above, so the reader is told to pass over them.
        fields.ReadObject(*comp, c, {"type", "enabled"});
    }
}

void Builder::ReadChildren(GameObject& go, const json& list, RefScope& scope, const std::string& path,
                           int depth) {
    if (!list.is_array()) throw FileError(scope.file, path, "children", "expected an array");
    for (auto& child : list) {
        GameObject* c = Build(child, scope, path, depth + 1);
        // The child's root is the last object built (its own children are already under it), so the
        // search from the back ends at once and a wide object stays linear to build.
        for (auto it = built.rbegin(); it != built.rend(); ++it)
            if (it->get() == c) {
                auto owned = std::move(*it);
                // A reverse iterator's base() is one place past its element, so next(it).base() is
                // the element itself: for rbegin() that is end() - 1.
                built.erase(std::next(it).base());
                Adopt(go, std::move(owned));
                break;
            }
    }
}

// The order matters: build the template, resolve its references, then apply the instance's pose,
// overrides and extra children. References in the overrides and children belong to the outer file
// and wait in `scope` for its own Resolve.
GameObject* Builder::BuildInstance(const json& data, RefScope& scope, const std::string& parentPath,
                                   int depth) {
    std::string prefabPath = data["prefab"].is_string() ? data["prefab"].get<std::string>() : "";
    // The template is not loaded yet, so an unnamed instance goes by its template path in errors.
    // Once the copy exists, the root's own name takes that place.
    JsonFieldReader reader(scope.file, Join(parentPath, data.value("name", prefabPath)), &scope.refs);
    if (prefabPath.empty()) reader.Fail("prefab", "expected a template path");
    for (auto& [key, value] : data.items())
        if (!kInstanceKeys.count(key)) reader.Fail(key, "unknown field");
    Prefab* prefab = nullptr;
    try {
        prefab = Context::Current().Get<AssetDatabase>()->Load<Prefab>(prefabPath);
    } catch (const FileError& e) {
        // Tells a template that is absent from one that exists but fails, for instance because
        // something it needs is absent in turn; hence the file must match as well. The test
        // depends on the wording of the message, so the two texts must change together.
        const bool missing =
            e.file() == prefabPath && std::string(e.what()).find("no such asset") != std::string::npos;
        reader.Fail("prefab",
                    std::string(missing ? "reference leads nowhere: " : "the template it names is broken: ") +
                        e.what());
    }
    // The template's own references stay inside the new copy.
    RefScope inner;
    inner.file = prefabPath;
    GameObject* root = Build(prefab->data(), inner, "", depth + 1);
    inner.root = root;
    // Done before the instance's children are added, so a path in the template cannot land on one
    // of them. An override of the same reference field is resolved later and wins.
    Resolve(inner);

    std::string path = Join(parentPath, data.value("name", root->name()));
    JsonFieldReader outer(scope.file, path, &scope.refs);
    ApplyPose(*root, data, outer);
    if (data.contains("overrides")) {
        const json& ov = data["overrides"];
        if (!ov.is_object()) outer.Fail("overrides", "expected {\"child path\": {\"Component\": {fields}}}");
        for (auto& [childPath, comps] : ov.items()) {
            // An empty key addresses the root of the copy. Other keys are paths below it, looked
            // up before the instance's own children exist, so only the template's objects can be
            // overridden.
            Transform* t = childPath.empty() ? &root->transform() : root->transform().Find(childPath);
            if (!t) outer.Fail("overrides." + childPath, "no such child in the template");
            if (!comps.is_object())
                outer.Fail("overrides." + childPath, "expected {\"Component\": {fields}}");
            for (auto& [type, fields] : comps.items()) {
                Component* target = nullptr;
                // If an object has two components of one type, the first is the one overridden.
                for (auto& c : t->gameObject().components())
                    if (c->TypeName() == type) {
                        target = c.get();
                        break;
                    }
                if (!target)
                    outer.Fail("overrides." + childPath + "." + type, "no such component on that object");
                JsonFieldReader fr(scope.file, Join(path, childPath) + " (" + type + ")", &scope.refs);
                if (fields.contains("enabled")) {
                    if (!fields["enabled"].is_boolean()) fr.Fail("enabled", "expected true or false");
                    target->SetEnabled(fields["enabled"].get<bool>());
                }
                fr.ReadObject(*target, fields, {"enabled"});
            }
        }
    }
    // These are added to the children the template already brought; they do not replace them.
    if (data.contains("children")) ReadChildren(*root, data["children"], scope, path, depth);
    return root;
}

void Builder::Resolve(RefScope& scope) {
    // Roots by name, in file order, so a scene of many roots and references resolves in one pass
    // over each rather than one over the roots per reference.
    std::multimap<std::string, GameObject*> roots;
    // At this point every child has moved under its parent, so `built` holds roots only.
    if (!scope.root)
        for (auto& b : built)
            roots.emplace(b->name(), b.get());
    for (auto& r : scope.refs) {
        GameObject* target = nullptr;
        if (scope.root) {
            if (r.path.empty() || r.path == ".")
                target = scope.root;
            else if (Transform* t = scope.root->transform().Find(r.path))
                target = &t->gameObject();
        } else {
            // Splits at the first slash: "Canvas/Panel/Text" gives "Canvas" and "Panel/Text",
            // while "Canvas" alone leaves `rest` empty and means the root itself.
            std::string first = r.path.substr(0, r.path.find('/'));
            std::string rest =
                r.path.find('/') == std::string::npos ? "" : r.path.substr(r.path.find('/') + 1);
            // Roots may share a name. A multimap keeps equal keys in insertion order, so the first
            // root in the file that contains `rest` wins, and one without it is passed over.
            for (auto [it, end] = roots.equal_range(first); it != end && !target; ++it) {
                if (rest.empty())
                    target = it->second;
                else if (Transform* t = it->second->transform().Find(rest))
                    target = &t->gameObject();
            }
        }
        if (!target)
            throw FileError(scope.file, r.objectPath, r.field, "reference '" + r.path + "' leads nowhere");
        // The path only finds an object; pick chooses what on it fits the field, and assign stores
        // that. A null pick or a refused assign is the file's error.
        Object* picked = r.info->pick(*target);
        if (!picked || !r.info->assign(r.ref, picked))
            throw FileError(scope.file, r.objectPath, r.field,
                            "reference '" + r.path + "' has no component of the type the field holds");
    }
    scope.refs.clear();
}

} // namespace

void SceneBuilder::LoadSceneFile(Scene& scene, const std::string& fullPath, const std::string& displayPath) {
    LoadSceneJson(scene, ReadJsonFile(fullPath, displayPath), displayPath);
}

void SceneBuilder::LoadSceneJson(Scene& scene, const json& data, const std::string& displayPath) {
    if (!data.is_object()) throw FileError(displayPath, "", "", "a scene must be a JSON object");
    for (auto& [key, value] : data.items())
        if (key != "objects") throw FileError(displayPath, "", key, "unknown field");
    auto found = data.find("objects");
    // A scene without "objects" is valid and simply adds nothing.
    if (found == data.end()) return;
    const json& objects = *found;
    if (!objects.is_array()) throw FileError(displayPath, "", "objects", "expected an array");
    AtFileBoundary(displayPath, [&] {
        Builder b;
        RefScope scope;
        scope.file = displayPath;
        scope.scene = &scene;
        for (auto& o : objects)
            b.Build(o, scope, "", 0);
        // Waits for all the roots, so an object may refer to one that stands later in the file. No
        // root joins the scene before this succeeds, so a faulty file leaves none of its objects
        // there.
        b.Resolve(scope);
        for (auto& root : b.built)
            SceneBuilderAccess::AddRoot(scene, std::move(root));
    });
}

GameObject* SceneBuilder::Instantiate(const Prefab& prefab, Transform* parent, Scene* scene) {
    Builder b;
    RefScope scope;
    scope.file = prefab.path();
    GameObject* root = AtFileBoundary(scope.file, [&] { return b.Build(prefab.data(), scope, "", 0); });
    // Must be set before Resolve, or the template's paths would be taken as starting with a root's
    // name.
    scope.root = root;
    b.Resolve(scope);
    // The children have moved under their parents, so the root is the only entry left.
    auto owned = std::move(b.built.front());
    if (parent) {
        SceneBuilderAccess::AddChild(parent->gameObject(), std::move(owned));
        SceneBuilderAccess::GoLive(*root, parent->gameObject().activeInHierarchy());
    } else {
        // `scene` counts only when there is no parent. Without either, the active scene is used,
        // and if there is none a new one is created.
        Scene* target = scene ? scene : SceneManager::GetActiveScene();
        if (!target) target = SceneManager::CreateScene("Untitled");
        SceneBuilderAccess::AddRoot(*target, std::move(owned));
        SceneBuilderAccess::GoLive(*root, true);
    }
    return root;
}

GameObject* SceneBuilder::Instantiate(const Prefab& prefab, const glm::vec3& position,
                                      const glm::quat& rotation, Transform* parent) {
    // Posed before it goes live, so Awake and OnEnable already see where it stands.
    Builder b;
    RefScope scope;
    scope.file = prefab.path();
    GameObject* root = AtFileBoundary(scope.file, [&] { return b.Build(prefab.data(), scope, "", 0); });
    scope.root = root;
    b.Resolve(scope);
    auto owned = std::move(b.built.front());
    if (parent)
        SceneBuilderAccess::AddChild(parent->gameObject(), std::move(owned));
    else {
        Scene* target = SceneManager::GetActiveScene();
        if (!target) target = SceneManager::CreateScene("Untitled");
        SceneBuilderAccess::AddRoot(*target, std::move(owned));
    }
    // These replace the pose from the template's root; its scale stays.
    root->transform().SetPosition(position);
    root->transform().SetRotation(rotation);
    // Under an inactive parent the copy starts inactive too.
    SceneBuilderAccess::GoLive(*root, parent ? parent->gameObject().activeInHierarchy() : true);
    return root;
}

// An object that is neither a component nor a data asset gives an empty JSON object, without a
// "type".
json SceneBuilder::DumpFields(Object& object) {
    json out = json::object();
    JsonFieldWriter w(out);
    if (auto* c = dynamic_cast<Component*>(&object)) {
        out["type"] = c->TypeName();
        c->VisitFields(w);
    } else if (auto* a = dynamic_cast<DataAsset*>(&object)) {
        out["type"] = a->TypeName();
        a->VisitFields(w);
    }
    return out;
}

// Writes the keys that Build reads, leaving out a tag, layer or active flag that has its default
// value. A copy of a template is written out in full, with no "prefab" key.
json SceneBuilder::DumpObject(const GameObject& go) {
    json out = json::object();
    out["name"] = go.name();
    if (go.tag() != "Untagged") out["tag"] = go.tag();
    if (go.layer() != 0) out["layer"] = go.layer();
    // Uses the object's own flag, so a child that is off only because of its parent is not written
    // as inactive.
    if (!go.activeSelf()) out["active"] = false;
    glm::vec3 p = go.transform().localPosition(), e = go.transform().localEulerAngles(),
              s = go.transform().localScale();
    out["position"] = {p.x, p.y, p.z};
    out["rotation"] = {e.x, e.y, e.z};
    out["scale"] = {s.x, s.y, s.z};
    json comps = json::array();
    for (auto& c : go.components())
        if (!dynamic_cast<Transform*>(c.get())) comps.push_back(DumpFields(*c));
    if (!comps.empty()) out["components"] = comps;
    json children = json::array();
    for (Transform* t : go.transform().children())
        children.push_back(DumpObject(t->gameObject()));
    if (!children.empty()) out["children"] = children;
    return out;
}

} // namespace Engine
