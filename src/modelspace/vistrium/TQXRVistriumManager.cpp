#include "src/modelspace/vistrium/TQXRVistriumManager.h"

#include "src/hub/listings/UI_HubListings_V2.h"
#include "src/hub/panels/UIManager.h"
#include "src/hub/panels/UI_ORVEL_Error.h"
#include "src/hub/requests/HubRequests.h"
#include "src/modelspace/objects/UI_SceneOutliner.h"
#include "src/modelspace/objects/VistriumObject.h"
#include "src/modelspace/vistrium/HighlightObject.h"
#include "src/modelspace/vistrium/TQXRVistriumLoading.h"
#include "src/modelspace/vistrium/TQXRVistriumSync.h"
#include "src/modelspace/vistrium/TQXRVistriumWrapper.h"
#include "src/modelspace/vistrium/UI_VistriumImportModel.h"
#include "src/rig/realtime/RealtimeConnectionManager.h"
#include "src/signin/connection/Communications.h"
#include "src/signin/connection/SecretRedaction.h"
#include "src/signin/launcher/TQXRLaunchFromWeb.h"

#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Prefabs.h"
#include "engine/core/WorkerPool.h"
#include "engine/core/World.h"
#include "engine/gltf/GltfImporter.h"
#include "engine/gltf/ParsedModel.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpOperation.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/HttpResponse.h"
#include "engine/net/Url.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/platform/AppFolders.h"
#include "engine/platform/FileCache.h"
#include "engine/platform/Settings.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderBounds.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/xr/XRGeneralGrabTransformer.h"
#include "engine/xr/XRGrabInteractable.h"
#include "engine/xr/XRKnob.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace {

using engine::Handle;
using engine::IncludeInactive;
using engine::SceneObject;

constexpr std::array<float, 4> GRID_COLUMNS = {0.0f, -0.6f, 0.6f, -1.2f};
constexpr const char* HUB_PANEL = "UI_ORVEL_Hub";

// Keeps a load counted toward the model limit from its limit test until its wrapper exists (or
// the load ends without one).
class LoadTicket {
public:
    explicit LoadTicket(TQXRVistriumManager& manager, int& counter)
        : manager(&manager), counter(&counter) {
        ++*this->counter;
    }
    ~LoadTicket() {
        if (manager) --*counter;
    }
    LoadTicket(const LoadTicket&) = delete;
    LoadTicket& operator=(const LoadTicket&) = delete;

private:
    // The counter lives in the manager; the handle tells whether it still does.
    Handle<TQXRVistriumManager> manager;
    int* counter;
};

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Reads a whole file in one sized read; none when it cannot be read or ends before its size.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
    std::error_code error;
    std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return std::nullopt;
    std::ifstream stream(path, std::ios::binary);
    if (!stream) return std::nullopt;
    std::string content(static_cast<std::size_t>(size), '\0');
    stream.read(content.data(), static_cast<std::streamsize>(size));
    if (stream.bad() || static_cast<std::uintmax_t>(stream.gcount()) != size) return std::nullopt;
    return content;
}

// An address fit for the log: scheme, host and path. A signed address carries its signature in the
// query, so the query goes, and so does anything that is not a plain http(s) address.
std::string AddressForLog(const std::string& address) {
    std::optional<engine::net::HttpUrl> url = engine::net::ParseHttpUrl(address);
    if (!url) return "an address that is not http(s)";
    std::string path = url->target.substr(0, url->target.find('?'));
    return url->scheme + "://" + url->Authority() + path;
}

// The extension the address's path ends in, as it is written; "" when its last segment has none.
std::string PathExtension(const std::string& address) {
    std::optional<engine::net::HttpUrl> url = engine::net::ParseHttpUrl(address);
    if (!url) return "";
    std::string path = url->target.substr(0, url->target.find('?'));
    std::string name = path.substr(path.rfind('/') + 1);
    std::string::size_type dot = name.rfind('.');
    return dot == std::string::npos ? "" : name.substr(dot);
}

