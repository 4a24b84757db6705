/*
 * Keeps the tree of scene objects and carries changes of activity through it. An object counts as
 * active only when its own flag and those of its ancestors are set, so switching a flag or moving
 * to another parent compares that result before and after, and passes a change down the subtree,
 * where the world wakes components or puts them to sleep. Copying builds a whole sleeping subtree,
 * then repoints its handles, then wakes it. Switching, moving, attaching and copying each run
 * inside a World::OperationScope.
 */
#include "engine/core/SceneObject.h"

#include "engine/core/Assert.h"
#include "engine/core/CloneMap.h"
#include "engine/core/World.h"

#include <algorithm>

namespace engine {

SceneObject::SceneObject(World& world, std::string name) : name(std::move(name)), world(world) {
    components.reserve(INLINE_COMPONENTS);
}

SceneObject::~SceneObject() {
    // Children and components go first, while this object is still whole, the last made first:
    // a subtree's memory is given back in the reverse order of its making, so that the next one
    // made takes the same blocks in the same order (KeptBlocks keeps them last in, first out).
    while (!children.empty()) children.pop_back();
    while (!components.empty()) components.pop_back();
}

bool SceneObject::ActiveInHierarchy() const {
    for (const SceneObject* object = this; object; object = object->parent) {
        if (!object->activeSelf) return false;
    }
    return true;
}

void SceneObject::SetActive(bool active) {
    if (activeSelf == active) return;
    World::OperationScope scope(world);
    // Taken before the flag changes. Under an inactive parent the result is false both before and
    // after, so only the flag is stored and no component hears of it until the parent is switched
    // on.
    bool wasActive = ActiveInHierarchy();
    activeSelf = active;
    if (wasActive != ActiveInHierarchy()) PropagateActivation(!wasActive);
}

void SceneObject::PropagateActivation(bool becameActive) {
    // Index loops: an Awake may add components or children.
    for (std::size_t index = 0; index < components.size(); ++index) {
        Component& component = *components[index];
        if (becameActive) {
            // Asked again before each component, since the previous one's Awake may have switched
            // off this object or an ancestor. Going on would wake components under an inactive
            // object.
            if (!ActiveInHierarchy()) return;  // an Awake switched the object off again
            world.Activate(component);
        } else {
            world.Deactivate(component);
        }
    }
    for (std::size_t index = 0; index < children.size(); ++index) {
        // A child whose own flag is off was inactive before and stays so, and with it everything
        // below.
        if (children[index]->activeSelf) children[index]->PropagateActivation(becameActive);
    }
}

std::vector<SceneObject*> SceneObject::Children() const {
    std::vector<SceneObject*> list;
    list.reserve(children.size());
    for (const auto& child : children) list.push_back(child.get());
    return list;
}

void SceneObject::SetParent(SceneObject* newParent, KeepWorld keep) {
    // Asking for the present parent changes nothing, not even the place among the siblings.
    if (newParent == parent) return;
    // Starts at the new parent itself, so making an object its own parent is caught too. A cycle
    // would make every walk up the parents endless.
    for (const SceneObject* ancestor = newParent; ancestor; ancestor = ancestor->parent) {
        ENGINE_ASSERT(ancestor != this, "an object cannot become its own descendant");
    }
    World::OperationScope scope(world);
    // Read while the old ancestors still apply; after the move the same local values would give
    // another world pose.
    glm::vec3 position = transform.Position();
    glm::quat rotation = transform.Rotation();
    bool wasActive = ActiveInHierarchy();

    // SiblingsOf goes by the present parent: here it gives the list being left, and after `parent`
    // is set, the one being joined.
    auto& from = world.SiblingsOf(*this);
    auto found =
        std::find_if(from.begin(), from.end(), [&](auto& item) { return item.get() == this; });
    // The list owns this object, so ownership is taken out before the erase; erasing the filled
    // entry would delete the object in the middle of its own method.
    std::unique_ptr<SceneObject> self = std::move(*found);
    from.erase(found);
    parent = newParent;
    parentChanges.fetch_add(1, std::memory_order_relaxed);
    world.SiblingsOf(*this).push_back(std::move(self));

    // Only position and rotation are put back. The local scale is kept, so the size in the world
    // can change with the new ancestors' scale.
    if (keep == KeepWorld::Yes) {
        transform.SetPosition(position);
        transform.SetRotation(rotation);
    }
    // These hooks run with the new parent in place but before any change of activity is passed on.
    // They must not add components to this object, as that could invalidate the loop's iterators.
    for (const auto& component : components) {
        if (!component->destroyed) component->OnParentChanged();
    }
    if (newParent) newParent->NotifyChildAdded();
    if (wasActive != ActiveInHierarchy()) PropagateActivation(!wasActive);
}

void SceneObject::NotifyChildAdded() {
    for (const auto& component : components) {
        if (!component->destroyed) component->OnChildAdded();
    }
}

std::size_t SceneObject::SiblingIndex() const {
    auto& siblings = world.SiblingsOf(const_cast<SceneObject&>(*this));
    for (std::size_t index = 0; index < siblings.size(); ++index) {
        if (siblings[index].get() == this) return index;
    }
    return 0;
}

void SceneObject::SetSiblingIndex(std::size_t index) {
    auto& siblings = world.SiblingsOf(*this);
    std::size_t current = SiblingIndex();
    // The clamp makes any large index mean "last". With siblings A B C D, moving A to 2 leaves B C
    // D after the erase and gives B C A D; an index of 9 becomes 3 and gives B C D A.
    index = std::min(index, siblings.size() - 1);
    auto self = std::move(siblings[current]);
    siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(current));
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
}

