/*
 * Turns picture keys into textures, keeps them in a cache and assigns them to the UI elements that
 * asked. Both PopulateImage overloads answer from the cache or append a queue entry; the pump
 * takes entries from the front and starts a fetch when the key has none running. A fetch ends
 * either in Deliver or in a higher failure count for its key. Elements are served by Deliver,
 * while the awaiting overload polls the cache, queue, running fetches and failure count until they
 * settle its request. The routines share these containers without locks and rely on resuming on
 * the main thread.
 */
#include "src/signin/authentication/ORVELImageLoader.h"

#include "src/signin/connection/Communications.h"
#include "src/signin/connection/HubLookup.h"
#include "src/signin/connection/StudioAddress.h"

#include "engine/av/Texture.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpOperation.h"
#include "engine/net/Json.h"
#include "engine/net/Url.h"
#include "engine/ui/RawImage.h"

#include <algorithm>
#include <exception>

namespace {

constexpr double PUMP_TICK_MILLISECONDS = 100.0;
constexpr double AWAIT_CHECK_MILLISECONDS = 500.0;
constexpr const char* MISSING_INSTANCE = "UI_ImageLoader instance is missing!";

}  // namespace

void ORVELImageLoader::Awake() {
    // The first loader to wake stays registered. A later one returns before touching the handle,
    // so the instance check in OnEnable keeps it from starting a second pump.
    if (instance && instance.Get() != this) {
        GetWorld().Destroy(Owner());
        return;
    }
    instance = this;
    GetWorld().KeepAcrossLoads(Owner());
}

void ORVELImageLoader::OnEnable() {
    // A component owns routines only while enabled: the pump runs from the wake (which enables
    // it) on, and again after any re-enable.
    if (instance.Get() == this) StartRoutine(HandleImageRequestsAsync());
}

void ORVELImageLoader::OnDisable() {
    // The fetches ended with the routines that ran them, without a picture.
    for (const auto& [key, fetch] : imageFetches) ++failures[key];
    imageFetches.clear();
}

void ORVELImageLoader::OnDestroy() {
    // A duplicate being destroyed must not clear the handle of the loader that is still
    // registered.
    if (instance.Get() == this) instance.Reset();
}

int ORVELImageLoader::FailureCount(const std::string& imageKey) const {
    auto found = failures.find(imageKey);
    return found == failures.end() ? 0 : found->second;
}

std::uint64_t ORVELImageLoader::Enqueue(const std::string& key, imageType type) {
    std::uint64_t id = nextEntryId++;
    imageQueue.push_back({key, type, id});
    queuedEntries.insert(id);
    return id;
}

void ORVELImageLoader::DropRequestsOf(const engine::Handle<engine::ui::RawImage>& element) {
    // Requests whose element has been destroyed are swept out in the same pass, so they do not
    // pile up.
    std::erase_if(setterRawImages, [&](const ElementRequest& request) {
        return !request.element || request.element == element;
    });
}

void ORVELImageLoader::PopulateImage(const std::string& imageKey,
                                     engine::Handle<engine::ui::RawImage> image) {
    ORVELImageLoader* loader = instance.Get();
    if (!loader) {
        engine::log::Error(MISSING_INSTANCE);
        return;
    }
    if (!image) {
        engine::log::Error("Image for " + imageKey + " is NULL");
        return;
    }
    // Clearing first means the element shows no stale picture while it waits, and stays blank if
    // the key is empty or its fetch fails.
    image->texture.reset();
    // The element now waits for this key alone, whatever it asked for before.
    loader->DropRequestsOf(image);
    if (imageKey.empty()) return;
    if (auto cached = loader->images.find(imageKey); cached != loader->images.end()) {
        if (!cached->second) {
            engine::log::Warning("The cached texture of image " + imageKey + " has been destroyed");
            return;
        }
        image->texture = cached->second;
        return;
    }
    std::uint64_t entry = loader->Enqueue(imageKey, imageType::rawImage);
    loader->setterRawImages.push_back({image, imageKey, entry});
}

bool ORVELImageLoader::RequestEndedWithout(const std::string& key, std::uint64_t entryId,
                                           int failuresBefore) const {
    // While the entry is queued or a fetch of the key runs, a picture can still come; once cached,
    // it has come. After that only a risen count means failure: with failuresBefore 2, a count of
    // 2 keeps the caller waiting and 3 ends the wait.
    if (queuedEntries.contains(entryId) || imageFetches.contains(key) || images.contains(key)) {
        return false;
    }
    return FailureCount(key) > failuresBefore;
}

