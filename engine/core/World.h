#pragma once

#include "engine/core/Clock.h"
#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Scheduler.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

using SceneBuilder = std::function<void(World&)>;

struct SceneInfo {
    int buildIndex = -1;
    std::string name;
};

// The running scene and its frame loop. One world runs per thread; it is the current one from its
// construction on (World::Current()).
class World {
public:
    explicit World(Clock& clock);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World& Current();
    static bool HasCurrent();

    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
    // Destruction happens at the end of the frame (at once outside a frame); handles then read
    // empty.
    void Destroy(SceneObject& object);
    void Destroy(Component& component);
    // The object's root survives scene loads.
    void KeepAcrossLoads(SceneObject& object);

    // One frame of `deltaSeconds` game time: Start of new components, fixed steps, Update, the
    // routines, LateUpdate, then deferred destroys and a scene load asked for during the frame.
    void Step(double deltaSeconds);
    // One frame timed by the clock's real seconds since the previous one (at most 1/3 s).
    void RunFrame();

    const FrameTime& Time() const { return time; }
    Clock& GetClock() const { return clock; }
    Scheduler& GetScheduler() { return scheduler; }
    const Scheduler& GetScheduler() const { return scheduler; }

    void RegisterScene(int buildIndex, std::string name, SceneBuilder builder);
    // Replaces every object not kept across loads by the scene's objects, at the end of the frame
    // (at once outside a frame). Returns false for a scene that is not registered.
    bool LoadScene(int buildIndex);
    bool LoadScene(std::string_view name);
    const SceneInfo& ActiveScene() const { return activeScene; }

    std::vector<SceneObject*> Roots() const;
    // The first active object whose path is `path` or ends in "/" + `path` ("Canvas_Hub/Blocker").
    SceneObject* Find(std::string_view path) const;
    // True while a component that became live waits for its Start, which the next frame runs:
    // until then a control may be shown but its page not yet set up.
    bool StartsPending() const;
    // Depth-first over every object, inactive ones included.
    void VisitObjects(const std::function<void(SceneObject&)>& visitor) const;
    // An inactive object outside the scene (no root, no search, no dump sees it) for templates
    // that are copied rather than shown (Prefabs::RegisterCopied); it goes with the world.
    SceneObject& Templates();

    template <typename T>
    T* FindFirst(IncludeInactive include = IncludeInactive::No) const {
        for (const auto& root : roots) {
            if (include == IncludeInactive::No && !root->ActiveSelf()) continue;
            if (T* found = root->template GetComponentInChildren<T>(include)) return found;
        }
        return nullptr;
    }

    template <typename T>
    std::vector<T*> FindAll(IncludeInactive include = IncludeInactive::No) const {
        std::vector<T*> found;
        for (const auto& root : roots) {
            auto more = root->template GetComponentsInChildren<T>(include);
            found.insert(found.end(), more.begin(), more.end());
        }
        return found;
    }

    // Held while an operation outside a frame runs lifecycle calls (adding a component,
    // activating, loading a scene): a destroy asked for meanwhile waits until the outermost
    // operation ends, so no call ever returns into a component that is gone.
    class OperationScope {
    public:
        explicit OperationScope(World& world);
        ~OperationScope();
        OperationScope(const OperationScope&) = delete;
        OperationScope& operator=(const OperationScope&) = delete;

    private:
        World& world;
    };

private:
    friend class SceneObject;
    friend class Component;

    struct RegisteredScene {
        std::string name;
        SceneBuilder builder;
    };

    void Register(Component& component);
    // The per-frame lists hold the live, started components that override the call, in
    // creation order, so a frame's cost follows what is live rather than what exists.
    struct FrameList {
        std::vector<Component*> members;
        std::uint8_t plainBit;
        void (Component::*call)();
        const char* name;
    };
    static bool BySequence(const Component* member, std::uint64_t sequence);
    void Enlist(Component& component);
    void Delist(Component& component);
    void RunFrameList(FrameList& list);
    void Activate(Component& component);
    void Deactivate(Component& component);
    void DestroyNow(SceneObject& object);
    void DestroyNow(Component& component);
    void ProcessDestroys();
    void FlushOperations();
    void ApplySceneLoad(int buildIndex);
    std::vector<std::unique_ptr<SceneObject>>& SiblingsOf(SceneObject& object);
    // Runs one lifecycle call; an exception is logged and never escapes.
    void Call(Component& component, void (Component::*call)(), const char* what);

    Clock& clock;
    FrameTime time;
    Scheduler scheduler;
    std::vector<std::unique_ptr<SceneObject>> roots;
    std::unique_ptr<SceneObject> templates;
    std::uint64_t nextSequence = 1;
    std::vector<Component*> passMembers;  // the pass under way, reused across passes
    FrameList fixedUpdaters{
        {}, Component::PLAIN_FIXED_UPDATE, &Component::FixedUpdate, "FixedUpdate"};
    FrameList updaters{{}, Component::PLAIN_UPDATE, &Component::Update, "Update"};
    FrameList lateUpdaters{{}, Component::PLAIN_LATE_UPDATE, &Component::LateUpdate, "LateUpdate"};
    // Live components not yet started, each knowing its slot so that one that goes before its
    // Start empties it (a page of cards queues a thousand: no handle each).
    std::vector<Component*> pendingStart;
    std::vector<Component*> starting;  // those this frame's Start pass runs
    void QueueStart(Component& component);
    void ForgetStart(Component& component);
    std::vector<Handle<Component>> pendingComponents;
    std::vector<Handle<SceneObject>> pendingObjects;
    std::map<int, RegisteredScene> scenes;
    SceneInfo activeScene;
    std::optional<int> pendingScene;
    bool inFrame = false;
    int operationDepth = 0;
    bool DefersDestroy() const { return inFrame || operationDepth > 0; }
    double fixedAccumulator = 0.0;
    std::optional<double> lastFrameRealSeconds;
    World* previousWorld = nullptr;
};

}  // namespace engine