// Takes one name off the path per turn and goes down one level. An empty path gives this object.
// Only the first child with a matching name is followed: with two children called "Panel",
// "Panel/Ok" is not looked for in the second.
SceneObject* SceneObject::FindChild(std::string_view path) const {
    const SceneObject* current = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const SceneObject* next = nullptr;
        for (const auto& child : current->children) {
            if (child->name == part && !child->destroyPending) {
                next = child.get();
                break;
            }
        }
        if (!next) return nullptr;
        current = next;
    }
    return const_cast<SceneObject*>(current);
}

std::string SceneObject::Path() const {
    return parent ? parent->Path() + "/" + name : name;
}

bool SceneObject::VisitComponents(IncludeInactive include,
                                  const std::function<bool(Component&)>& visitor) const {
    // True here means "carry on": the inactive subtree is skipped, but the caller still visits the
    // siblings. False is kept for a visitor that asked to stop, and ends the whole walk.
    if (include == IncludeInactive::No && !ActiveInHierarchy()) return true;
    for (const auto& component : components) {
        if (component->destroyed) continue;
        if (!visitor(*component)) return false;
    }
    for (const auto& child : children) {
        if (!child->VisitComponents(include, visitor)) return false;
    }
    return true;
}

void SceneObject::Attach(std::unique_ptr<Component> component) {
    World::OperationScope scope(world);
    Component& attached = *component;
    // The owner is set before the component is registered and woken, so that its Awake can already
    // reach this object. On an inactive object it stays asleep until PropagateActivation comes by.
    attached.owner = this;
    components.push_back(std::move(component));
    world.Register(attached);
    if (ActiveInHierarchy()) world.Activate(attached);
}

SceneObject& SceneObject::Clone(SceneObject* parent) const {
    World::OperationScope scope(world);
    SceneObject& copy = world.CreateObject(name, parent);
    // Inactive while it is made, so that nothing wakes with a handle into the source.
    copy.activeSelf = false;
    // The lists of a copy stay for the next one (a page copies a card two dozen times); a copy
    // made while they are in use, which no copy hook does, gets lists of its own.
    thread_local CloneMap keptMap;
    thread_local std::vector<Component*> keptCopied;
    thread_local bool keptInUse = false;
    CloneMap ownMap;
    std::vector<Component*> ownCopied;
    // Only the call that found the kept lists free uses them and frees them again below; a copy
    // nested inside it must not clear the lists the outer one is still filling.
    const bool useKept = !keptInUse;
    CloneMap& map = useKept ? keptMap : ownMap;
    std::vector<Component*>& copied = useKept ? keptCopied : ownCopied;
    keptInUse = true;
    map.Clear();
    copied.clear();
    CopyBelow(copy, map, copied);
    map.Seal();
    // Waits until the whole subtree is in the map, because a handle may lead to an object or
    // component copied later than the one that holds it.
    for (Component* component : copied) component->RepointReferences(map);
    if (useKept) keptInUse = false;
    // Wakes the finished copy if the source's own flag is on; if it is off, the flags already
    // match and this does nothing.
    copy.SetActive(activeSelf);
    return copy;
}

void SceneObject::CopyBelow(SceneObject& copy, CloneMap& map,
                            std::vector<Component*>& copied) const {
    map.Add(*this, copy);
    copy.tag = tag;
    copy.layer = layer;
    copy.transform.localPosition = transform.localPosition;
    copy.transform.localRotation = transform.localRotation;
    copy.transform.localScale = transform.localScale;
    copy.components.reserve(components.size());
    for (const auto& component : components) {
        // What is on its way out is not copied, so the copy can have fewer components than the
        // source.
        if (component->destroyed || component->destroyPending) continue;
        std::unique_ptr<Component> made = component->Clone();
        ENGINE_ASSERT(made != nullptr, "a component of a copied object cannot be copied");
        Component& attached = *made;
        attached.owner = &copy;
        copy.components.push_back(std::move(made));
        // Registered but not activated: waking is left to the SetActive at the end of Clone.
        world.Register(attached);
        map.Add(*component, attached);
        copied.push_back(&attached);
    }
    copy.children.reserve(children.size());
    for (const auto& child : children) {
        if (child->destroyPending) continue;
        // The copy's children are made directly: the objects above are asleep and their bounds
        // are taken again when they wake.
        auto made = std::make_unique<SceneObject>(world, child->name);
        made->parent = &copy;
        // The child's own flag can be copied at once, since the top of the copy is still off and
        // keeps everything below it inactive.
        made->activeSelf = child->activeSelf;
        SceneObject& below = *made;
        copy.children.push_back(std::move(made));
        child->CopyBelow(below, map, copied);
    }
}

}  // namespace engine
