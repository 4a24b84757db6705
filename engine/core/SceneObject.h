#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/InlineFirstAllocator.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class IncludeInactive { No, Yes };

// An object of the scene: a name, a tag, a layer, a transform, ordered children and components.
// The world owns root objects; each object owns its children and components.
class SceneObject : public Object {
public:
    SceneObject(World& world, std::string name);
    ~SceneObject() override;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    Transform transform{*this};

    World& GetWorld() const { return world; }

    bool ActiveSelf() const { return activeSelf; }
    bool ActiveInHierarchy() const;
    // True once Destroy was asked for; the object goes at the end of the frame.
    bool DestroyPending() const { return destroyPending; }
    // Activating runs Awake (first time) and OnEnable of the components of every object that
    // becomes active in the hierarchy; deactivating runs OnDisable and ends their routines.
    void SetActive(bool active);

    SceneObject* Parent() const { return parent; }
    std::size_t ChildCount() const { return children.size(); }
    SceneObject& Child(std::size_t index) const { return *children.at(index); }
    std::vector<SceneObject*> Children() const;
    // Moves this object under `newParent` (none: to the scene's roots), as its last child.
    // With KeepWorld::Yes its world position and rotation stay as they are.
    enum class KeepWorld { No, Yes };
    void SetParent(SceneObject* newParent, KeepWorld keep = KeepWorld::Yes);
    // How many times any object of any world moved under another parent, so that what is worked
    // out from an object's ancestors can be kept until one moves.
    static std::uint64_t ParentChanges() { return parentChanges.load(std::memory_order_relaxed); }
    std::size_t SiblingIndex() const;
    void SetSiblingIndex(std::size_t index);
    // The descendant at a path of child names such as "Panel/Buttons/Ok", inactive ones included.
    SceneObject* FindChild(std::string_view path) const;
    // The full path from the root ("Canvas_Hub/Blocker").
    std::string Path() const;

    // The new component, awake and enabled when this object is active. Outside a frame, one that
    // destroys itself in Awake or OnEnable is gone when this returns: hold a Handle in that case.
    template <typename T, typename... Args>
    T& AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& added = *component;
        Attach(std::move(component));
        return added;
    }

    template <typename T>
    T* GetComponent() const {
        for (const auto& component : components) {
            if (component->destroyed) continue;
            if (auto* match = dynamic_cast<T*>(component.get())) return match;
        }
        return nullptr;
    }

    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        for (const auto& component : components) {
            if (component->destroyed) continue;
            if (auto* match = dynamic_cast<T*>(component.get())) found.push_back(match);
        }
        return found;
    }

    // This object's first T, else its descendants' in depth-first order.
    template <typename T>
    T* GetComponentInChildren(IncludeInactive include = IncludeInactive::No) const {
        T* found = nullptr;
        VisitComponents(include, [&](Component& component) {
            if (!found) found = dynamic_cast<T*>(&component);
            return found == nullptr;
        });
        return found;
    }

    template <typename T>
    std::vector<T*> GetComponentsInChildren(IncludeInactive include = IncludeInactive::No) const {
        std::vector<T*> found;
        VisitComponents(include, [&](Component& component) {
            if (auto* match = dynamic_cast<T*>(&component)) found.push_back(match);
            return true;
        });
        return found;
    }

    static constexpr std::size_t INLINE_COMPONENTS = 4;
    using ComponentAllocator = InlineFirstAllocator<std::unique_ptr<Component>, INLINE_COMPONENTS>;
    using ComponentList = std::vector<std::unique_ptr<Component>, ComponentAllocator>;
    const ComponentList& Components() const { return components; }

    // A copy of this object and everything below it, as the last child of `parent` (none: a
    // root): names, tags, layers, transforms, which objects are active, and a copy of every
    // component (Component::Clone), whose handles to parts of this subtree lead to their copies.
    // Nothing of the copy wakes before it is whole. Every component below must be copyable.
    SceneObject& Clone(SceneObject* parent) const;

    // Depth-first over this object and its descendants; the visitor returns false to stop.
    bool VisitComponents(IncludeInactive include,
                         const std::function<bool(Component&)>& visitor) const;

private:
    static inline std::atomic<std::uint64_t> parentChanges{0};
    friend class World;
    friend class Component;

    void Attach(std::unique_ptr<Component> component);
    void CopyBelow(SceneObject& copy, CloneMap& map, std::vector<Component*>& copied) const;
    void PropagateActivation(bool becameActive);
    void NotifyChildAdded();

    World& world;
    SceneObject* parent = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children;
    // Most objects carry a few components: the first four are listed inside the object.
    InlineRoom<std::unique_ptr<Component>, INLINE_COMPONENTS> componentRoom;
    ComponentList components{ComponentAllocator(&componentRoom)};
    bool activeSelf = true;
    bool keepAcrossLoads = false;
    bool destroyPending = false;
};

}  // namespace engine
