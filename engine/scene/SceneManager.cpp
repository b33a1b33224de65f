/*
 * Builds the list of scenes found under the asset roots, then keeps the loaded scenes and the
 * active one. LoadScene, LoadSceneAsync and UnloadSceneAsync only put a request in pending_, which
 * ProcessPending carries out later, while LoadNow and UnloadScene act before they return. Both
 * ways end in DoLoad and DoUnload, which keep active_ in step with scenes_. The static calls reach
 * the manager through Current(), so they work on the manager of the running Context.
 */
#include "engine/scene/SceneManager.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "engine/core/Context.h"
#include "engine/core/FileError.h"
#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneSource.h"

namespace fs = std::filesystem;

namespace Engine {
namespace {
constexpr const char* kFileEnding = ".json";

bool EndsWith(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// The scene name is the last path segment up to its first dot: "Scenes/ManagerScene.scene" gives
// "ManagerScene". Without a slash, rfind gives npos and adding 1 wraps to 0, so the whole string
// is the segment. The result points into the argument's storage.
std::string_view NameViewOf(std::string_view buildPath) {
    std::string_view leaf = buildPath.substr(buildPath.rfind('/') + 1);
    return leaf.substr(0, leaf.find('.'));
}

std::string NameOf(const std::string& buildPath) { return std::string(NameViewOf(buildPath)); }

// Lookups that return a reference need a string that outlives the call, so a miss refers to this
// one.
const std::string kNoScene;
// Operations handed out and not held by their callers any more are given out again, so that a
// scene's unload queued during play allocates nothing.
constexpr size_t kKeptOperations = 8;
} // namespace

SceneManager& SceneManager::Current() { return *Context::Current().Get<SceneManager>(); }

SceneManager::SceneManager(std::vector<std::string> assetRoots) : assetRoots_(std::move(assetRoots)) {
    // A scene's build path is its file's path under the asset folder without the ".json" of the
    // file form: "Scenes/ManagerScene.scene".
    for (auto& root : assetRoots_) {
        fs::path scenes = fs::path(root) / "Scenes";
        if (!fs::is_directory(scenes)) continue;
        std::vector<std::pair<std::string, std::string>> found;
        for (auto& entry : fs::recursive_directory_iterator(scenes)) {
            std::string file = entry.path().generic_string();
            if (!entry.is_regular_file() || !EndsWith(file, ".scene.json")) continue;
            std::string rel = fs::relative(entry.path(), root).generic_string();
            // Cuts the five characters of ".json": "Scenes/A.scene.json" is listed as
            // "Scenes/A.scene".
            found.emplace_back(rel.substr(0, rel.size() - std::string(kFileEnding).size()), file);
        }
        // Directory iteration has no specified order; sorting makes the build list, and so the
        // first match for a repeated scene name, the same on each run.
        std::sort(found.begin(), found.end());
        // An earlier asset root wins when two roots hold the same build path. The two lists are
        // filled together because an index into one is used for the other.
        for (auto& [build, file] : found)
            if (std::find(buildScenes_.begin(), buildScenes_.end(), build) == buildScenes_.end()) {
                buildScenes_.push_back(build);
                buildFiles_.push_back(file);
            }
    }
}

SceneManager::~SceneManager() { UnloadAll(); }

// Tries the build path first, then the bare scene name, then the full file path. If scenes in
// different folders share a name, the first in the build list is returned. The file path is
// compared with the argument as given, because buildFiles_ keeps the ".json" ending.
const std::string& SceneManager::ResolveBuildPath(const std::string& nameOrPath) const {
    std::string_view p = nameOrPath;
    const std::string_view ending = kFileEnding;
    if (EndsWith(p, ending)) p.remove_suffix(ending.size());
    for (auto& b : buildScenes_)
        if (b == p) return b;
    for (auto& b : buildScenes_)
        if (NameViewOf(b) == p) return b;
    // A full file path of a build scene.
    for (size_t i = 0; i < buildFiles_.size(); ++i)
        if (buildFiles_[i] == nameOrPath) return buildScenes_[i];
    return kNoScene;
}

const std::string& SceneManager::BuildFile(const std::string& buildPath) const {
    for (size_t i = 0; i < buildScenes_.size(); ++i)
        if (buildScenes_[i] == buildPath) return buildFiles_[i];
    return kNoScene;
}

void SceneManager::LoadScene(const std::string& nameOrPath, LoadSceneMode mode) {
    Current().Queue(true, nameOrPath, mode);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& nameOrPath,
                                                             LoadSceneMode mode) {
    return Current().Queue(true, nameOrPath, mode);
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(const std::string& nameOrPath) {
    return Current().Queue(false, nameOrPath, LoadSceneMode::Additive);
}

// A request that cannot be met returns an operation that is already done and carries an error, and
// nothing is queued. Callers therefore get a usable operation either way.
std::shared_ptr<AsyncOperation> SceneManager::Queue(bool load, const std::string& nameOrPath,
                                                    LoadSceneMode mode) {
    std::shared_ptr<AsyncOperation> op = NewOperation();
    // An unload finds its scene now; only a load needs the name later.
    Pending p{load, load ? nameOrPath : std::string(), mode, op};
    p.framesLeft = load ? loadLatencyFrames_ : 0;
    if (!load) {
        p.target = GetSceneByPath(ResolveBuildPath(nameOrPath));
        // Scenes made by CreateScene have no build path and can be found only by name.
        if (!p.target) p.target = GetSceneByName(nameOrPath);
        if (!p.target) {
            Log::Warning("Unload: no loaded scene named " + nameOrPath);
            op->error_ = "scene not loaded: " + nameOrPath;
            op->done_ = true;
            return op;
        }
    } else if (ResolveBuildPath(nameOrPath).empty()) {
        Log::Error("Scene '" + nameOrPath + "' is not in the build");
        op->error_ = "scene not in the build: " + nameOrPath;
        op->done_ = true;
        return op;
    }
    pending_.push_back(std::move(p));
    return op;
}

// A use count of 1 means only operations_ still holds the entry: neither a caller nor a queued
// request can see it being reset. When all the kept ones are in use, a new one is made, and it is
// kept only while there are fewer than eight.
std::shared_ptr<AsyncOperation> SceneManager::NewOperation() {
    for (auto& kept : operations_)
        if (kept.use_count() == 1) {
            *kept = AsyncOperation();
            return kept;
        }
    auto op = std::make_shared<AsyncOperation>();
    if (operations_.size() < kKeptOperations) operations_.push_back(op);
    return op;
}

void SceneManager::ProcessPending() {
    // Work queued by the scenes loaded here waits for the next frame. The two lists trade places
    // and keep their room.
    std::vector<Pending>& batch = batch_;
    // An exception other than FileError can leave entries here from the last pass. Swapped into
    // pending_, they would be carried out again later.
    batch.clear();
    batch.swap(pending_);
    for (auto& p : batch) {
        // With a latency of 2, the first two passes count down to 0 and requeue the load, and the
        // third performs it. With 0, the first pass does.
        if (p.load && p.framesLeft > 0) {
            --p.framesLeft;
            pending_.push_back(std::move(p));
            continue;
        }
        if (p.load) {
            try {
                DoLoad(ResolveBuildPath(p.path), p.mode);
            } catch (const FileError& e) {
                p.op->error_ = e.what();
                if (Context::Current().startingUp())
                    Context::Current().Fail(e.what());
                else
                    Log::Error(e.what());
            }
        } else {
            // The scene may have gone since the request, for instance through a single-mode load
            // earlier in this batch. The pointer is only compared with the loaded scenes, and a
            // scene no longer among them counts as unloaded.
            auto it =
                std::find_if(scenes_.begin(), scenes_.end(), [&](auto& s) { return s.get() == p.target; });
            if (it != scenes_.end()) DoUnload(p.target);
        }
        // Set after a failed load too, so done_ alone does not mean success; error_ tells the two
        // apart.
        p.op->done_ = true;
    }
    // Releases the requests' hold on their operations, which lets NewOperation hand them out
    // again.
    batch.clear();
}

Scene* SceneManager::LoadNow(const std::string& nameOrPath, LoadSceneMode mode) {
    std::string build = ResolveBuildPath(nameOrPath);
    if (build.empty()) throw FileError("Scene '" + nameOrPath + "' is not in the build");
    return DoLoad(build, mode);
}

// Expects a path from the build list; for any other, the index is one past the end and at()
// throws. The new scene joins scenes_ only after its file has been read and, in single mode, after
// the old scenes are gone.
Scene* SceneManager::DoLoad(const std::string& buildPath, LoadSceneMode mode) {
    size_t i = static_cast<size_t>(std::find(buildScenes_.begin(), buildScenes_.end(), buildPath) -
                                   buildScenes_.begin());
    auto scene = std::make_unique<Scene>(NameOf(buildPath), buildPath, nextHandle_++);
    // Built apart first: a broken file leaves the loaded scenes as they were.
    SceneSource::Current().LoadSceneFile(*scene, buildFiles_.at(i), buildPath + kFileEnding);
    if (mode == LoadSceneMode::Single) {
        while (!scenes_.empty())
            DoUnload(scenes_.back().get());
    }
    Scene* raw = scene.get();
    scenes_.push_back(std::move(scene));
    raw->loaded_ = true;
    Log::Info("Scene loaded: " + raw->name() + (mode == LoadSceneMode::Single ? " (single)" : " (additive)"));
    if (!active_ || mode == LoadSceneMode::Single) active_ = raw;
    // Going live wakes the objects: Awake and OnEnable, root by root.
    for (GameObject* root : raw->GetRootGameObjects()) {
        root->ForEachInSubtree([](GameObject& g) { g.live_ = true; });
        root->activeInHierarchy_ = false;
        root->RefreshActivation(true);
    }
    return raw;
}

void SceneManager::DoUnload(Scene* scene) {
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](auto& s) { return s.get() == scene; });
    if (it == scenes_.end()) return;
    // Roots go one by one, so a root's OnDestroy still finds the rest of its scene.
    while (!scene->roots_.empty())
        scene->roots_.back()->DestroyNow();
    scene->loaded_ = false;
    // Written into a line of its own: a level's loader goes away during play.
    char line[192];
    const int n = std::snprintf(line, sizeof line, "Scene unloaded: %s", scene->name().c_str());
    // snprintf returns the length it wanted, not what it wrote. A 200-character name asks for 216
    // characters and is clamped to the 191 that fit; an error gives a negative value and becomes
    // 0.
    Log::Info(std::string_view(line, static_cast<size_t>(std::clamp(n, 0, int(sizeof line) - 1))));
    // Keeps the scene alive until the function returns, after it has left the list and active_ no
    // longer points at it.
    auto owned = std::move(*it);
    scenes_.erase(it);
    if (active_ == scene) active_ = scenes_.empty() ? nullptr : scenes_.front().get();
}

void SceneManager::UnloadAll() {
    // Dropped requests are not marked done, so an operation still held by a caller stays
    // unfinished.
    pending_.clear();
    while (!scenes_.empty())
        DoUnload(scenes_.back().get());
}

bool SceneManager::UnloadScene(const std::string& nameOrPath) {
    auto& sm = Current();
    Scene* s = sm.GetSceneByPath(sm.ResolveBuildPath(nameOrPath));
    if (!s) s = GetSceneByName(nameOrPath);
    return UnloadScene(s);
}

bool SceneManager::UnloadScene(Scene* scene) {
    if (!scene) return false;
    Current().DoUnload(scene);
    return true;
}

Scene* SceneManager::GetActiveScene() { return Current().active_; }

// Accepts only a scene in the loaded list; for null or any other pointer the active scene stays as
// it was.
bool SceneManager::SetActiveScene(Scene* scene) {
    auto& sm = Current();
    for (auto& s : sm.scenes_)
        if (s.get() == scene) {
            sm.active_ = scene;
            return true;
        }
    return false;
}

int SceneManager::sceneCount() { return static_cast<int>(Current().scenes_.size()); }

Scene* SceneManager::GetSceneAt(int index) {
    auto& s = Current().scenes_;
    return index >= 0 && static_cast<size_t>(index) < s.size() ? s[static_cast<size_t>(index)].get()
                                                               : nullptr;
}

Scene* SceneManager::GetSceneByName(const std::string& name) {
    for (auto& s : Current().scenes_)
        if (s->name() == name) return s.get();
    return nullptr;
}

Scene* SceneManager::GetSceneByPath(const std::string& path) {
    // Scenes from CreateScene have an empty path, so without this check an unresolved name would
    // match the first of them.
    if (path.empty()) return nullptr;
    for (auto& s : Current().scenes_)
        if (s->path() == path) return s.get();
    return nullptr;
}

// Only roots can move, since a child is owned by its parent object. Ownership passes through
// `owned` from one scene's root list to the other's, and the subtree's scene is updated in
// between.
void SceneManager::MoveGameObjectToScene(GameObject* object, Scene* scene) {
    if (!object || !scene || object->transform().parent()) return;
    if (object->scene() == scene) return;
    auto owned = object->scene()->TakeRoot(object);
    if (!owned) return;
    object->SetSceneRecursive(scene);
    scene->AddRoot(std::move(owned));
}

// The scene counts as loaded at once and becomes active only when no other scene is.
Scene* SceneManager::CreateScene(const std::string& name) {
    auto& sm = Current();
    auto scene = std::make_unique<Scene>(name, "", sm.nextHandle_++);
    Scene* raw = scene.get();
    raw->loaded_ = true;
    sm.scenes_.push_back(std::move(scene));
    if (!sm.active_) sm.active_ = raw;
    return raw;
}

} // namespace Engine
