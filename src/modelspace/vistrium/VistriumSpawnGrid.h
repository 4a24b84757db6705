#pragma once

#include "engine/core/Handle.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

class VistriumObject;

// Where models stand in the room: the spawn grid of eight slots, two rows of four (columns x = 0,
// -0.6, 0.6, -1.2, centre first, then alternately left and right; rows at `zOffset` and `zOffset`
// + 0.6). A slot belongs to the model that took it until that model is removed or destroyed. The
// free-spot search, which no flow uses, records its spots here as well.
class VistriumSpawnGrid {
public:
    static constexpr std::size_t GRID_SLOTS = 8;
    static constexpr float ROW_DEPTH = 0.6f;
    static constexpr std::array<float, 4> GRID_COLUMNS = {0.0f, -0.6f, 0.6f, -1.2f};
    static constexpr int FREE_SPOT_CANDIDATES = 100;
    static constexpr float FREE_SPOT_MARGIN = 0.3f;
    static constexpr float VIEWER_CLEARANCE = 0.2f;

    // Where the viewer stands and looks, for the free-spot search.
    struct Viewer {
        glm::vec3 position{0.0f};
        glm::vec3 forward{0.0f, 0.0f, 1.0f};
    };

    // The first free slot, at `model`'s current height, recorded for it; none, with the warning
    // "Spawn area limit reached!", when all eight are taken.
    std::optional<glm::vec3> GetBestSpawnLocationOnGrid(VistriumObject& model, float zOffset);

    // The free-spot search: the first of up to 100 spots in rows of ten in front of the viewer,
    // `footprint` + 0.3 apart, that lies ahead of the viewer, at least 0.2 m from it and farther
    // than that spacing from every recorded position; recorded for `model`. Each comparison logs
    // "Adjusted Radius: " and the spacing. None, with the grid's warning, when no spot is free.
    std::optional<glm::vec3> GetBestSpawnLocation(VistriumObject& model, const Viewer& viewer,
                                                  float footprint);

    // Records `position` for `model`, where a placement put it without a search.
    void Record(VistriumObject& model, const glm::vec3& position);

    // The position `model` took; none when it took none.
    std::optional<glm::vec3> SpawnPositionOf(const VistriumObject& model) const;
    // Gives back the model's position, wherever the model now stands; false when it held none.
    bool Free(const VistriumObject& model);
    // The positions held, in the order they were taken.
    std::vector<glm::vec3> Positions() const;

private:
    struct Slot {
        glm::vec3 position;
        engine::Handle<VistriumObject> model;
    };
    // A position whose model was destroyed (without a removal) is free again.
    void ForgetDestroyed();

    std::vector<Slot> slots;
};
