#pragma once

#include <memory>

namespace engine {

// Shared by an object and every handle to it; cleared when the object is destroyed.
struct ObjectLife {
    class Object* target = nullptr;
};

// Base of scene objects and components: what a Handle can point at. The life is made with the
// first handle: most parts of a page of UI never get one. Like the objects, it is used on the
// thread of the world they belong to.
class Object {
public:
    Object() = default;
    virtual ~Object() {
        if (life) life->target = nullptr;
    }
    Object& operator=(const Object&) = delete;

    const std::shared_ptr<ObjectLife>& Life() const {
        if (!life) life = std::make_shared<ObjectLife>(ObjectLife{const_cast<Object*>(this)});
        return life;
    }

protected:
    // A copy is another object with a life of its own (copies of subtrees, SceneObject::Clone).
    Object(const Object&) {}

private:
    mutable std::shared_ptr<ObjectLife> life;
};

}  // namespace engine
