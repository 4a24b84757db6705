/*
 * Hands out rectangles in the layers of one texture array and keeps their pixels current. A
 * request for a texture finds or makes its entry, puts it on a shelf, uploads its pixels and turns
 * the entry into texture coordinates. When no layer has room the array grows, and at the layer
 * limit the live textures are laid out afresh. An entry whose layer is -1 holds no rectangle, and
 * allocating, releasing and repacking all keep to that. The calls need the GL context current.
 */
#include "engine/gpu/CanvasAtlas.h"

#include "engine/av/Texture.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace engine::gpu {

CanvasAtlas::CanvasAtlas() {
    Grow();
}

CanvasAtlas::~CanvasAtlas() {
    if (texture) glDeleteTextures(1, &texture);
}

std::optional<CanvasAtlas::Place> CanvasAtlas::PlaceOf(
    const std::shared_ptr<av::Texture>& picture) {
    if (!picture || picture->Width() <= 0 || picture->Height() <= 0) return std::nullopt;
    if (picture->Width() > SIDE || picture->Height() > SIDE) {
        // Grown past a layer (a video of a larger size): its old rectangle is free again.
        if (auto found = entries.find(picture->Id()); found != entries.end()) {
            Release(found->second);
            entries.erase(found);
        }
        return std::nullopt;
    }
    // An entry that finds no room stays here with layer -1, so the next request tries it again.
    auto [found, added] = entries.try_emplace(picture->Id());
    Entry& entry = found->second;
    // Held weakly: the atlas keeps no texture alive, and FreeUnused sees from the expired owner
    // that the rectangle can go.
    if (added) entry.owner = picture;
    if (entry.layer >= 0 && (entry.width != picture->Width() || entry.height != picture->Height()))
        Release(entry);
    if (entry.layer < 0) {
        entry.width = picture->Width();
        entry.height = picture->Height();
        if (Allocate(entry)) {
            Upload(*picture, entry);
        } else {
            // The reference `entry` stays good, since Repack changes entries in place and neither
            // adds nor erases any.
            Repack();  // places and uploads this texture too, if it fits now
            if (entry.layer < 0) return std::nullopt;
        }
    } else if (entry.revision != picture->Revision()) {
        Upload(*picture, entry);
    }
    return PlaceOf(entry);
}

CanvasAtlas::Place CanvasAtlas::PlaceOf(const Entry& entry) const {
    // A 256x128 texture at x 512, y 0 gets uvMin (0.25, 0) and uvMax (0.375, 0.0625).
    const float side = float(SIDE);
    return {entry.layer,
            {float(entry.x) / side, float(entry.y) / side},
            {float(entry.x + entry.width) / side, float(entry.y + entry.height) / side},
            entry.serial};
}

bool CanvasAtlas::Allocate(Entry& entry) {
    for (int layer = 0; layer < layers; ++layer) {
        if (AllocateIn(layer, entry)) return true;
    }
    // The last layer after growing is new and empty, so a rectangle no larger than SIDE fits.
    // Going from 2 layers to 4 tries layer 3; layer 2 is found by the loop above in later calls.
    while (layers < MAX_LAYERS) {
        Grow();
        if (AllocateIn(layers - 1, entry)) return true;
    }
    return false;
}

bool CanvasAtlas::AllocateIn(int index, Entry& entry) {
    Layer& layer = layout[std::size_t(index)];
    Shelf* chosen = nullptr;
    // The lowest shelf that takes the rectangle without wasting more than half its height.
    for (Shelf& shelf : layer.shelves) {
        // A picture 40 high takes a shelf 40 to 80 high and passes over one of 100.
        if (shelf.height >= entry.height && shelf.height <= 2 * entry.height &&
            shelf.used + entry.width <= SIDE) {
            chosen = &shelf;
            break;
        }
    }
    if (!chosen) {
        // Only the height is checked for a new shelf: PlaceOf has already turned away widths above
        // SIDE.
        if (layer.top + entry.height > SIDE) return false;
        layer.shelves.push_back({layer.top, entry.height, 0});
        layer.top += entry.height;
        chosen = &layer.shelves.back();
    }
    entry.layer = index;
    entry.x = chosen->used;
    entry.y = chosen->y;
    // Serials start at 1, which leaves 0 free to mean no place.
    entry.serial = nextSerial++;
    chosen->used += entry.width;
    ++layer.live;
    return true;
}

// The storage of a texture array can't be resized, so a larger one is made and the old layers are
// copied over. Rectangles stay where they were and serials hold, but the GL name changes: read
// Texture() after placing, not before.
void CanvasAtlas::Grow() {
    const int grown = layers == 0 ? 1 : std::min(layers * 2, MAX_LAYERS);
    unsigned made = 0;
    glCreateTextures(GL_TEXTURE_2D_ARRAY, 1, &made);
    glTextureStorage3D(made, 1, GL_RGBA8, SIDE, SIDE, grown);
    glTextureParameteri(made, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTextureParameteri(made, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTextureParameteri(made, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTextureParameteri(made, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (texture) {
        glCopyImageSubData(texture, GL_TEXTURE_2D_ARRAY, 0, 0, 0, 0, made, GL_TEXTURE_2D_ARRAY, 0,
                           0, 0, 0, SIDE, SIDE, layers);
        glDeleteTextures(1, &texture);
    }
    texture = made;
    layers = grown;
    layout.resize(std::size_t(layers));
}

void CanvasAtlas::Repack() {
    ++generation;
    for (Layer& layer : layout) layer = {};
    std::vector<Entry*> live;
    for (auto& [id, entry] : entries) {
        // Set directly and not through Release, because the live counts were cleared with the
        // layers.
        entry.layer = -1;
        if (!entry.owner.expired() && entry.width > 0) live.push_back(&entry);
    }
    // The tallest first, so that the shelves waste little.
    std::sort(live.begin(), live.end(), [](const Entry* a, const Entry* b) {
        return a->height != b->height ? a->height > b->height : a->width > b->width;
    });
    for (Entry* entry : live) {
        const auto owner = entry->owner.lock();
        // A texture resized since it was placed is left out here and gets its rectangle at its own
        // next request.
        if (owner && owner->Width() == entry->width && owner->Height() == entry->height &&
            Allocate(*entry))
            Upload(*owner, *entry);
    }
}

void CanvasAtlas::Upload(const av::Texture& picture, Entry& entry) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTextureSubImage3D(texture, 0, entry.x, entry.y, entry.layer, entry.width, entry.height, 1,
                        GL_RGBA, GL_UNSIGNED_BYTE, picture.Pixels().data());
    entry.revision = picture.Revision();
    ++uploads;
}

void CanvasAtlas::Release(Entry& entry) {
    if (entry.layer < 0) return;
    Layer& layer = layout[std::size_t(entry.layer)];
    // A layer whose rectangles are all free starts over; a partly used one keeps its shelves.
    if (--layer.live == 0) layer = {};
    entry.layer = -1;
}

void CanvasAtlas::FreeUnused() {
    for (auto found = entries.begin(); found != entries.end();) {
        if (!found->second.owner.expired()) {
            ++found;
            continue;
        }
        // Released before it is erased, so that the layer's live count falls and an emptied layer
        // can start over.
        Release(found->second);
        found = entries.erase(found);
    }
}

}  // namespace engine::gpu
