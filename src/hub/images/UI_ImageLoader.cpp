#include "src/hub/images/UI_ImageLoader.h"

#include "src/hub/requests/HubRequests.h"
#include "src/signin/connection/HubLookup.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpOperation.h"
#include "engine/net/HttpRequest.h"

#include <nlohmann/json.hpp>

#include <algorithm>

void UI_ImageLoader::PopulateImage(const std::string& imageKey, engine::ui::RawImage* image) {
    UI_ImageLoader* loader = Instance.Get();
    if (loader == nullptr) {
        engine::log::Error("UI_ImageLoader instance is missing!");
        return;
    }
    if (image == nullptr) {
        engine::log::Error("Image for " + imageKey + " is NULL");
        return;
    }
    image->texture.reset();
    // Recorded even for an empty key: if the element asked for "a" and is then cleared, the late
    // "a" texture finds a different newest key and is skipped.
    loader->Remember(*image, imageKey);
    if (imageKey.empty()) return;
    auto cached = loader->images.find(imageKey);
    if (cached != loader->images.end()) {
        image->texture = cached->second;
        return;
    }
    loader->imageQueue.push_back({imageKey, engine::Handle<engine::ui::RawImage>(image)});
}

void UI_ImageLoader::DescribeState(nlohmann::json& state) const {
    state["cached"] = images.size();
    state["inFlight"] = imageFetches.size();
    state["queued"] = imageQueue.size();
}

void UI_ImageLoader::Awake() {
    if (UI_ImageLoader* existing = Instance.Get(); existing != nullptr && existing != this) {
        GetWorld().Destroy(Owner());
        return;
    }
    Instance = this;
    if (Owner().Parent() == nullptr) GetWorld().KeepAcrossLoads(Owner());
}

void UI_ImageLoader::OnEnable() {
    // Routines run only while their owner is enabled, so the pump starts here, once per enable.
    if (Instance.Get() == this) StartRoutine(HandleImageRequestsAsync());
}

void UI_ImageLoader::OnDisable() {
    // The fetches ended with the routines that ran them; their keys may be asked for again.
    imageFetches.clear();
    waiting.clear();
}

void UI_ImageLoader::OnDestroy() {
    if (Instance.Get() == this) Instance.Reset();
}

void UI_ImageLoader::Remember(engine::ui::RawImage& image, const std::string& imageKey) {
    // Forget elements that are gone, so the table does not grow with destroyed cards.
    if (latest.size() > sweepAt) {
        std::erase_if(latest, [](const auto& entry) { return !entry.second.image; });
        // The limit follows what is left: if 200 of 257 entries stay, the next sweep waits for
        // more than 400; if 50 stay, for more than 256.
        sweepAt = std::max<std::size_t>(256, 2 * latest.size());
    }
    latest[&image] = {engine::Handle<engine::ui::RawImage>(&image), imageKey};
}

void UI_ImageLoader::Show(const std::string& imageKey, engine::ui::RawImage* image,
                          const std::shared_ptr<engine::av::Texture>& texture) {
    if (image == nullptr) return;
    auto found = latest.find(image);
    // A fill is refused only when the entry belongs to this very element and names another key.
    // The handle check is there because the table is keyed by address, and a new element can be
    // created where a destroyed one was.
    if (found != latest.end() && found->second.image.Get() == image &&
        found->second.imageKey != imageKey) {
        return;
    }
    image->texture = texture;
}

void UI_ImageLoader::Store(const std::string& imageKey,
                           std::shared_ptr<engine::av::Texture> texture,
                           std::vector<engine::Handle<engine::ui::RawImage>> elements) {
    // The first texture stored for a key stays; a second fetch's elements show their own.
    images.emplace(imageKey, texture);
    for (const auto& element : elements) Show(imageKey, element.Get(), texture);
}

engine::Routine<> UI_ImageLoader::HandleImageRequestsAsync() {
    while (true) {
        // Each pass takes one request at most, cached or not, so ten queued requests need at least
        // ten waits, about a second.
        co_await engine::WaitForRealMilliseconds{100};
        if (imageQueue.empty() ||
            imageFetches.size() >= static_cast<std::size_t>(maxImageFetches)) {
            continue;
        }
        Request next = std::move(imageQueue.front());
        imageQueue.pop_front();
        // A key cached since it was queued needs no fetch, and one in flight gets this element
        // on its waiting list.
        if (auto cached = images.find(next.imageKey); cached != images.end()) {
            Show(next.imageKey, next.image.Get(), cached->second);
            continue;
        }
        if (imageFetches.count(next.imageKey) != 0) {
            waiting[next.imageKey].push_back(next.image);
            continue;
        }
        waiting[next.imageKey].push_back(next.image);
        // The entry exists before the routine starts so that it counts toward the limit and the
        // guard has a key to erase. The second lookup avoids putting a finished fetch back, which
        // would hold a slot for good.
        imageFetches[next.imageKey] = {};
        engine::RoutineId id = StartRoutine(FetchAndSetImageAsync(next.imageKey));
        if (auto running = imageFetches.find(next.imageKey); running != imageFetches.end()) {
            running->second = id;
        }
    }
}

engine::Routine<> UI_ImageLoader::FetchAndSetImageAsync(std::string imageKey) {
    std::shared_ptr<engine::av::Texture> texture = co_await FetchTexture(imageKey);
    // Back on the main thread with the loader alive: the key leaves the in-flight table however
    // the fetch ended, and the elements waiting for it are served now.
    imageFetches.erase(imageKey);
    std::vector<engine::Handle<engine::ui::RawImage>> elements = std::move(waiting[imageKey]);
    waiting.erase(imageKey);
    if (texture) Store(imageKey, texture, std::move(elements));
}

engine::Routine<std::shared_ptr<engine::av::Texture>> UI_ImageLoader::FetchTexture(
    std::string imageKey) {
    std::optional<std::string> address = co_await HubLookup::ImageUrl(imageKey);
    if (!address || address->empty()) co_return nullptr;

    // The address carries its own signature; the token never goes with it.
    engine::net::HttpOperation download =
        engine::net::HttpClient::Shared().Send(engine::net::HttpRequest::Get(*address));
    co_await download;
    const engine::net::HttpResponse& response = download.Response();
    if (!response.Succeeded()) {
        engine::log::Error("Texture Download Error: " + response.error);
        co_return nullptr;
    }
    std::shared_ptr<engine::av::Texture> texture = engine::av::Texture::Decode(response.Bytes());
    if (!texture) engine::log::Error("Texture Download Error: the answer is not an image");
    co_return texture;
}
