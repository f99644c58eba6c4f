#pragma once
// The world: every live object, the frame loop, timed routines, delayed calls, deferred
// destruction and scene loading. One frame runs, in order:
//   frame begin (systems: input)  ->  1 first activation  ->  2 physics steps (fixed-step calls,
//   simulation, routines waiting for the step, notifications)  ->  3 every-frame calls  ->
//   4 delayed calls, then routines waiting a frame or a time  ->  5 animation, after-frame calls
//   ->  6 rendering, routines waiting for the end of the frame  ->  7 destruction, scene load.
// docs/frame-order.md explains each point.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dz {

class Template;

// Engine modules (input, physics, animation, render, audio) hook into the frame through this.
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual void OnFrameBegin(World&) {}
    virtual void OnPhysicsSimulate(World&, float /*fixedDt*/) {}
    virtual void OnPhysicsNotify(World&) {}
    // Once a frame, after the frame's physics steps (also in a frame that had none).
    virtual void OnPhysicsDone(World&) {}
    virtual void OnAnimate(World&) {}
    virtual void OnRender(World&) {}
    virtual void OnFrameEnd(World&) {}
    // A component is about to be destroyed or its object left the world (for caches).
    virtual void OnComponentDestroyed(Component&) {}
    // Called before a scene load empties the world.
    virtual void OnSceneUnload(World&) {}
    // Called when a scene has loaded (its objects made and switched on, nothing started yet): the
    // place for work the scene's first frame would otherwise do.
    virtual void OnSceneLoaded(World&) {}
};

// Loads a scene file into the world; returns false (and has logged why) on failure.
using SceneLoadFunction = std::function<bool(World&, const std::string& file)>;

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world the engine runs now (the last one made that still lives).
    static World* Current();

    // Runs one frame with the given real frame time.
    void RunFrame(double realDeltaTime);

    // Objects.
    GameObject& CreateObject(std::string_view name, GameObject* parent = nullptr);
    // Clones an object or a template's root (whole hierarchy, all component state, references
    // inside it remapped to the copies) at a pose, optionally under a parent. "On creation" runs
    // inside this call; first activation comes at the next frame.
    GameObject& Instantiate(const GameObject& original, const glm::vec3& position, const glm::quat& rotation,
                            GameObject* parent = nullptr);
    GameObject& Instantiate(const GameObject& original, GameObject* parent = nullptr);
    GameObject* Instantiate(const Template* tpl, const glm::vec3& position, const glm::quat& rotation,
                            GameObject* parent = nullptr);
    // At the end of this frame, or after delay seconds of game time.
    void Destroy(GameObject& object, double delay = 0);
    void Destroy(Component& component, double delay = 0);
    void KeepOnSceneLoad(GameObject& object);
    // Destroys every scene object now (kept ones too), with their destruction calls, while the
    // systems are still there to hear of it.
    void Clear();

    const std::vector<GameObject*>& Roots() const { return roots.View(); }
    // Look-ups among active objects in scene order (first match).
    GameObject* FindByName(std::string_view name, bool includeInactive = false) const;
    GameObject* FindWithTag(std::string_view tag) const;
    void FindAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const;
    // Object by path of names from the root; a path may start at a tag ("#Player/Camera").
    GameObject* FindByPath(std::string_view path) const;
    template <class T> Ref<T> FindComponent(bool includeInactive = false) const;
    template <class T> void FindComponents(std::vector<T*>& out, bool includeInactive = false) const;
    // Every object in scene order (depth first), active or not.
    template <class F> void ForEachObject(F&& f) const;

    // Templates and objects that live outside the scene and never run.
    GameObject& CreateTemplateObject(std::string_view name, GameObject* parent = nullptr);
    void DestroyImmediate(GameObject& object);
    // Moves a whole template-space hierarchy into the scene and runs its creation calls (the
    // scene loader builds a scene this way, so every field is set before anything runs).
    void BringToLife(const std::vector<GameObject*>& dormantRoots);
    // Copies a hierarchy into template space (no creation calls), remapping references as a clone.
    GameObject& CloneIntoTemplateSpace(const GameObject& original, GameObject* parent = nullptr);

    // Scenes: a list maps index to file; loads happen at the end of the frame.
    void SetSceneList(std::vector<std::string> files) { sceneFiles = std::move(files); }
    const std::vector<std::string>& SceneList() const { return sceneFiles; }
    void SetSceneLoader(SceneLoadFunction loader) { sceneLoader = std::move(loader); }
    void LoadScene(int index);
    void LoadScene(std::string_view nameOrFile);
    // A load behind a loading screen: the frame that asks and the next one are drawn and shown
    // as they are, and the scene is built at the end of the next frame, so whatever the asking
    // frame switched on (the loading panel) is on screen while the build holds the main loop.
    void LoadSceneAsync(int index);
    // Whether a load is asked for and not done yet.
    bool SceneLoadPending() const { return scenePending; }
    // The scene list's file for a scene name ("training") or file; anything else as it is.
    std::string SceneFileOf(std::string_view nameOrFile) const;
    int SceneIndexOf(std::string_view nameOrFile) const;
    int ActiveSceneIndex() const { return activeSceneIndex; }
    const std::string& ActiveSceneName() const { return activeSceneName; }
    // Records which scene is loaded, for loaders that build a scene themselves (the runner).
    void SetActiveScene(const std::string& file);
    // Loads now (outside a frame), e.g. at start-up.
    bool LoadSceneNow(const std::string& file);

    // The application is asked to end (the menu's back button on its home panel): the game loop
    // stops after this frame; a headless run or a scenario ends there too.
    void RequestQuit() { quitRequested = true; }
    bool QuitRequested() const { return quitRequested; }

    // Systems.
    void AddSystem(WorldSystem* system);
    void RemoveSystem(WorldSystem* system);
    template <class T> T* GetSystem() const;

    // Routines (normally through Component::StartRoutine).
    RoutineHandle StartRoutine(Component& owner, Routine routine, std::string_view name = {});
    void StopRoutine(RoutineHandle h);
    void StopRoutines(const Component& owner, std::string_view name);
    void StopAllRoutines(const Component& owner);
    bool IsRoutineRunning(RoutineHandle h) const;
    size_t LiveRoutineCount() const;

    // Delayed calls.
    InvokeHandle Invoke(Component& owner, std::function<void()> fn, double delay, double repeat,
                        std::string_view name);
    void CancelInvoke(InvokeHandle h);
    void CancelInvokes(const Component& owner, std::string_view name);
    bool IsInvoking(const Component& owner, std::string_view name) const;
    bool IsInvoking(InvokeHandle h) const;

    // Observers, for the scenario runner's trace.
    std::function<void(GameObject&)> onObjectCreated;
    std::function<void(GameObject&)> onObjectDestroyed;

    // Internal: the scheduler that awaitables talk to.
    RoutineScheduler& Scheduler() { return *scheduler; }

