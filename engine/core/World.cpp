/*
 * Owns the tree of scene objects and drives its frames. Activate makes a component live and queues
 * its Start; Step runs the queued Starts, then the fixed, normal and late updates from lists
 * sorted by sequence, with routines resumed before the late ones. Destroys and scene loads asked
 * for during a frame or an OperationScope are queued until its end, since passes walk raw
 * pointers; otherwise they take effect before the call returns.
 */
#include "engine/core/World.h"

#include "engine/core/Assert.h"
#include "engine/core/Log.h"

#include <algorithm>

namespace engine {
namespace {

thread_local World* currentWorld = nullptr;
constexpr double MAXIMUM_DELTA_TIME = 1.0 / 3.0;
constexpr int MAXIMUM_FIXED_STEPS = 16;

}  // namespace

World::World(Clock& clock) : clock(clock), scheduler(time, clock) {
    // The destructor makes this world current again, so it must outlive the one being constructed.
    previousWorld = currentWorld;
    currentWorld = this;
    scheduler.MakeCurrent();
}

World::~World() {
    // Routines go first: their frames may point at the objects about to go.
    scheduler.StopEverything();
    inFrame = false;
    // Destroys asked for by OnDestroy calls wait for the loop, which takes everything anyway.
    ++operationDepth;
    while (!roots.empty()) DestroyNow(*roots.back());
    ProcessDestroys();
    templates.reset();  // never awake: nothing of them runs
    pendingScene.reset();
    // OnDisable and OnDestroy calls may have started routines since the first stop.
    scheduler.StopEverything();
    currentWorld = previousWorld;
    if (previousWorld) previousWorld->scheduler.MakeCurrent();
}

World& World::Current() {
    ENGINE_ASSERT(currentWorld, "no world runs on this thread");
    return *currentWorld;
}

bool World::HasCurrent() {
    return currentWorld != nullptr;
}

// The parent's child list owns the object, or the roots without a parent. The returned reference
// stays valid while those lists grow, because they hold pointers.
SceneObject& World::CreateObject(std::string name, SceneObject* parent) {
    auto object = std::make_unique<SceneObject>(*this, std::move(name));
    SceneObject& created = *object;
    created.parent = parent;
    (parent ? parent->children : roots).push_back(std::move(object));
    if (parent) parent->NotifyChildAdded();
    return created;
}

std::vector<std::unique_ptr<SceneObject>>& World::SiblingsOf(SceneObject& object) {
    return object.parent ? object.parent->children : roots;
}

void World::Register(Component& component) {
    // Numbers rise with each registration, and the frame lists are sorted by them, so callbacks
    // keep that order however often components are disabled and enabled.
    component.sequence = nextSequence++;
}

bool World::BySequence(const Component* member, std::uint64_t sequence) {
    return member->sequence < sequence;
}

// Inserts at the sorted place: sequence 5 enabled after 7 still runs before it. A component
// already listed is not added twice, and one whose plain bit for a list is set stays out of that
// list.
void World::Enlist(Component& component) {
    for (FrameList* list : {&fixedUpdaters, &updaters, &lateUpdaters}) {
        if (component.plainCallbacks & list->plainBit) continue;
        auto& members = list->members;
        auto at = std::lower_bound(members.begin(), members.end(), component.sequence, BySequence);
        if (at == members.end() || *at != &component) members.insert(at, &component);
    }
}

void World::Delist(Component& component) {
    for (FrameList* list : {&fixedUpdaters, &updaters, &lateUpdaters}) {
        auto& members = list->members;
        auto at = std::lower_bound(members.begin(), members.end(), component.sequence, BySequence);
        if (at != members.end() && *at == &component) members.erase(at);
    }
}

void World::RunFrameList(FrameList& list) {
    // A call may enable, disable or create components; this pass runs those it began with that
    // are still live. Destroys wait for the end of the frame, so every pointer stays valid.
    passMembers = list.members;
    bool plainFound = false;
    for (Component* component : passMembers) {
        if (!component->live || !component->started) continue;
        Call(*component, list.call, list.name);
        // Enlist lets in only members without the bit, so one found here was set since. Such
        // members leave the list after the pass and cost no further calls.
        plainFound = plainFound || (component->plainCallbacks & list.plainBit);
    }
    if (plainFound) {
        std::erase_if(list.members, [&](const Component* component) {
            return component->plainCallbacks & list.plainBit;
        });
    }
}

// A callback's exception ends here in the log, and the caller carries on: a component whose
// OnDestroy throws is still destroyed, and the rest of a frame list still runs.
void World::Call(Component& component, void (Component::*call)(), const char* what) {
    try {
        (component.*call)();
    } catch (const std::exception& exception) {
        log::Error("Exception in " + component.TypeName() + "." + what + ": " + exception.what());
    } catch (...) {
        log::Error("Exception in " + component.TypeName() + "." + what);
    }
}

void World::Activate(Component& component) {
    if (component.destroyed) return;
    if (!component.awoken) {
        // Set before the call, so that an Activate reached from within Awake does not run it
        // again.
        component.awoken = true;
        Call(component, &Component::Awake, "Awake");
    }
    // Awake runs even for a disabled component, but going live needs it enabled under active
    // objects. This is tested after Awake, which may have changed any of it.
    if (component.enabled && !component.live && component.owner->ActiveInHierarchy() &&
        !component.destroyed) {
        component.live = true;
        if (!component.started) QueueStart(component);
        Call(component, &Component::OnEnable, "OnEnable");
        // OnEnable may have disabled the component again. One that has not started yet is enlisted
        // by Step, after its Start.
        if (component.started && component.live) Enlist(component);
    }
}

void World::QueueStart(Component& component) {
    // A component disabled and enabled again before the next frame still has its slot and keeps
    // its place in the queue.
    if (component.startSlot != Component::NOT_QUEUED) return;
    component.startSlot = static_cast<std::uint32_t>(pendingStart.size());
    pendingStart.push_back(&component);
}

void World::ForgetStart(Component& component) {
    // Needs a queued component, as the slot is used unchecked. The entry becomes null instead of
    // being erased, which keeps the slots behind it correct; Step skips nulls.
    pendingStart[component.startSlot] = nullptr;
    component.startSlot = Component::NOT_QUEUED;
}

void World::Deactivate(Component& component) {
    if (!component.live) return;
    // Cleared before OnDisable, so a nested Deactivate returns at once. Routines are stopped after
    // the callback, which also catches those it starts.
    component.live = false;
    Delist(component);
    Call(component, &Component::OnDisable, "OnDisable");
    scheduler.StopAll(&component, Scheduler::Because::Disabled);
}

World::OperationScope::OperationScope(World& world) : world(world) {
    ++world.operationDepth;
}

World::OperationScope::~OperationScope() {
    // Only the outermost scope flushes, and none does inside a frame, where Step handles the
    // queued work itself.
    if (--world.operationDepth == 0 && !world.inFrame) world.FlushOperations();
}

void World::FlushOperations() {
    // What an operation asked for happens now; a scene loaded here may ask for more.
    while (!pendingComponents.empty() || !pendingObjects.empty() || pendingScene) {
        // Keeps scopes opened by callbacks from flushing recursively; this loop picks up what they
        // queue.
        ++operationDepth;
        ProcessDestroys();
        if (pendingScene) {
            int buildIndex = *pendingScene;
            // Emptied before the load, so that a request made by the scene's builder is not wiped
            // afterwards.
            pendingScene.reset();
            ApplySceneLoad(buildIndex);
        }
        --operationDepth;
    }
}

void World::Destroy(Component& component) {
    if (component.destroyPending || component.destroyed) return;
    component.destroyPending = true;
    pendingComponents.emplace_back(&component);
    if (!DefersDestroy()) {
        // The empty scope does the work: its end flushes the queue.
        OperationScope scope(*this);
    }
}

void World::Destroy(SceneObject& object) {
    if (object.destroyPending) return;
    object.destroyPending = true;
    pendingObjects.emplace_back(&object);
    if (!DefersDestroy()) {
        OperationScope scope(*this);
    }
}

void World::DestroyNow(Component& component) {
    if (component.destroyed) return;
    Deactivate(component);
    if (component.awoken) Call(component, &Component::OnDestroy, "OnDestroy");
    component.destroyed = true;
    // Ends the routines that outlived the disable and those OnDestroy started, before the
    // component goes.
    scheduler.StopAll(&component);
    Delist(component);
    auto& list = component.owner->components;
    auto found = std::find_if(list.begin(), list.end(),
                              [&](auto& item) { return item.get() == &component; });
    if (found != list.end()) list.erase(found);
}

void World::DestroyNow(SceneObject& object) {
    // Every component of the subtree is disabled before any is destroyed, parents first.
    std::vector<SceneObject*> subtree;
    std::function<void(SceneObject&)> collect = [&](SceneObject& node) {
        // Marks the whole subtree, so a callback that destroys an object in it queues nothing.
        node.destroyPending = true;
        subtree.push_back(&node);
        for (auto& child : node.children) collect(*child);
    };
    collect(object);
    for (SceneObject* node : subtree) {
        for (auto& component : node->components) Deactivate(*component);
    }
    for (SceneObject* node : subtree) {
        for (auto& component : node->components) {
            if (component->destroyed) continue;
            if (component->awoken) Call(*component, &Component::OnDestroy, "OnDestroy");
            component->destroyed = true;
            scheduler.StopAll(component.get());
        }
    }
    auto& siblings = SiblingsOf(object);
    auto found = std::find_if(siblings.begin(), siblings.end(),
                              [&](auto& item) { return item.get() == &object; });
    if (found != siblings.end()) {
        // Moved out first, so the object's destructor runs after the sibling list has finished
        // erasing it.
        std::unique_ptr<SceneObject> doomed = std::move(*found);
        siblings.erase(found);
    }
}

void World::ProcessDestroys() {
    // OnDestroy may destroy more; keep going until nothing is pending.
    while (!pendingComponents.empty() || !pendingObjects.empty()) {
        // Taken out as a batch, because callbacks may add to the pending list while this one is
        // walked.
        auto components = std::move(pendingComponents);
        pendingComponents.clear();
        for (auto& handle : components) {
            if (Component* component = handle.Get()) DestroyNow(*component);
        }
        auto objects = std::move(pendingObjects);
        pendingObjects.clear();
        for (auto& handle : objects) {
            // A parent earlier in the batch takes its children along, so a child's handle may have
            // nothing left to give.
            if (SceneObject* object = handle.Get()) DestroyNow(*object);
        }
    }
}

void World::KeepAcrossLoads(SceneObject& object) {
    SceneObject* root = &object;
    while (root->parent) root = root->parent;
    // Scene loads look at the flag of roots only, so keeping a nested object keeps its whole tree.
    root->keepAcrossLoads = true;
}

void World::RegisterScene(int buildIndex, std::string name, SceneBuilder builder) {
    scenes[buildIndex] = {std::move(name), std::move(builder)};
}

bool World::LoadScene(int buildIndex) {
    if (!scenes.contains(buildIndex)) {
        log::Error("Scene with build index " + std::to_string(buildIndex) + " is not registered");
        return false;
    }
    if (DefersDestroy()) {
        // A later request in the same frame replaces this one. True then means accepted, not yet
        // loaded.
        pendingScene = buildIndex;
    } else {
        OperationScope scope(*this);
        ApplySceneLoad(buildIndex);
    }
    return true;
}

bool World::LoadScene(std::string_view name) {
    for (const auto& [index, scene] : scenes) {
        if (scene.name == name) return LoadScene(index);
    }
    log::Error("Scene '" + std::string(name) + "' is not registered");
    return false;
}

void World::ApplySceneLoad(int buildIndex) {
    // Collected first, since DestroyNow erases from the roots and would upset a loop over them.
    std::vector<SceneObject*> doomed;
    for (const auto& root : roots) {
        if (!root->keepAcrossLoads) doomed.push_back(root.get());
    }
    for (SceneObject* root : doomed) DestroyNow(*root);
    const RegisteredScene& scene = scenes.at(buildIndex);
    activeScene = {buildIndex, scene.name};
    scene.builder(*this);
}

// Must not be called from a callback: the outer call is still walking the shared lists of starting
// components and pass members.
void World::Step(double deltaSeconds) {
    // Several worlds may share a thread (headsets in one test); the one stepping is current.
    currentWorld = this;
    scheduler.MakeCurrent();
    inFrame = true;
    time.deltaTime = deltaSeconds;
    time.time += deltaSeconds;
    ++time.frameCount;

    // Components that became live during this phase wait for the next frame's Start. The list
    // keeps creation order because components become live in that order within one frame.
    // Both lists keep their room from frame to frame: a page of new cards starts a thousand.
    // No component goes during this pass (destroys wait for the end of the frame), so the list
    // needs no slots: those made live meanwhile queue afresh for the next frame.
    starting.swap(pendingStart);
    for (Component* component : starting) {
        if (component != nullptr) component->startSlot = Component::NOT_QUEUED;
    }
    for (Component* component : starting) {
        // A component disabled and enabled again during this pass is queued twice; it starts here,
        // and the flag skips its second entry next frame.
        if (!component || component->started || component->destroyed) continue;
        if (!component->live) {
            continue;  // it becomes a candidate again when next enabled
        }
        component->started = true;
        Call(*component, &Component::Start, "Start");
        // Enlisted right after its Start, a component gets its first updates in this same frame.
        // If Start disabled it, the next Activate enlists it.
        if (component->live && !component->destroyed) Enlist(*component);
    }
    starting.clear();

    fixedAccumulator += deltaSeconds;
    int steps = 0;
    // The tolerance keeps a sum that rounding left just under 0.02 from waiting another frame.
    // From an empty accumulator, a frame of 0.05 runs two steps and carries 0.01 over.
    while (fixedAccumulator + 1e-9 >= FrameTime::FIXED_DELTA_TIME && steps < MAXIMUM_FIXED_STEPS) {
        fixedAccumulator -= FrameTime::FIXED_DELTA_TIME;
        ++steps;
        RunFrameList(fixedUpdaters);
    }
    // Reaching the cap drops the rest instead of leaving a backlog: a first frame of 1/3 runs 16
    // steps, 0.32 in all, and forgets about 0.013.
    if (steps == MAXIMUM_FIXED_STEPS) fixedAccumulator = 0.0;

    RunFrameList(updaters);

    scheduler.ResumeReady();

    RunFrameList(lateUpdaters);

    ProcessDestroys();
    inFrame = false;
    if (pendingScene) {
        int buildIndex = *pendingScene;
        pendingScene.reset();
        OperationScope scope(*this);
        ApplySceneLoad(buildIndex);
    }
}

void World::RunFrame() {
    double now = clock.RealSeconds();
    double delta = lastFrameRealSeconds ? now - *lastFrameRealSeconds : 0.0;
    lastFrameRealSeconds = now;
    // A stall of 5 seconds moves game time on by a third of a second, and the first frame by 0.
    Step(std::clamp(delta, 0.0, MAXIMUM_DELTA_TIME));
}

std::vector<SceneObject*> World::Roots() const {
    std::vector<SceneObject*> list;
    for (const auto& root : roots) list.push_back(root.get());
    return list;
}

// Entries can be null or out of date, so a queue that is not empty proves nothing; these are the
// tests Step applies.
bool World::StartsPending() const {
    return std::any_of(pendingStart.begin(), pendingStart.end(), [](const Component* component) {
        return component && !component->started && component->live && !component->destroyed;
    });
}

// Parents come before their children. The visitor must not add, move or remove objects, as the
// lists are being iterated.
void World::VisitObjects(const std::function<void(SceneObject&)>& visitor) const {
    std::function<void(SceneObject&)> visit = [&](SceneObject& object) {
        visitor(object);
        for (const auto& child : object.children) visit(*child);
    };
    for (const auto& root : roots) visit(*root);
}

// Made on first use, inactive and outside the roots, so visits and scene loads pass over what
// hangs below it.
SceneObject& World::Templates() {
    if (!templates) {
        templates = std::make_unique<SceneObject>(*this, "Templates");
        templates->activeSelf = false;
    }
    return *templates;
}

// Matches a whole path or its tail from a slash on: "Arm/Hand" finds "Body/Arm/Hand" but not
// "Body/LeftArm/Hand". The first match in visiting order wins; inactive objects and those awaiting
// destruction are passed over.
SceneObject* World::Find(std::string_view path) const {
    SceneObject* found = nullptr;
    std::string suffix = "/" + std::string(path);
    VisitObjects([&](SceneObject& object) {
        if (found || object.destroyPending || !object.ActiveInHierarchy()) return;
        std::string full = object.Path();
        if (full == path || (full.size() > suffix.size() && full.ends_with(suffix))) {
            found = &object;
        }
    });
    return found;
}

}  // namespace engine
