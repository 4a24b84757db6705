#pragma once

#include "engine/av/Forward.h"
#include "engine/core/Handle.h"
#include "engine/ui/Forward.h"

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Textures by image key, at most `capacity` of them: storing one more key evicts the key stored
// first, whatever its use since. The cache owns its textures, so an evicted texture is taken from
// every element that was given it here.
class BoundedTextureCache {
public:
    explicit BoundedTextureCache(std::size_t capacity) : capacity(capacity) {}

    std::shared_ptr<engine::av::Texture> Find(const std::string& key) const;
    bool Contains(const std::string& key) const { return textures.count(key) != 0; }
    // Stores a key not cached yet (a cached key keeps its texture).
    void Store(const std::string& key, std::shared_ptr<engine::av::Texture> texture);
    // Gives `image` the key's texture and remembers it; false when the key is not cached.
    bool Show(const std::string& key, engine::ui::RawImage& image);
    void Clear();

    std::size_t Size() const { return textures.size(); }
    // The keys in the order they were stored, oldest first.
    const std::deque<std::string>& Keys() const { return keys; }

private:
    struct Entry {
        std::shared_ptr<engine::av::Texture> texture;
        std::vector<engine::Handle<engine::ui::RawImage>> shownIn;
    };
    void Evict(const std::string& key);

    std::size_t capacity;
    std::map<std::string, Entry> textures;
    std::deque<std::string> keys;
};
