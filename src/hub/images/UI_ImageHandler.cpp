/*
 * Fills image elements from a cache or, failing that, from a shared queue of requests.
 * PopulateImage serves or queues; the routine started in Awake pops requests and starts an
 * ImageRequest for each, which asks for the picture's address, downloads the bytes, stores the
 * texture and shows it. The fetch table does two jobs: its size limits how many registered fetches
 * run, and its keys tell whether a key is already being fetched.
 */
#include "src/hub/images/UI_ImageHandler.h"

#include "src/hub/requests/HubRequests.h"
#include "src/signin/connection/SecretRedaction.h"

#include "engine/av/Texture.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpOperation.h"
#include "engine/net/HttpRequest.h"
#include "engine/ui/RawImage.h"

#include <nlohmann/json.hpp>

namespace {

constexpr int PLACEHOLDER_SIZE = 128;

// Takes a registered fetch's key out of the table when the fetch ends: completed, failed or
// stopped with its handler.
struct Registration {
    std::string imageKey;
    bool registered;
    ~Registration() {
        // An unregistered fetch shares its key with another fetch, so erasing here would free that
        // one's slot while it may still be running.
        if (registered) UI_ImageHandler::imageFetches.erase(imageKey);
    }
};

void LogRequestFailure(const engine::net::HttpResponse& response) {
    using engine::net::HttpOutcome;
    engine::log::Error(std::string(response.outcome == HttpOutcome::ProtocolError ? ": HTTP Error: "
                                                                                  : ": Error: ") +
                       response.error);
    engine::log::Error(": HTTP Error: " + RedactSecrets(response.text));
}

}  // namespace

void UI_ImageHandler::PopulateImage(const std::string& imageKey, engine::ui::RawImage* image) {
    if (!_instance) {
        engine::log::Error("UI_ImageHandler instance is missing!");
        return;
    }
    if (image == nullptr) {
        engine::log::Error("Image for " + imageKey + " is NULL");
        return;
    }
    image->texture.reset();
    if (imageKey.empty()) return;
    if (images.Show(imageKey, *image)) return;
    imageQueue.emplace_back(imageKey, engine::Handle<engine::ui::RawImage>(image));
}

void UI_ImageHandler::Awake() {
    if (_instance && _instance.Get() != this) {
        GetWorld().Destroy(Owner());
        return;
    }
    _instance = this;
    // The tables are static and outlive a handler, so a new one starts by dropping what the last
    // one left, its cached textures included.
    images.Clear();
    imageFetches.clear();
    imageQueue.clear();
    StartRoutine(HandleImageRequests());
}

void UI_ImageHandler::OnDestroy() {
    // A duplicate destroyed by Awake must not clear the handle of the registered handler.
    if (_instance.Get() == this) _instance.Reset();
}

engine::Routine<> UI_ImageHandler::HandleImageRequests() {
    while (true) {
        // One pass a frame at most, so at most one fetch starts per frame.
        co_await engine::NextFrame{};
        co_await engine::WaitUntil{[] { return !imageQueue.empty(); }};
        auto [imageKey, image] = std::move(imageQueue.front());
        imageQueue.pop_front();
        // With four keys in the table, 4 < 4 fails and the popped request waits here until a fetch
        // ends. A repeated key waits too, although it will take no slot.
        co_await engine::WaitUntil{
            [] { return imageFetches.size() < static_cast<std::size_t>(maxImageFetches); }};
        // A second request for a key being fetched runs its own fetch, outside the table.
        bool registered = imageFetches.count(imageKey) == 0;
        // The key goes in before the routine starts, so the slot counts at once. The id is filled
        // in afterwards only if the key is still there, since a fetch that has already ended must
        // not be put back.
        if (registered) imageFetches[imageKey] = {};
        engine::RoutineId id = StartRoutine(ImageRequest(imageKey, image, registered));
        if (registered) {
            if (auto entry = imageFetches.find(imageKey); entry != imageFetches.end())
                entry->second = id;
        }
    }
}

engine::Routine<> UI_ImageHandler::ImageRequest(std::string imageKey,
                                                engine::Handle<engine::ui::RawImage> image,
                                                bool registered) {
    Registration registration{imageKey, registered};
    engine::net::HttpResponse answer =
        co_await HubRequests::Send(HubRequests::ImageUrlAddress(imageKey));
    if (!answer.Succeeded()) {
        HubRequests::LogStandardFailure(answer);
        co_return;
    }
    // With exceptions off, bad JSON gives a discarded value instead of throwing. The tests below
    // go from object to key to string, so {"url": 5} is reported as an answer without a picture
    // before get_ref could throw on it.
    nlohmann::json body = nlohmann::json::parse(answer.text, nullptr, false);
    auto url = body.is_object() ? body.find("url") : body.end();
    if (body.is_discarded() || !body.is_object() || url == body.end() || !url->is_string() ||
        url->get_ref<const std::string&>().empty()) {
        engine::log::Error(std::string(body.is_discarded() ? "the answer is not JSON"
                                                           : "the answer names no picture") +
                           " NO BINARY");
        co_return;
    }
    // The address is signed by the platform: it goes without the bearer token.
    engine::net::HttpOperation download = engine::net::HttpClient::Shared().Send(
        engine::net::HttpRequest::Get(url->get<std::string>()));
    co_await download;
    const engine::net::HttpResponse& response = download.Response();
    if (!response.Succeeded()) {
        LogRequestFailure(response);
        co_return;
    }
    // Another fetch of the same key may have stored it during the download; then these bytes are
    // dropped and the cached texture is shown.
    if (!images.Contains(imageKey)) {
        auto texture = std::make_shared<engine::av::Texture>(PLACEHOLDER_SIZE, PLACEHOLDER_SIZE);
        if (!texture->LoadImage(response.Bytes())) {
            engine::log::Error("the answer is not an image NO BINARY");
            co_return;
        }
        images.Store(imageKey, std::move(texture));
    }
    if (!images.Contains(imageKey)) co_return;
    if (engine::ui::RawImage* element = image.Get()) {
        images.Show(imageKey, *element);
    } else {
        engine::log::Warning("The image element for " + imageKey + " is gone");
    }
}
