/*
 * Measures an object's whole hierarchy by walking its renderers and asking each for its world
 * bounds, either to merge them or to pick the largest. Nothing is cached, so each call walks the
 * hierarchy again.
 */
#include "engine/render/RenderBounds.h"

#include "engine/render/Renderer.h"

#include <glm/geometric.hpp>

namespace engine::render {

std::optional<Bounds> CombinedBounds(const SceneObject& object, IncludeInactive include) {
    std::optional<Bounds> combined;
    for (const Renderer* renderer : object.GetComponentsInChildren<Renderer>(include)) {
        const Bounds bounds = renderer->WorldBounds();
        if (combined) {
            combined->Encapsulate(bounds);
        } else {
            // The first box is taken as it is; growing a default box instead would pull the world
            // origin into the result.
            combined = bounds;
        }
    }
    return combined;
}

Renderer* LargestRenderer(const SceneObject& object, IncludeInactive include) {
    Renderer* largest = nullptr;
    float largestDiagonal = 0.0f;
    for (Renderer* renderer : object.GetComponentsInChildren<Renderer>(include)) {
        const float diagonal = glm::length(renderer->WorldBounds().Size());
        // The null test lets the first renderer win even with a diagonal of 0, and the strict
        // comparison keeps the earlier of two equals.
        if (!largest || diagonal > largestDiagonal) {
            largest = renderer;
            largestDiagonal = diagonal;
        }
    }
    return largest;
}

}  // namespace engine::render