engine::Task<ORVELImageLoader::TexturePointer> ORVELImageLoader::PopulateImage(
    std::string imageKey) {
    engine::Handle<ORVELImageLoader> loader = instance;
    if (!loader) {
        engine::log::Error(MISSING_INSTANCE);
        co_return nullptr;
    }
    if (imageKey.empty()) co_return nullptr;
    if (auto cached = loader->images.find(imageKey); cached != loader->images.end()) {
        if (!cached->second) {
            engine::log::Warning("The cached texture of image " + imageKey + " has been destroyed");
        }
        co_return cached->second;
    }
    // Read before queuing, so that failures of earlier requests for this key do not end this one.
    int failuresBefore = loader->FailureCount(imageKey);
    std::uint64_t entry = loader->Enqueue(imageKey, imageType::texture);
    while (true) {
        // The loader can be destroyed during the wait below, so the handle is tested again on each
        // pass before it is used.
        if (!loader) co_return nullptr;
        if (auto cached = loader->images.find(imageKey); cached != loader->images.end()) {
            co_return cached->second;
        }
        if (loader->RequestEndedWithout(imageKey, entry, failuresBefore)) co_return nullptr;
        co_await engine::WaitForRealMilliseconds{AWAIT_CHECK_MILLISECONDS};
    }
}

engine::Routine<> ORVELImageLoader::HandleImageRequestsAsync() {
    while (true) {
        co_await engine::WaitForRealMilliseconds{PUMP_TICK_MILLISECONDS};
        // At the limit the entry stays at the front of the queue, so requests keep their order and
        // are tried again on the next tick.
        if (imageQueue.empty() || static_cast<int>(imageFetches.size()) >= maxImageFetches)
            continue;
        QueueEntry entry = imageQueue.front();
        imageQueue.pop_front();
        // Leaving queuedEntries is what lets Deliver serve this request. It must happen before the
        // check below, so that a request whose key is already being fetched shares that fetch.
        queuedEntries.erase(entry.id);
        if (imageFetches.contains(entry.key)) continue;
        // The slot is taken before the fetch runs, since a fetch that cannot start ends at once.
        imageFetches[entry.key] = {};
        engine::RoutineId fetch = StartRoutine(FetchAndSetImageAsync(entry.key, entry.type));
        // A fetch that ended at once has already erased its slot. Writing the id without this
        // check would bring the slot back for good and use up one of the maxImageFetches places.
        if (auto running = imageFetches.find(entry.key); running != imageFetches.end())
            running->second = fetch;
    }
}

engine::Routine<> ORVELImageLoader::FetchAndSetImageAsync(std::string imageKey, imageType type) {
    (void)type;  // the elements served are those whose request left the queue, whoever asked
    TexturePointer texture;
    // Without an address no download is tried, and the null texture is counted as a failure below.
    std::optional<std::string> url = co_await HubLookup::ImageUrl(imageKey);
    if (url && !url->empty()) texture = co_await DownloadTextureAsync(*url);
    // The routine resumes on the main thread: the texture is stored and shown right here.
    if (texture) {
        Deliver(imageKey, texture);
    } else {
        ++failures[imageKey];
    }
    // The slot is freed last, after the cache or the failure count is updated, so a waiting caller
    // does not see the fetch gone without its outcome.
    imageFetches.erase(imageKey);
}

void ORVELImageLoader::Deliver(const std::string& key, const TexturePointer& texture) {
    images.emplace(key, texture);  // the first texture stored for a key stays
    // Each served element shows this fetch's own texture; requests still queued wait for theirs.
    std::vector<ElementRequest> served;
    std::erase_if(setterRawImages, [&](const ElementRequest& request) {
        if (request.key != key || queuedEntries.contains(request.entryId)) return false;
        served.push_back(request);
        return true;
    });
    for (const ElementRequest& request : served) {
        // The element may have been destroyed while the picture was loading, so its handle is
        // tested before use.
        if (request.element) request.element->texture = texture;
    }
}

engine::Routine<ORVELImageLoader::TexturePointer> ORVELImageLoader::DownloadTextureAsync(
    std::string url) {
    // The address carries its own access; the bearer token is not sent with it.
    engine::net::HttpOperation operation =
        engine::net::HttpClient::Shared().Send(engine::net::HttpRequest::Get(std::move(url)));
    co_await operation;
    const engine::net::HttpResponse& response = operation.Response();
    if (!response.Succeeded()) {
        engine::log::Error("Texture Download Error: " + response.error);
        co_return nullptr;
    }
    TexturePointer texture = engine::av::Texture::Decode(response.Bytes());
    // Bytes that cannot be decoded give a null texture, which the caller counts as a failed fetch
    // just like a failed download.
    if (!texture) {
        engine::log::Error("Texture Download Error: " +
                           std::string(engine::net::http_error::DATA_PROCESSING));
    }
    co_return texture;
}
