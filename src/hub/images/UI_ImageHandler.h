#pragma once

#include "src/hub/images/BoundedTextureCache.h"

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/ui/Forward.h"

#include <deque>
#include <map>
#include <string>
#include <utility>

// A second image loader for the hub, built on step routines: it fills image elements by
// platform image id from a cache of at most 100 textures, with at most 4 registered fetches and
// at most one fetch started per frame. All its state is class-wide and made when the first
// handler is created; a later handler destroys its own object. It does not outlive scene loads.
class UI_ImageHandler : public engine::Component {
public:
    static constexpr int maxImageCache = 100;
    static constexpr int maxImageFetches = 4;

    // The registered handler, or none.
    static UI_ImageHandler* instance() { return _instance.Get(); }

    // The cache, the fetch table (keys with their registered fetch) and the requests not
    // started yet.
    static inline BoundedTextureCache images{maxImageCache};
    static inline std::map<std::string, engine::RoutineId> imageFetches;
    static inline std::deque<std::pair<std::string, engine::Handle<engine::ui::RawImage>>>
        imageQueue;

    // Shows the key's cached texture in `image` at once, or queues the request. Before any
    // handler exists a request is logged and changes nothing.
    static void PopulateImage(const std::string& imageKey, engine::ui::RawImage* image);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    engine::Routine<> HandleImageRequests();
    // One fetch: the picture's address, then its bytes. A fetch registered under its key takes
    // the key out of the fetch table however it ends; an unregistered one leaves the table alone.
    static engine::Routine<> ImageRequest(std::string imageKey,
                                          engine::Handle<engine::ui::RawImage> image,
                                          bool registered);

    static inline engine::Handle<UI_ImageHandler> _instance;
};