void SetButtonShown(const Handle<engine::ui::Button>& button, bool shown) {
    if (button) button->Owner().SetActive(shown);
}

void SetLayerDeep(SceneObject& object, int layer) {
    object.layer = layer;
    for (SceneObject* child : object.Children()) SetLayerDeep(*child, layer);
}

int LayerFor(ZidoVozo inZidoVozo) {
    return inZidoVozo == ZidoVozo::Yes ? engine::layers::ZIDO_VOZO : engine::layers::DEFAULT;
}

// The hub panel's error overlay, shown with its panel.
void ShowHubError(const std::string& message, bool showRelaunch, const std::string& buttonText) {
    UI_HubListings_V2* listings = UI_HubListings_V2::instance.Get();
    if (!listings || !listings->ORVEL_Error) {
        engine::log::Warning("The hub panel is missing; cannot show: " + message);
        return;
    }
    listings->ORVEL_Error->ShowError(message, showRelaunch, buttonText);
    auto found = UIManager::instance().activeUI.find(HUB_PANEL);
    if (found != UIManager::instance().activeUI.end() && found->second)
        found->second->SetActive(true);
}

}  // namespace

engine::ActionQueue& TQXRVistriumManager::MainThreadActions() {
    static engine::ActionQueue queue;
    return queue;
}

void TQXRVistriumManager::RunOnMainThread(std::function<void()> action) {
    MainThreadActions().Post(std::move(action));
}

TQXRVistriumManager& TQXRVistriumManager::instance() {
    if (!_instance) {
        SceneObject& object = engine::World::Current().CreateObject("TQXRVistriumManager");
        TQXRVistriumManager& manager = object.AddComponent<TQXRVistriumManager>();
        _instance = &manager;
    }
    return *_instance;
}

void TQXRVistriumManager::SetInstance(TQXRVistriumManager* manager) {
    _instance = manager;
}

void TQXRVistriumManager::Awake() {
    _instance = this;
    auto settings = engine::platform::Settings::Current();
    engine::platform::AppFolders folders = engine::platform::AppFolders::FromSettings(*settings);
    if (engine::Status ensured = folders.Ensure(); !ensured) {
        engine::log::Error("Could not manage model cache: " + ensured.ErrorText());
    }
    filePath = folders.CacheFolder().string() + "/";
    GetWorld().KeepAcrossLoads(Owner());
}

void TQXRVistriumManager::Start() {
    StartRoutine(StartUp());
}

void TQXRVistriumManager::Update() {
    MainThreadActions().Drain();
}

void TQXRVistriumManager::OnDestroy() {
    if (_instance.Get() == this) _instance.Reset();
}

// The first frame: the scene's dialog, pedestal and wrapper holder, the hub panel made and
// hidden, then the two start-up notices on it.
engine::Routine<> TQXRVistriumManager::StartUp() {
    engine::World& world = GetWorld();
    import = world.FindFirst<UI_VistriumImportModel>(IncludeInactive::Yes);
    pedestalTemplate = engine::Prefabs::Has(PEDESTAL_TEMPLATE) ? PEDESTAL_TEMPLATE : "";
    wrapper = world.FindFirst<TQXRVistriumWrapper>(IncludeInactive::Yes);

    engine::Task<Handle<SceneObject>> launch = UIManager::instance().LaunchUI(HUB_PANEL, false);
    Handle<SceneObject> hub = co_await launch;
    if (hub) UIManager::instance().CloseUI(HUB_PANEL);

    RequestPermissions();

    auto showOnHub = [&](const char* message) {
        if (!hub) return;
        auto* listings = hub->GetComponentInChildren<UI_HubListings_V2>(IncludeInactive::Yes);
        if (!listings || !listings->ORVEL_Error) return;
        listings->ORVEL_Error->ShowError(message, true, "Continue");
        hub->SetActive(true);
    };
    if (TQXRLaunchFromWeb::launchListingId && !TQXRLaunchFromWeb::launchListingId->empty()) {
        showOnHub(LAUNCH_FAILED_MESSAGE);
    }
    // A scene is multiplayer when it joins the room; its name may say so as well.
    bool multiplayer = Lower(world.ActiveScene().name).find("multiplayer") != std::string::npos ||
                       world.FindFirst<RealtimeConnectionManager>(IncludeInactive::Yes) != nullptr;
    if (!multiplayer) showOnHub(MULTIPLAYER_MESSAGE);
}

