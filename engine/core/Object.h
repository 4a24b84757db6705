#pragma once

#include <memory>

namespace engine {

// Shared by an object and every handle to it; cleared when the object is destroyed.
struct ObjectLife {
    class Object* target = nullptr;
};

// Base of scene objects and components: what a Handle can point at.
class Object {
public:
    Object() : life(std::make_shared<ObjectLife>(ObjectLife{this})) {}
    virtual ~Object() { life->target = nullptr; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::shared_ptr<ObjectLife>& Life() const { return life; }

private:
    std::shared_ptr<ObjectLife> life;
};

}  // namespace engine
