#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/AsyncOperation.h"
#include "engine/scene/Scene.h"

namespace Engine {

class GameObject;

enum class LoadSceneMode { Single, Additive };

// Loaded scenes, by index, and the active one. Loads named by scene name ("ManagerScene"), by
// build path ("Scenes/ManagerScene.scene") or by file path take effect at the end of the frame,
// so the scene is present from the next frame on.
class SceneManager {
public:
    explicit SceneManager(std::vector<std::string> assetRoots);
    ~SceneManager();

    // The build list: every scene file under the asset folder's "Scenes", as build paths.
    const std::vector<std::string>& buildScenes() const { return buildScenes_; }
    // The build path for a name or path; "" when no such scene is in the build.
    const std::string& ResolveBuildPath(const std::string& nameOrPath) const;
    // The file of a build scene (its full path), "" for a path not in the build.
    const std::string& BuildFile(const std::string& buildPath) const;

    static void LoadScene(const std::string& nameOrPath, LoadSceneMode mode = LoadSceneMode::Single);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& nameOrPath,
                                                          LoadSceneMode mode = LoadSceneMode::Single);
    // Unloads at once: its objects get OnDisable and OnDestroy before this returns.
    static bool UnloadScene(const std::string& nameOrPath);
    static bool UnloadScene(Scene* scene);
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(const std::string& nameOrPath);

    static Scene* GetActiveScene();
    static bool SetActiveScene(Scene* scene);
    static int sceneCount();
    static Scene* GetSceneAt(int index);
    static Scene* GetSceneByName(const std::string& name);
    static Scene* GetSceneByPath(const std::string& path);
    static void MoveGameObjectToScene(GameObject* object, Scene* scene);
    // An empty scene made at run time (tests, tools).
    static Scene* CreateScene(const std::string& name);

    // Loads a scene immediately, outside the frame loop; start-up uses it. Throws FileError.
    Scene* LoadNow(const std::string& nameOrPath, LoadSceneMode mode);

    // Frame loop: performs the loads and unloads requested during the frame.
    void ProcessPending();
    bool HasPending() const { return !pending_.empty(); }
    void UnloadAll();
    // Makes every queued load take this many more frames, as slow storage would; tests and the
    // autopilot use it to play long loads.
    void SetLoadLatencyFrames(int frames) { loadLatencyFrames_ = frames < 0 ? 0 : frames; }

    static SceneManager& Current();

private:
    struct Pending {
        bool load;
        std::string path;
        LoadSceneMode mode;
        std::shared_ptr<AsyncOperation> op;
        Scene* target = nullptr;
        int framesLeft = 0;
    };

    Scene* DoLoad(const std::string& buildPath, LoadSceneMode mode);
    void DoUnload(Scene* scene);
    std::shared_ptr<AsyncOperation> Queue(bool load, const std::string& nameOrPath, LoadSceneMode mode);
    std::shared_ptr<AsyncOperation> NewOperation();

    std::vector<std::string> assetRoots_;
    std::vector<std::string> buildFiles_;
    std::vector<std::string> buildScenes_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    std::vector<Pending> pending_;
    std::vector<Pending> batch_;
    std::vector<std::shared_ptr<AsyncOperation>> operations_;
    Scene* active_ = nullptr;
    int nextHandle_ = 1;
    int loadLatencyFrames_ = 0;
};

} // namespace Engine
