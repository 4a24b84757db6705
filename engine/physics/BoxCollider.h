#pragma once

#include "engine/physics/Collider.h"

#include <glm/vec3.hpp>

namespace engine::physics {

// A box in the object's own space: `Center` and `Size` are scaled and turned with the object.
class BoxCollider : public Collider {
public:
    const glm::vec3& Center() const { return center; }
    const glm::vec3& Size() const { return size; }
    void SetCenter(const glm::vec3& value);
    // Negative sides count as positive.
    void SetSize(const glm::vec3& value);

    void DescribeState(nlohmann::json& state) const override;

private:
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};
};

}  // namespace engine::physics
