#include "engine/render/Bounds.h"

#include <glm/common.hpp>

#include <cmath>

namespace engine::render {

Bounds Bounds::FromMinMax(const glm::vec3& min, const glm::vec3& max) {
    return Bounds{(min + max) * 0.5f, (max - min) * 0.5f};
}

void Bounds::Encapsulate(const glm::vec3& point) {
    *this = FromMinMax(glm::min(Min(), point), glm::max(Max(), point));
}

void Bounds::Encapsulate(const Bounds& other) {
    *this = FromMinMax(glm::min(Min(), other.Min()), glm::max(Max(), other.Max()));
}

bool Bounds::Contains(const glm::vec3& point) const {
    const glm::vec3 low = Min();
    const glm::vec3 high = Max();
    return point.x >= low.x && point.y >= low.y && point.z >= low.z && point.x <= high.x &&
           point.y <= high.y && point.z <= high.z;
}

Bounds Bounds::Transformed(const glm::mat4& matrix) const {
    // The extents of the transformed box are the absolute linear part applied to the extents,
    // which equals the box around the eight transformed corners.
    const glm::vec3 newCenter = glm::vec3(matrix * glm::vec4(center, 1.0f));
    glm::vec3 newExtents{0.0f};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            newExtents[row] += std::abs(matrix[column][row]) * extents[column];
        }
    }
    return Bounds{newCenter, newExtents};
}

}  // namespace engine::render