engine::RoutineId TQXRVistriumManager::LoadInVistriumAsync(std::string threeDAssetID,
                                                           std::string assetName,
                                                           std::string directURL) {
    if (HandleVistriumMultiplayer(threeDAssetID, assetName, directURL)) return {};
    return CompleteVistriumLoadAsync(std::move(threeDAssetID), std::move(assetName),
                                     std::move(directURL), ZidoVozo::No);
}

bool TQXRVistriumManager::HandleVistriumMultiplayer(const std::string& threeDAssetID,
                                                    const std::string& assetName,
                                                    const std::string& directURL) {
    if (!RealtimeConnectionManager::connected) return false;
    TQXRVistriumSync* sync = TQXRVistriumSync::instance.Get();
    if (!sync || !sync->Model()) return false;
    auto now = GetWorld().GetClock().Now().utc;
    std::int64_t milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    sync->SetJson(SpawnRecord(threeDAssetID, assetName, directURL, InZidoVozoMode(), milliseconds));
    return true;
}

std::string TQXRVistriumManager::SpawnRecord(const std::string& threeDAssetID,
                                             const std::string& assetName,
                                             const std::string& directURL, bool inZidoVozo,
                                             std::int64_t timestampMilliseconds) {
    nlohmann::ordered_json record;
    record["threeDAssetID"] = threeDAssetID;
    record["assetName"] = assetName;
    record["directURL"] = directURL;
    record["inZidoVozo"] = inZidoVozo;
    record["timestamp"] = timestampMilliseconds;
    return record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool TQXRVistriumManager::IsTrustedDirectUrl(const std::string& directURL, const std::string& env) {
    auto url = engine::net::ParseHttpUrl(directURL);
    if (!url || url->scheme != "https" || env.empty()) return false;
    std::string domain = Lower(env);
    if (url->host == domain) return true;
    return url->host.size() > domain.size() + 1 &&
           url->host.compare(url->host.size() - domain.size() - 1, std::string::npos,
                             "." + domain) == 0;
}

std::size_t TQXRVistriumManager::LiveModelCount() const {
    return static_cast<std::size_t>(std::count_if(
        models.begin(), models.end(), [](const auto& model) { return static_cast<bool>(model); }));
}

engine::RoutineId TQXRVistriumManager::CompleteVistriumLoadAsync(std::string threeDAssetID,
                                                                 std::string assetName,
                                                                 std::string directURL,
                                                                 ZidoVozo inZidoVozo) {
    // The loads run on even while the manager's object is switched off: they end with it.
    return StartRoutine(
        LoadModel(std::move(threeDAssetID), std::move(assetName), std::move(directURL), inZidoVozo),
        engine::RoutineLifetime::UntilDestroyed);
}

engine::Routine<> TQXRVistriumManager::LoadModel(std::string threeDAssetID, std::string assetName,
                                                 std::string directURL, ZidoVozo inZidoVozo) {
    if (LiveModelCount() + static_cast<std::size_t>(loadsUnderWay) >= MODEL_LIMIT) {
        // A flood of refused spawn records shows the message once: while it stands (even with
        // the hub panel closed by the user), more refusals do not open the panel again.
        UI_HubListings_V2* listings = UI_HubListings_V2::instance.Get();
        if (!listings || !listings->ORVEL_Error ||
            !listings->ORVEL_Error->IsShowing(MODEL_LIMIT_MESSAGE)) {
            ShowHubError(MODEL_LIMIT_MESSAGE, false, "Try Again");
        }
        co_return;
    }
    auto ticket = std::make_shared<LoadTicket>(*this, loadsUnderWay);
    UIManager::instance().CloseUI(HUB_PANEL);

    std::string link;
    if (!directURL.empty() && IsTrustedDirectUrl(directURL, Communications::Connection::env)) {
        link = directURL;
    } else {
        if (!directURL.empty()) {
            engine::log::Warning(
                "A direct model address outside the environment was refused; asking the hub");
        }
        std::optional<std::string> fetched = co_await HubRequests::DownloadUrl(
            HubRequests::MediaDownloadUrl(threeDAssetID, HubRequests::DownloadExpiry::Default));
        link = fetched.value_or("");
    }
    spawnInZidoVozo = inZidoVozo == ZidoVozo::Yes;
    if (link.empty()) co_return;
    co_await FetchAndLoadModelAsync(std::move(threeDAssetID), std::move(assetName), std::move(link),
                                    inZidoVozo, ticket);
}

std::optional<std::filesystem::path> TQXRVistriumManager::GetFilePath(
    const std::string& modelID, const std::string& extension) {
    std::filesystem::path folder(filePath);
    std::optional<std::filesystem::path> path =
        engine::platform::FileCache::CachePath(folder, modelID, extension);
    if (!path) return std::nullopt;
    engine::Status trimmed =
        engine::platform::FileCache::Trim(folder, modelID + extension, MAXCACHEBYTES);
    if (!trimmed) engine::log::Error("Could not manage model cache: " + trimmed.ErrorText());
    return path;
}

engine::Routine<> TQXRVistriumManager::FetchAndLoadModelAsync(std::string modelId,
                                                              std::string modelName,
                                                              std::string cloudLink,
                                                              ZidoVozo inZidoVozo,
                                                              std::shared_ptr<void> loadHold) {
    Handle<TQXRVistriumManager> self = this;
    ShowLoadingUI();
    std::string type = UI_HubListings_V2::GetVistriumModelType(cloudLink);
    auto queueError = [self] {
        RunOnMainThread([self] {
            if (self) self->HandleModelLoadError();
        });
    };
    if (type == "NULL") {
        std::string extension = PathExtension(cloudLink);
        std::string reason = extension.empty()
                                 ? "its address has no extension (.glb or .gltf)"
                                 : "its address ends in \"" + extension + "\", not .glb or .gltf";
        engine::log::Error("The model could not be loaded: " + reason + ": " +
                           AddressForLog(cloudLink));
        queueError();
        co_return;
    }
    std::optional<std::filesystem::path> path = GetFilePath(modelId, type);
    if (!path) {
        engine::log::Error("The model's file id cannot name a cache file");
        queueError();
        co_return;
    }
    auto queueCreate = [self, modelName, type, inZidoVozo, loadHold](
                           std::filesystem::path file,
                           std::shared_ptr<const std::string> fileBytes) {
        RunOnMainThread([self, file, modelName, type, inZidoVozo, loadHold,
                         fileBytes = std::move(fileBytes)]() mutable {
            if (self)
                self->StartRoutine(self->CreateModelRoutine(file, modelName, type, inZidoVozo,
                                                            loadHold, std::move(fileBytes)));
        });
    };
    std::error_code error;
    if (std::filesystem::is_regular_file(*path, error)) {
        queueCreate(*path, {});
        co_return;
    }
    std::optional<std::string> downloaded = co_await DownloadFileAsync(cloudLink, *path);
    if (downloaded) {
        queueCreate(*path, std::make_shared<const std::string>(std::move(*downloaded)));
    } else {
        queueError();
    }
}

engine::Routine<std::optional<std::string>> TQXRVistriumManager::DownloadFileAsync(
    std::string url, std::filesystem::path path) {
    engine::net::HttpRequest request = engine::net::HttpRequest::Download(std::move(url), path);
    request.keepFileBytes = true;
    engine::net::HttpOperation operation = engine::net::HttpClient::Shared().Send(request);
    co_await operation;
    engine::net::HttpResponse response = operation.TakeResponse();
    if (response.Succeeded()) co_return std::move(response.text);
    engine::log::Error(response.error + " : " + RedactSecrets(response.text));
    co_return std::nullopt;
}

void TQXRVistriumManager::CreateModel(std::filesystem::path path, std::string modelName,
                                      std::string extension, ZidoVozo inZidoVozo) {
    StartRoutine(CreateModelRoutine(std::move(path), std::move(modelName), std::move(extension),
                                    inZidoVozo, {}));
}

VistriumObject* TQXRVistriumManager::GetNewWrapper(const std::string& name) {
    SceneObject* copy = engine::Prefabs::Instantiate(GetWorld(), wrapperObject);
    if (!copy) return nullptr;
    wrapper = copy->GetComponent<TQXRVistriumWrapper>();
    copy->name = name;
    VistriumObject& object = copy->AddComponent<VistriumObject>();
    models.push_back(&object);
    copy->SetActive(false);
    return &object;
}

engine::Routine<> TQXRVistriumManager::CreateModelRoutine(
    std::filesystem::path path, std::string modelName, std::string extension, ZidoVozo inZidoVozo,
    std::shared_ptr<void> loadHold, std::shared_ptr<const std::string> fileBytes) {
    if (GetVistriumObject(modelName)) {
        HideLoadingUI();
        co_return;
    }
    VistriumObject* made = GetNewWrapper(modelName);
    if (!made) {
        engine::log::Error("The wrapper template \"" + wrapperObject + "\" is missing");
        HandleModelLoadError();
        co_return;
    }
    Handle<VistriumObject> model = made;
    // From here on the wrapper itself counts toward the limit.
    loadHold.reset();

    std::string kind = Lower(extension);
    if (kind != ".glb" && kind != ".gltf") {
        HandleModelLoadError();
        DiscardWrapper(*model);
        co_return;
    }
    // Reading and parsing both run on a worker, so a large file never holds up a frame. A file
    // just downloaded is not read back: its bytes came with the download.
    bool binary = kind == ".glb";
    auto job = engine::WorkerPool::Shared().Run(
        [path, binary,
         kept = std::move(fileBytes)]() mutable -> engine::Result<engine::gltf::ParsedModel> {
            // Taken here so the bytes are let go on the worker: freeing them takes a frame.
            std::shared_ptr<const std::string> content = std::move(kept);
            if (!content) {
                std::optional<std::string> read = ReadWholeFile(path);
                if (!read) return engine::Failure("the model file cannot be read");
                content = std::make_shared<const std::string>(std::move(*read));
            }
            if (!binary) return engine::gltf::GltfImporter::ParseGltfText(*content);
            auto bytes =
                std::span(reinterpret_cast<const std::uint8_t*>(content->data()), content->size());
            return engine::gltf::GltfImporter::ParseGlb(bytes);
        });
    co_await job;
    engine::Result<engine::gltf::ParsedModel> parsed = job.Take();
    if (!model) co_return;
    if (!parsed) {
        engine::log::Error("Vistrium model import failed: " + parsed.ErrorText());
        HandleModelLoadError();
        DiscardWrapper(*model);
        co_return;
    }
    engine::gltf::ImportedScene imported =
        engine::gltf::GltfImporter::Instantiate(GetWorld(), *parsed, &model->Owner());
    ConfigureWrapper(*model, imported.clips, inZidoVozo);
}

void TQXRVistriumManager::DiscardWrapper(VistriumObject& discarded) {
    Handle<VistriumObject> handle = &discarded;
    std::erase_if(models, [&](const auto& entry) { return entry == handle; });
    std::erase_if(gridSlots, [&](const GridSlot& slot) { return slot.model == handle; });
    if (discarded.Pedestal) GetWorld().Destroy(*discarded.Pedestal);
    GetWorld().Destroy(discarded.Owner());
}

void TQXRVistriumManager::UpdateObjectLayers(engine::Transform& transform, ZidoVozo inZidoVozo) {
    SetLayerDeep(transform.Owner(), LayerFor(inZidoVozo));
}

void TQXRVistriumManager::ConfigureWrapper(VistriumObject& model, const Clips& clips,
                                           ZidoVozo inZidoVozo) {
    SceneObject& object = model.Owner();
    try {
        auto* knob = object.GetComponent<engine::xr::XRKnob>();
        if (!knob) throw std::runtime_error("the wrapper has no knob");
        SceneObject* handle = object.ChildCount() > 0 ? &object.Child(0) : nullptr;
        knob->handle = handle;
        UpdateObjectLayers(object.transform, inZidoVozo);
        if (handle) {
            if (handle->GetComponent<engine::render::MeshRenderer>()) {
                auto& collider = handle->AddComponent<engine::physics::MeshCollider>();
                knob->colliders.push_back(&collider);
            }
            for (SceneObject* child : handle->Children()) {
                if (child->GetComponent<engine::render::MeshRenderer>()) {
                    child->AddComponent<engine::physics::MeshCollider>();
                }
            }
        }
        knob->SetEnabled(false);
        if (auto* highlight = object.GetComponent<HighlightObject>())
            highlight->CanShowRotationHighlight = true;
        if (auto* grab = object.GetComponent<engine::xr::XRGrabInteractable>())
            grab->SetEnabled(false);
        if (auto* transformer = object.GetComponent<engine::xr::XRGeneralGrabTransformer>()) {
            transformer->SetEnabled(false);
        }
        ConfigureSpawnScaled(model, clips, inZidoVozo);
    } catch (const std::exception& error) {
        engine::log::Error(std::string("Vistrium could not place the model: ") + error.what());
        if (import) import->Owner().SetActive(false);
        object.SetActive(true);
        if (TQXRVistriumLoading* loading = Loading()) SetButtonShown(loading->importError, false);
    }
}

engine::render::Renderer* TQXRVistriumManager::LargestRenderer(const SceneObject& object) {
    return engine::render::LargestRenderer(object, IncludeInactive::Yes);
}

glm::vec3 TQXRVistriumManager::CalculateObjectVolume(const engine::render::Renderer& renderer) {
    glm::vec3 size = renderer.WorldBounds().Size();
    char line[96];
    std::snprintf(line, sizeof line, "Object Volume: (%.2f, %.2f, %.2f)", size.x, size.y, size.z);
    engine::log::Info(line);
    return size;
}

std::optional<float> TQXRVistriumManager::TabletopScale(const glm::vec3& volume) {
    float largest = std::max({volume.x, volume.y, volume.z});
    if (!(largest > TABLETOP_SIZE)) return std::nullopt;
    float scale = std::numeric_limits<float>::max();
    for (float side : {volume.x, volume.y, volume.z}) {
        if (side > 0.0f) scale = std::min(scale, TABLETOP_SIZE / side);
    }
    // Below 1 m the scale is pulled toward 0.3 over a band 0.6 m wide.
    if (largest < 1.0f) {
        float pull = std::clamp((largest - 1.0f) / -0.6f, 0.0f, 1.0f);
        scale = std::min(scale, 0.3f + pull * (scale - 0.3f));
    }
    return scale;
}

void TQXRVistriumManager::ConfigureSpawnScaled(VistriumObject& model, const Clips& clips,
                                               ZidoVozo inZidoVozo) {
    SceneObject& object = model.Owner();
    object.transform.SetPosition({0.0f, PARK_HEIGHT, zOffset});
    model.ObjectScale = object.transform.localScale;
    object.SetActive(false);

    if (!object.GetComponentInChildren<engine::physics::Collider>(IncludeInactive::Yes)) {
        object.AddComponent<engine::physics::BoxCollider>();
    }
    engine::render::Renderer* largest = LargestRenderer(object);
    if (!largest) throw std::runtime_error("the model has no renderer to measure");
    glm::vec3 volume = CalculateObjectVolume(*largest);

    SceneObject* pedestal = pedestalTemplate.empty()
                                ? nullptr
                                : engine::Prefabs::Instantiate(GetWorld(), pedestalTemplate);
    if (pedestal) {
        model.Pedestal = pedestal;
        pedestal->SetActive(false);
        // Every part goes on the layer, so no part of a ZidoVozo pedestal shows outside the mode.
        SetLayerDeep(*pedestal, LayerFor(inZidoVozo));
    }
    model.ObjectVolume = volume;

    if (std::optional<float> scale = TabletopScale(volume)) {
        object.transform.localScale = glm::vec3(*scale);
        model.ObjectScale = object.transform.localScale;
    } else {
        HideLoadingUI();
    }
    object.transform.SetPosition({0.0f, TABLETOP_HEIGHT, zOffset});

    std::optional<glm::vec3> slot = GetBestSpawnLocationOnGrid(model);
    if (!slot) {
        if (TQXRVistriumLoading* loading = Loading()) SetButtonShown(loading->maxObjects, true);
        DiscardWrapper(model);
        return;
    }
    object.transform.SetPosition(*slot);
    if (pedestal) pedestal->transform.SetPosition({slot->x, 0.0f, slot->z});
    model.PedestalIsHidden = PassThroughON;
    model.ObjectName = object.name;
    model.SceneObjectType = VistriumObject::ObjectType::MODEL;
    if (pedestal) pedestal->SetActive(!PassThroughON);
    HideLoadingUI();
    StartRoutine(DelayObjectVisibility(&object));
    UI_SceneOutliner::AddSceneObject(model, clips);
    if (import) import->Owner().SetActive(false);
}

std::optional<glm::vec3> TQXRVistriumManager::GetBestSpawnLocationOnGrid(VistriumObject& model) {
    // A slot whose model is gone (destroyed without DeleteModel) is free again.
    std::erase_if(gridSlots, [](const GridSlot& slot) { return !slot.model; });
    float height = model.Owner().transform.Position().y;
    for (std::size_t index = 0; index < GRID_SLOTS; ++index) {
        glm::vec3 position{GRID_COLUMNS[index % 4], height,
                           zOffset + ROW_DEPTH * static_cast<float>(index / 4)};
        bool taken = std::any_of(gridSlots.begin(), gridSlots.end(), [&](const GridSlot& slot) {
            return slot.position.x == position.x && slot.position.z == position.z;
        });
        if (taken) continue;
        gridSlots.push_back({position, &model});
        return position;
    }
    engine::log::Warning("Spawn area limit reached!");
    return std::nullopt;
}

std::vector<glm::vec3> TQXRVistriumManager::SpawnedObjectPositions() const {
    std::vector<glm::vec3> positions;
    for (const GridSlot& slot : gridSlots) positions.push_back(slot.position);
    return positions;
}

std::optional<glm::vec3> TQXRVistriumManager::SpawnPositionOf(const VistriumObject& model) const {
    for (const GridSlot& slot : gridSlots) {
        if (slot.model.Get() == &model) return slot.position;
    }
    return std::nullopt;
}

engine::Routine<> TQXRVistriumManager::DelayObjectVisibility(Handle<SceneObject> revealed) {
    co_await engine::WaitForSeconds{REVEAL_DELAY_SECONDS};
    if (!revealed) co_return;
    glm::vec3 target = revealed->transform.localScale;
    revealed->transform.localScale = glm::vec3(0.0f);
    revealed->SetActive(true);
    double elapsed = 0.0;
    while (elapsed < REVEAL_SECONDS) {
        float progress = static_cast<float>(std::clamp(elapsed / REVEAL_SECONDS, 0.0, 1.0));
        revealed->transform.localScale = target * progress;
        co_await engine::NextFrame{};
        if (!revealed) co_return;
        elapsed += GetWorld().Time().deltaTime;
    }
    revealed->transform.localScale = target;
}

TQXRVistriumLoading* TQXRVistriumManager::Loading() {
    if (!objectLoading) {
        if (auto* found = GetWorld().FindFirst<TQXRVistriumLoading>(IncludeInactive::Yes)) {
            objectLoading = &found->Owner();
        }
    }
    return objectLoading ? objectLoading->GetComponent<TQXRVistriumLoading>() : nullptr;
}

void TQXRVistriumManager::ShowLoadingUI() {
    if (Loading()) objectLoading->SetActive(true);
}

void TQXRVistriumManager::HandleModelLoadError() {
    if (import) import->Owner().SetActive(false);
    if (TQXRVistriumLoading* loading = Loading()) {
        objectLoading->SetActive(true);
        SetButtonShown(loading->importError, true);
    }
}

void TQXRVistriumManager::HideLoadingUI() {
    if (Loading()) objectLoading->SetActive(false);
    if (import) import->Owner().SetActive(false);
}

void TQXRVistriumManager::DeleteModel(VistriumObject* modelToDelete) {
    if (!modelToDelete) {
        engine::log::Warning("DeleteModel called with a null reference.");
        return;
    }
    Handle<VistriumObject> handle = modelToDelete;
    constexpr const char* NOT_FOUND =
        "Model not found in the list. Ensure you're passing the correct instance.";
    auto inList = std::find(models.begin(), models.end(), handle);
    if (inList != models.end()) {
        models.erase(inList);
    } else {
        engine::log::Warning(NOT_FOUND);
    }
    // The model's own slot is freed wherever the model was moved to.
    auto slot = std::find_if(gridSlots.begin(), gridSlots.end(),
                             [&](const GridSlot& entry) { return entry.model == handle; });
    if (slot != gridSlots.end()) {
        gridSlots.erase(slot);
    } else {
        engine::log::Warning(NOT_FOUND);
    }
}

VistriumObject* TQXRVistriumManager::GetVistriumObject(const std::string& modelName) const {
    for (const auto& model : models) {
        if (model && model->Owner().name == modelName) return model.Get();
    }
    return nullptr;
}

VistriumObject* TQXRVistriumManager::FindVistriumObject(const std::string& name) const {
    if (VistriumObject* exact = GetVistriumObject(name)) return exact;
    if (name.empty()) return nullptr;
    for (const auto& model : models) {
        if (model && model->Owner().name.find(name) != std::string::npos) return model.Get();
    }
    return nullptr;
}

void TQXRVistriumManager::RequestPermissions() {
    engine::log::Info(
        "No storage permission to ask for: the model cache is in the app's own data folder");
}

void TQXRVistriumManager::GetCurrentDevice() {
    engine::log::Info("Detected HMD Name: simulated headset");
    AllowPassthrough = true;
}

engine::Result<std::string> TQXRVistriumManager::GetDeviceModel() {
    // The machine's counterpart of a headset's build model.
    const std::filesystem::path productName = "/sys/devices/virtual/dmi/id/product_name";
    std::optional<std::string> read = ReadWholeFile(productName);
    if (!read)
        return engine::Failure("the device model cannot be read from " + productName.string());
    std::string model = std::move(*read);
    while (!model.empty() && std::isspace(static_cast<unsigned char>(model.back())))
        model.pop_back();
    if (model.empty()) return engine::Failure("the device names no model");
    return model;
}

std::string TQXRVistriumManager::GetSystemProperty(const std::string& key) {
    (void)key;
    return "Unknown";
}

engine::Routine<> TQXRVistriumManager::WaitForSceneLoadAsync(std::string sceneName) {
    engine::World* world = &GetWorld();
    co_await engine::WaitUntil{
        [world, sceneName] { return world->ActiveScene().name == sceneName; }};
}

void TQXRVistriumManager::DescribeState(nlohmann::json& state) const {
    nlohmann::json names = nlohmann::json::array();
    for (const auto& model : models) {
        if (model) names.push_back(model->Owner().name);
    }
    state["models"] = names;
    nlohmann::json positions = nlohmann::json::array();
    for (const GridSlot& slot : gridSlots)
        positions.push_back({slot.position.x, slot.position.y, slot.position.z});
    state["spawnedObjectPositions"] = positions;
    state["loadsUnderWay"] = loadsUnderWay;
    state["passThroughON"] = PassThroughON;
}
