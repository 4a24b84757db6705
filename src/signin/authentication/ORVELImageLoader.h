#pragma once

#include "engine/av/Forward.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Task.h"
#include "engine/ui/Forward.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Turns a platform image id into a texture: the hub's image-address request, then the picture
// download. Textures stay cached for the whole run. One loader lives across scene loads; later
// copies remove themselves. At most three fetches run at once and at most one starts per
// 100 ms tick, so a burst of requests is spread out.
class ORVELImageLoader : public engine::Component {
public:
    enum class imageType : std::int32_t { rawImage = 0, texture = 1 };
    using TexturePointer = std::shared_ptr<engine::av::Texture>;

    // The live loader; empty until the first one wakes.
    static engine::Handle<ORVELImageLoader> Instance() { return instance; }

    // Shows picture `imageKey` in `image`: at once from the cache, else when its fetch ends. An
    // element shows the picture of the key it asked for last; each element that asked for a key
    // gets it, also when their requests share one fetch. An element whose request still waits
    // in the queue when a fetch of its key ends gets the texture of its own, later fetch (the
    // cache keeps the first). Never waits.
    static void PopulateImage(const std::string& imageKey,
                              engine::Handle<engine::ui::RawImage> image);
    // The texture of `imageKey`, after a fetch if needed; none when there is no loader, the key
    // is empty, or the fetch for it ends without a picture.
    static engine::Task<TexturePointer> PopulateImage(std::string imageKey);

    // How many fetches for `imageKey` have ended without a picture so far in this run.
    int FailureCount(const std::string& imageKey) const;
    bool IsCached(const std::string& imageKey) const { return images.contains(imageKey); }
    // Fetches running now.
    std::size_t FetchesInFlight() const { return imageFetches.size(); }

    int maxImageFetches = 3;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    struct QueueEntry {
        std::string key;
        imageType type;
        std::uint64_t id;
    };
    struct ElementRequest {
        engine::Handle<engine::ui::RawImage> element;
        std::string key;
        // The queue entry the request made; a fetch serves the requests whose entry has left
        // the queue.
        std::uint64_t entryId;
    };

    // The pump: one tick each 100 ms, starting at most one fetch.
    engine::Routine<> HandleImageRequestsAsync();
    engine::Routine<> FetchAndSetImageAsync(std::string imageKey, imageType type);
    static engine::Routine<TexturePointer> DownloadTextureAsync(std::string url);

    std::uint64_t Enqueue(const std::string& key, imageType type);
    // Caches `texture` unless `key` has one, and gives it to the elements this fetch serves.
    void Deliver(const std::string& key, const TexturePointer& texture);
    // Forgets what `element` asked for before.
    void DropRequestsOf(const engine::Handle<engine::ui::RawImage>& element);
    // True once the queue entry `entryId` for `key` can no longer bring a picture.
    bool RequestEndedWithout(const std::string& key, std::uint64_t entryId,
                             int failuresBefore) const;

    static inline engine::Handle<ORVELImageLoader> instance;

    std::deque<QueueEntry> imageQueue;
    std::map<std::string, engine::RoutineId> imageFetches;
    std::map<std::string, TexturePointer> images;
    // Each element with the key it asked for last, until that key's texture arrives.
    std::vector<ElementRequest> setterRawImages;
    std::set<std::uint64_t> queuedEntries;
    std::map<std::string, int> failures;
    std::uint64_t nextEntryId = 1;
};