private:
    friend class GameObject;
    friend class Component;
    struct PendingDestroy {
        Ref<GameObject> object;
        Ref<Component> component;
        double due;
    };
    struct InvokeEntry {
        uint32_t id;
        Ref<Component> owner;
        std::function<void()> fn;
        double due;
        double repeat;
        std::string name;
        int64_t frameMade; // a call made in a frame never fires in that same frame
    };

    void ProcessStarts();
    void RunFixedSteps();
    void RunInvokes();
    void ProcessDestroys(bool endOfFrame);
    void RebuildCallLists();
    void MarkStructureChanged() { callListsDirty = true; }
    void FinishCreation(GameObject& root);
    GameObject* CloneTree(const GameObject& original, GameObject* parent, bool dormant);
    void ActivateComponent(Component& c);
    void DeactivateComponent(Component& c);
    void OnHierarchyActiveChanged(GameObject& obj, bool nowActive);
    void QueueStart(Component& c);
    void DestroyNow(GameObject& obj);
    void DestroyComponentNow(Component& c);
    void SweepRoutines(); // stops routines whose owner or method's component is gone
    void DetachFromParent(GameObject& obj);
    void UnloadScene();
    bool DoLoad(const std::string& file);

    ObjectList roots;         // owned (scene objects)
    ObjectList templateRoots; // owned (never run)
    std::vector<Component*> fixedList, updateList, lateList;
    bool callListsDirty = true;
    std::vector<Ref<Component>> startQueue;
    std::vector<Ref<Component>> startBuffer;
    std::vector<PendingDestroy> destroyQueue;
    std::vector<InvokeEntry> invokes;
    uint32_t nextInvokeId = 1;
    std::vector<WorldSystem*> systems;
    std::unique_ptr<RoutineScheduler> scheduler;
    std::vector<std::string> sceneFiles;
    SceneLoadFunction sceneLoader;
    std::string pendingScene;
    int pendingSceneIndex = -1;
    bool scenePending = false;
    int pendingLoadDelay = 0; // frame ends to let pass before the pending load (asynchronous loads)
    bool quitRequested = false;
    int activeSceneIndex = -1;
    std::string activeSceneName;
    World* previousCurrent = nullptr;
    // While a whole scene goes, routines of removed objects are stopped in one sweep at the end.
    bool batchingDestroys = false;
    bool routineSweepPending = false;
};

template <class T> Ref<T> World::FindComponent(bool includeInactive) const {
    Ref<T> found;
    ForEachObject([&](GameObject& o) {
        if (found || (!includeInactive && !o.activeInHierarchy()))
            return;
        found = o.GetComponent<T>();
    });
    return found;
}

template <class T> void World::FindComponents(std::vector<T*>& out, bool includeInactive) const {
    ForEachObject([&](GameObject& o) {
        if (includeInactive || o.activeInHierarchy())
            o.GetComponents<T>(out);
    });
}

template <class F> void World::ForEachObject(F&& f) const {
    for (size_t i = 0; i < roots.size(); ++i)
        roots[i]->ForEachInSubtree(f, true);
}

template <class T> T* World::GetSystem() const {
    for (WorldSystem* s : systems)
        if (T* t = dynamic_cast<T*>(s))
            return t;
    return nullptr;
}

} // namespace dz
