#pragma once

#include "engine/av/Texture.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/ui/RawImage.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// Shows platform images by id in the hub's raw images: card icons, details pictures, version
// tree icons and carousel previews. One loader for the whole run (the first one made; later ones
// remove themselves), kept across scene loads. At most three fetches run at once and at most one
// starts per 100 ms; each fetch asks the hub for the image's signed address and downloads it
// without the token. Textures stay cached for the run.
//
// Every element waiting for a key is filled when that key's fetch ends, and an element shows the
// key it was asked for last, whatever order fetches end in.
class UI_ImageLoader : public engine::Component {
public:
    // The live loader; empty until the first one wakes and after it is destroyed.
    static inline engine::Handle<UI_ImageLoader> Instance;

    // Shows image `imageKey` in `image`: at once from the cache, else once fetched. Clears the
    // element first; an empty key leaves it cleared. Without a loader it logs
    // "UI_ImageLoader instance is missing!" and changes nothing.
    static void PopulateImage(const std::string& imageKey, engine::ui::RawImage* image);

    int maxImageFetches = 3;

    // For tests and the scene dump: fetches running now, requests waiting for one, and whether a
    // key is cached.
    std::size_t FetchesInFlight() const { return imageFetches.size(); }
    std::size_t RequestsWaiting() const { return imageQueue.size(); }
    bool IsCached(const std::string& imageKey) const { return images.count(imageKey) != 0; }

    void DescribeState(nlohmann::json& state) const override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    struct Request {
        std::string imageKey;
        engine::Handle<engine::ui::RawImage> image;
    };
    // Which key an element asked for last; stale fills are skipped.
    struct LatestRequest {
        engine::Handle<engine::ui::RawImage> image;
        std::string imageKey;
    };

    engine::Routine<> HandleImageRequestsAsync();
    engine::Routine<> FetchAndSetImageAsync(std::string imageKey);
    // The picture of `imageKey`: its signed address, then the download; none on any failure.
    static engine::Routine<std::shared_ptr<engine::av::Texture>> FetchTexture(std::string imageKey);
    // Sets `texture` on `image` when the element still exists and still wants `imageKey`.
    void Show(const std::string& imageKey, engine::ui::RawImage* image,
              const std::shared_ptr<engine::av::Texture>& texture);
    void Remember(engine::ui::RawImage& image, const std::string& imageKey);
    void Store(const std::string& imageKey, std::shared_ptr<engine::av::Texture> texture,
               std::vector<engine::Handle<engine::ui::RawImage>> waiting);

    std::deque<Request> imageQueue;
    std::map<std::string, engine::RoutineId> imageFetches;
    std::map<std::string, std::vector<engine::Handle<engine::ui::RawImage>>> waiting;
    std::map<std::string, std::shared_ptr<engine::av::Texture>> images;
    // Hashed: a grid of a thousand cards looks up two pictures a new card, in a table of all.
    std::unordered_map<const engine::ui::RawImage*, LatestRequest> latest;
    // The table's size at which gone elements are next swept out: twice what stayed after the
    // last sweep, so a page of new cards does not walk every card already shown.
    std::size_t sweepAt = 256;
};
