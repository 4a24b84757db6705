/*
 * Keeps textures by key together with the elements they were shown in, so that eviction can reach
 * those elements. `keys` and `textures` must hold the same keys: Store adds to both, and whoever
 * calls Evict takes the key off `keys`, since Evict only touches `textures`.
 */
#include "src/hub/images/BoundedTextureCache.h"

#include "engine/ui/RawImage.h"

std::shared_ptr<engine::av::Texture> BoundedTextureCache::Find(const std::string& key) const {
    auto found = textures.find(key);
    return found == textures.end() ? nullptr : found->second.texture;
}

void BoundedTextureCache::Store(const std::string& key,
                                std::shared_ptr<engine::av::Texture> texture) {
    if (Contains(key) || !texture) return;
    keys.push_back(key);
    // The new key is counted before the check: with a capacity of 100, the 101st key makes 101 and
    // pushes out the first.
    if (keys.size() > capacity) {
        std::string oldest = keys.front();
        keys.pop_front();
        Evict(oldest);
    }
    textures[key] = Entry{std::move(texture), {}};
}

bool BoundedTextureCache::Show(const std::string& key, engine::ui::RawImage& image) {
    auto found = textures.find(key);
    if (found == textures.end()) return false;
    Entry& entry = found->second;
    std::erase_if(entry.shownIn, [](const auto& element) { return !element; });
    image.texture = entry.texture;
    entry.shownIn.push_back(engine::Handle<engine::ui::RawImage>(&image));
    return true;
}

void BoundedTextureCache::Evict(const std::string& key) {
    auto found = textures.find(key);
    if (found == textures.end()) return;
    // The texture is gone with its key: elements still showing it lose their picture.
    for (const auto& element : found->second.shownIn) {
        // An element that has since been given another picture keeps it.
        if (element && element->texture == found->second.texture) element->texture.reset();
    }
    textures.erase(found);
}

void BoundedTextureCache::Clear() {
    for (const std::string& key : std::deque<std::string>(keys)) Evict(key);
    keys.clear();
}
