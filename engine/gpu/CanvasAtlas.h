#pragma once

#include "engine/av/Forward.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace engine::gpu {

// The pictures canvases show (sprite sheets, loaded pictures, video frames) packed into the
// layers of one RGBA8 texture array, so that a canvas's quads share one texture whatever they
// show. Each texture gets a rectangle of a layer on first use and keeps it while it lives and
// keeps its size; its pixels are sent again only when its revision changed (a new video frame).
// Rows of rectangles (shelves) fill a layer from the bottom; a layer whose textures are all gone
// starts empty again, and when no layer has room every live texture is packed anew.
class CanvasAtlas {
public:
    static constexpr int SIDE = 2048;
    static constexpr int MAX_LAYERS = 8;

    // Where a texture lies: its layer and the corners of its whole area in the layer's texture
    // coordinates (0..1, the texture's first row at uvMin.y). `serial` changes whenever the
    // texture moves, so that geometry made from the place can tell it is stale.
    struct Place {
        int layer = 0;
        glm::vec2 uvMin{0.0f}, uvMax{0.0f};
        std::uint64_t serial = 0;
    };

    // Needs a current GL context.
    CanvasAtlas();
    ~CanvasAtlas();
    CanvasAtlas(const CanvasAtlas&) = delete;
    CanvasAtlas& operator=(const CanvasAtlas&) = delete;

    // None for an empty texture and for one larger than a layer, or when even a fresh packing of
    // the live textures leaves no room for it.
    std::optional<Place> PlaceOf(const std::shared_ptr<av::Texture>& texture);
    // Gives back the rectangles of the textures that are gone.
    void FreeUnused();

    unsigned Texture() const { return texture; }
    int Layers() const { return layers; }
    std::size_t TextureCount() const { return entries.size(); }
    // How many uploads of texture pixels there have been.
    std::uint64_t Uploads() const { return uploads; }
    // Counts the fresh packings: every place handed out before one is stale.
    std::uint64_t Generation() const { return generation; }

private:
    struct Entry {
        std::weak_ptr<av::Texture> owner;
        std::uint64_t revision = 0;
        int width = 0, height = 0;
        int layer = -1, x = 0, y = 0;
        std::uint64_t serial = 0;
    };
    struct Shelf {
        int y = 0, height = 0, used = 0;
    };
    struct Layer {
        std::vector<Shelf> shelves;
        int top = 0;
        int live = 0;
    };

    bool Allocate(Entry& entry);
    bool AllocateIn(int layer, Entry& entry);
    void Grow();
    void Repack();
    void Upload(const av::Texture& pixels, Entry& entry);
    Place PlaceOf(const Entry& entry) const;
    void Release(Entry& entry);

    unsigned texture = 0;
    int layers = 0;
    std::vector<Layer> layout;
    std::unordered_map<std::uint64_t, Entry> entries;  // by texture id
    std::uint64_t uploads = 0;
    std::uint64_t nextSerial = 1;
    std::uint64_t generation = 0;
};

}  // namespace engine::gpu
