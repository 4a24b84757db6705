/*
 * Hands out floor positions to models and remembers who holds which in one list, `slots`. Both
 * searches first drop entries whose model is gone, then try candidates in a fixed order and record
 * the first that fits, so a returned position is already taken. Record adds to the same list
 * without a check, and Free gives a position back.
 */
#include "src/modelspace/vistrium/VistriumSpawnGrid.h"

#include "src/modelspace/objects/VistriumObject.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cstdio>

namespace {

// Leaves height out, so models at different heights still keep their distance on the floor.
float FlatDistance(const glm::vec3& a, const glm::vec3& b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

constexpr const char* GRID_FULL = "Spawn area limit reached!";

}  // namespace

void VistriumSpawnGrid::ForgetDestroyed() {
    std::erase_if(slots, [](const Slot& slot) { return !slot.model; });
}

// Index 5 with a zOffset of 1 is column 1, row 1: x = -0.6, z = 1.6.
std::optional<glm::vec3> VistriumSpawnGrid::GetBestSpawnLocationOnGrid(VistriumObject& model,
                                                                       float zOffset) {
    ForgetDestroyed();
    float height = model.Owner().transform.Position().y;
    for (std::size_t index = 0; index < GRID_SLOTS; ++index) {
        glm::vec3 position{GRID_COLUMNS[index % 4], height,
                           zOffset + ROW_DEPTH * static_cast<float>(index / 4)};
        // Exact comparison works because the same index and zOffset always compute the same x and
        // z. Height is ignored, so a model at another height still blocks the slot.
        bool taken = std::any_of(slots.begin(), slots.end(), [&](const Slot& slot) {
            return slot.position.x == position.x && slot.position.z == position.z;
        });
        if (taken) continue;
        slots.push_back({position, &model});
        return position;
    }
    engine::log::Warning(GRID_FULL);
    return std::nullopt;
}

std::optional<glm::vec3> VistriumSpawnGrid::GetBestSpawnLocation(VistriumObject& model,
                                                                 const Viewer& viewer,
                                                                 float footprint) {
    ForgetDestroyed();
    glm::vec3 forward{viewer.forward.x, 0.0f, viewer.forward.z};
    // Looking straight up or down leaves almost nothing after flattening, and normalising a zero
    // vector would give NaN positions; +z stands in for it.
    forward = glm::length(forward) > 1e-4f ? glm::normalize(forward) : glm::vec3(0.0f, 0.0f, 1.0f);
    const glm::vec3 right{forward.z, 0.0f, -forward.x};
    const float spacing = footprint + FREE_SPOT_MARGIN;
    const float height = model.Owner().transform.Position().y;
    // Formatted once, since the spacing is the same for every comparison; snprintf cuts the text
    // to the buffer if it is too long.
    char radius[48];
    std::snprintf(radius, sizeof radius, "Adjusted Radius: %.2f", spacing);
    constexpr int PER_ROW = 10;
    for (int index = 0; index < FREE_SPOT_CANDIDATES; ++index) {
        // Rows go away from the viewer; along a row, the centre first, then left and right.
        int row = index / PER_ROW;
        int column = index % PER_ROW;
        // Columns 0 to 4 give sides 0, -1, 1, -2, 2. With a spacing of 1, index 13 is row 1,
        // column 3: two metres ahead and two to the left.
        float side = static_cast<float>((column + 1) / 2) * (column % 2 == 1 ? -1.0f : 1.0f);
        glm::vec3 spot = viewer.position + forward * (spacing * static_cast<float>(row + 1)) +
                         right * (spacing * side);
        spot.y = height;
        glm::vec3 away = spot - viewer.position;
        away.y = 0.0f;
        // Matters only for a negative footprint, as otherwise the spacing is at least 0.3. A
        // footprint of -0.2 gives a spacing of 0.1, so the first spot is too close and is skipped.
        if (glm::dot(away, forward) <= 0.0f || glm::length(away) < VIEWER_CLEARANCE) continue;
        bool clear = true;
        for (const Slot& slot : slots) {
            engine::log::Info(radius);
            // A spot exactly one spacing away counts as clear. Only the new model's footprint
            // enters the spacing, not the size of the models already recorded.
            if (FlatDistance(slot.position, spot) < spacing) {
                clear = false;
                break;
            }
        }
        if (!clear) continue;
        slots.push_back({spot, &model});
        return spot;
    }
    engine::log::Warning(GRID_FULL);
    return std::nullopt;
}

void VistriumSpawnGrid::Record(VistriumObject& model, const glm::vec3& position) {
    slots.push_back({position, &model});
}

// Gives the position as recorded, which does not follow the model when it is moved later.
std::optional<glm::vec3> VistriumSpawnGrid::SpawnPositionOf(const VistriumObject& model) const {
    for (const Slot& slot : slots) {
        if (slot.model.Get() == &model) return slot.position;
    }
    return std::nullopt;
}

// Removes the model's earliest entry only; a model recorded twice needs two calls.
bool VistriumSpawnGrid::Free(const VistriumObject& model) {
    auto slot = std::find_if(slots.begin(), slots.end(),
                             [&](const Slot& entry) { return entry.model.Get() == &model; });
    if (slot == slots.end()) return false;
    slots.erase(slot);
    return true;
}

// Returns a copy. Entries of destroyed models are still included until the next search drops them.
std::vector<glm::vec3> VistriumSpawnGrid::Positions() const {
    std::vector<glm::vec3> positions;
    for (const Slot& slot : slots) positions.push_back(slot.position);
    return positions;
}
