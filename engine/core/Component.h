#pragma once

#include "engine/core/Forward.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

// A behaviour attached to a scene object. The world calls, on the main thread and in creation
// order: Awake (once, when the object is first active in the hierarchy), OnEnable, Start (once,
// before the first Update), Update each frame, FixedUpdate each 0.02 s step, LateUpdate, OnDisable
// (when the component or its object stops being active), OnDestroy (once, at the end of the frame
// in which it was destroyed). Disabling a component ends its routines.
class Component : public Object {
public:
    ~Component() override;

    SceneObject& Owner() const { return *owner; }
    Transform& GetTransform() const;
    World& GetWorld() const;

    bool Enabled() const { return enabled; }
    void SetEnabled(bool value);
    // Enabled, awake and on an object active in the hierarchy.
    bool IsActiveAndEnabled() const { return live; }
    // Destroyed: OnDestroy has run, and the world drops it at the end of the frame.
    bool IsDestroyed() const { return destroyed; }

    // Runs `routine` owned by this component: it ends when the component is disabled or, with
    // RoutineLifetime::UntilDestroyed, when it is destroyed. Nothing starts on a component that
    // is not active and enabled.
    RoutineId StartRoutine(Routine<> routine,
                           RoutineLifetime lifetime = RoutineLifetime::WhileEnabled);
    void StopRoutine(RoutineId id);
    bool IsRoutineRunning(RoutineId id) const;
    void StopAllRoutines();

    // Name of the concrete type without namespaces ("UIManager").
    std::string TypeName() const;
    // Adds what a person would see of this component to a scene dump ("text", "interactable").
    virtual void DescribeState(nlohmann::json& state) const;

    // For copies of a subtree (SceneObject::Clone): this component's settings for the copy of its
    // object, not attached and not awake, or none for a type that cannot be copied. Listeners are
    // never copied: whoever copies wires the copy's own.
    virtual std::unique_ptr<Component> Clone() const { return nullptr; }

protected:
    Component() = default;
    // Copies whether the component is enabled; everything else of its life starts afresh.
    Component(const Component& other) : Object(other), enabled(other.enabled) {}

    // Once the whole copy of a subtree exists: the handles of this copy that lead to parts of
    // the source subtree are made to lead to their copies.
    virtual void RepointReferences(const CloneMap& /*map*/) {}

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // A component that does not override a per-frame call is dropped from the world's list for
    // it the first time the call reaches this empty default, so frames skip it from then on.
    virtual void Update() { plainCallbacks |= PLAIN_UPDATE; }
    virtual void FixedUpdate() { plainCallbacks |= PLAIN_FIXED_UPDATE; }
    virtual void LateUpdate() { plainCallbacks |= PLAIN_LATE_UPDATE; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // The object moved under another parent (or to the roots).
    virtual void OnParentChanged() {}
    // An object was created under this one or moved under it.
    virtual void OnChildAdded() {}

private:
    friend class SceneObject;
    friend class World;

    SceneObject* owner = nullptr;
    bool enabled = true;
    bool awoken = false;
    bool started = false;
    bool live = false;  // OnEnable has run and OnDisable has not
    bool destroyPending = false;
    bool destroyed = false;
    std::uint64_t sequence = 0;  // creation order, which the world's calls follow
    static constexpr std::uint32_t NOT_QUEUED = UINT32_MAX;
    std::uint32_t startSlot = NOT_QUEUED;  // where it waits in the world's list for Start
    static constexpr std::uint8_t PLAIN_UPDATE = 1, PLAIN_FIXED_UPDATE = 2, PLAIN_LATE_UPDATE = 4;
    std::uint8_t plainCallbacks = 0;
};

}  // namespace engine
