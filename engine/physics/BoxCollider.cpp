/*
 * Stores a box's centre and size, raising the shape version on each change so that the next query
 * rebuilds the Bullet shape, and describes both as JSON.
 */
#include "engine/physics/BoxCollider.h"

#include <glm/common.hpp>
#include <nlohmann/json.hpp>

namespace engine::physics {

void BoxCollider::SetCenter(const glm::vec3& value) {
    center = value;
    ShapeChanged();
}

void BoxCollider::SetSize(const glm::vec3& value) {
    size = glm::abs(value);
    ShapeChanged();
}

void BoxCollider::DescribeState(nlohmann::json& state) const {
    state["center"] = {center.x, center.y, center.z};
    state["size"] = {size.x, size.y, size.z};
}

}  // namespace engine::physics
