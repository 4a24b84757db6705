/*
 * Turns a request for a 3D asset into a placed model in the space. A request goes out to the room
 * as a spawn record when a room model is at hand. Otherwise a chain of routines runs here: find
 * the link, read the cache or download, parse into a wrapper, size and place it, then reveal it.
 * The chain shares the model list, the spawn grid and the count of running loads, which together
 * decide whether another model fits. Objects can be destroyed while a routine is suspended, so the
 * routines hold handles and test them again after a wait.
 */
#include "src/modelspace/vistrium/TQXRVistriumManager.h"

#include "src/hub/listings/UI_HubListings_V2.h"
#include "src/hub/panels/UIManager.h"
#include "src/hub/panels/UI_ORVEL_Error.h"
#include "src/hub/requests/HubRequests.h"
#include "src/modelspace/objects/UI_SceneOutliner.h"
#include "src/modelspace/objects/VistriumObject.h"
#include "src/modelspace/vistrium/TQXRVistriumLoading.h"
#include "src/modelspace/vistrium/TQXRVistriumSync.h"
#include "src/modelspace/vistrium/TQXRVistriumWrapper.h"
#include "src/modelspace/vistrium/UI_VistriumImportModel.h"
#include "src/modelspace/vistrium/VistriumModelDownload.h"
#include "src/modelspace/vistrium/VistriumModelImport.h"
#include "src/modelspace/vistrium/VistriumModelPlacement.h"
#include "src/modelspace/vistrium/VistriumSpawnRecord.h"
#include "src/rig/realtime/RealtimeConnectionManager.h"
#include "src/signin/connection/Communications.h"
#include "src/signin/launcher/TQXRLaunchFromWeb.h"

#include "engine/core/Log.h"
#include "engine/core/Prefabs.h"
#include "engine/core/Task.h"
#include "engine/core/World.h"
#include "engine/gltf/ParsedModel.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/platform/AppFolders.h"
#include "engine/platform/FileCache.h"
#include "engine/platform/Settings.h"
#include "engine/render/RenderBounds.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/xr/Camera.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>

namespace {

using engine::Handle;
using engine::IncludeInactive;
using engine::SceneObject;

constexpr const char* HUB_PANEL = "UI_ORVEL_Hub";
// The older placement gives up on footprints wider or deeper than this.
constexpr float MAX_FOOTPRINT = 6.0f;
// Metres that a scaled-down import is brought to; ImportScaleChoice divides it by the model's size
// to get the scale.
constexpr float SCALED_DOWN_SIZE = 0.5f;

// Keeps a load counted toward the model limit from its limit test until its wrapper exists (or
// the load ends without one); also counts a reveal while it runs.
class LoadTicket {
public:
    // Counts up at once. The counter must be a member of this same manager, because the destructor
    // judges from the manager's handle whether the counter still exists.
    explicit LoadTicket(TQXRVistriumManager& manager, int& counter)
        : manager(&manager), counter(&counter) {
        ++*this->counter;
    }
    ~LoadTicket() {
        // Once the manager is destroyed its counter is gone too, so the count is left alone then.
        if (manager) --*counter;
    }
    // A copy would count down a second time for a single count up; sharing goes through a
    // shared_ptr instead.
    LoadTicket(const LoadTicket&) = delete;
    LoadTicket& operator=(const LoadTicket&) = delete;

private:
    // The counter lives in the manager; the handle tells whether it still does.
    Handle<TQXRVistriumManager> manager;
    int* counter;
};

std::string Lower(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold for bytes outside ASCII.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Vector(const glm::vec3& value) {
    // snprintf cuts the text to the buffer, so huge coordinates shorten the log text and never
    // overrun it. For example, (1, 2.5, -0.25) becomes "(1.00, 2.50, -0.25)".
    char text[64];
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", value.x, value.y, value.z);
    return text;
}

void SetButtonShown(const Handle<engine::ui::Button>& button, bool shown) {
    if (button) button->Owner().SetActive(shown);
}

// The hub panel's error overlay, shown with its panel.
void ShowHubError(const std::string& message, bool showRelaunch, const std::string& buttonText) {
    UI_HubListings_V2* listings = UI_HubListings_V2::instance.Get();
    if (!listings || !listings->ORVEL_Error) {
        engine::log::Warning("The hub panel is missing; cannot show: " + message);
        return;
    }
    listings->ORVEL_Error->ShowError(message, showRelaunch, buttonText);
    // Looked up with find, since this should not add an entry for a panel that was never launched.
    // The overlay's text is already set when the panel is switched on.
    auto found = UIManager::instance().activeUI.find(HUB_PANEL);
    if (found != UIManager::instance().activeUI.end() && found->second)
        found->second->SetActive(true);
}

}  // namespace

// Makes a manager in the current world when none is held, so a caller always gets a reference. The
// assignment after AddComponent holds whether or not Awake has already run by then.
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
    // The manager that woke last is the one instance() returns.
    _instance = this;
    auto settings = engine::platform::Settings::Current();
    engine::platform::AppFolders folders = engine::platform::AppFolders::FromSettings(*settings);
    // A failure is logged and start-up goes on; the cache path below is set either way.
    if (engine::Status ensured = folders.Ensure(); !ensured) {
        engine::log::Error("Could not manage model cache: " + ensured.ErrorText());
    }
    // The folder is kept as text ending in a slash, the form handed to GetFilePath.
    filePath = folders.CacheFolder().string() + "/";
    GetWorld().KeepAcrossLoads(Owner());
}

void TQXRVistriumManager::Start() {
    StartRoutine(StartUp());
}

void TQXRVistriumManager::OnDestroy() {
    // Cleared only while it still names this manager, so destroying an older one does not unhook a
    // newer one that took its place.
    if (_instance.Get() == this) _instance.Reset();
}

// The first frame: the scene's dialog, pedestal and wrapper holder, the hub panel made and
// hidden, then the two start-up notices on it.
engine::Routine<> TQXRVistriumManager::StartUp() {
    // The dialog and the wrapper holder are searched with inactive objects included, as both may
    // be switched off when the scene starts.
    engine::World& world = GetWorld();
    import = world.FindFirst<UI_VistriumImportModel>(IncludeInactive::Yes);
    // Checked once here: an empty name tells the placement code that there is no pedestal
    // template.
    pedestalTemplate = engine::Prefabs::Has(PEDESTAL_TEMPLATE) ? PEDESTAL_TEMPLATE : "";
    wrapper = world.FindFirst<TQXRVistriumWrapper>(IncludeInactive::Yes);

    // The hub is launched and closed again so that its panel and error overlay exist before a
    // notice has to be shown on it.
    engine::Task<Handle<SceneObject>> launch = UIManager::instance().LaunchUI(HUB_PANEL, false);
    Handle<SceneObject> hub = co_await launch;
    if (hub) UIManager::instance().CloseUI(HUB_PANEL);

    RequestPermissions();

    // Does nothing without the hub or its overlay. Capturing by reference is fine because the
    // lambda is used only inside this routine, whose frame holds `hub`.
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
    // Also picks up an issue reported while the hub was still being made, when
    // ReportMultiplayerIssue could only set the flag.
    if (!multiplayer || multiplayerIssue) showOnHub(MULTIPLAYER_MESSAGE);
    // Set last, with no wait after the test above: an issue reported earlier is shown by that
    // test, and a later one is shown by ReportMultiplayerIssue itself.
    hubMade = true;
}

void TQXRVistriumManager::ReportMultiplayerIssue() {
    // The flag is kept even when the message is shown at once, since ClearMultiplayerIssue acts
    // only while it is set.
    multiplayerIssue = true;
    if (hubMade) ShowHubError(MULTIPLAYER_MESSAGE, true, "Continue");
}

void TQXRVistriumManager::ClearMultiplayerIssue() {
    if (!multiplayerIssue) return;
    multiplayerIssue = false;
    // The overlay is shared with other errors, so it is hidden only if it still shows the
    // multiplayer message; another error stays up.
    UI_HubListings_V2* listings = UI_HubListings_V2::instance.Get();
    if (listings && listings->ORVEL_Error &&
        listings->ORVEL_Error->IsShowing(MULTIPLAYER_MESSAGE)) {
        listings->ORVEL_Error->HideError();
    }
}

engine::RoutineId TQXRVistriumManager::LoadInVistriumAsync(std::string threeDAssetID,
                                                           std::string assetName,
                                                           std::string directURL) {
    // When the record went out, no load starts here and the returned id is empty. The strings are
    // passed by reference first and moved only afterwards, so the local load still gets them
    // whole.
    if (HandleVistriumMultiplayer(threeDAssetID, assetName, directURL)) return {};
    return CompleteVistriumLoadAsync(std::move(threeDAssetID), std::move(assetName),
                                     std::move(directURL), ZidoVozo::No);
}

bool TQXRVistriumManager::HandleVistriumMultiplayer(const std::string& threeDAssetID,
                                                    const std::string& assetName,
                                                    const std::string& directURL) {
    // False means that nothing was published and the caller has to load the model itself. That
    // happens without a connection, and also while connected if the sync object or its model is
    // not there yet.
    if (!RealtimeConnectionManager::connected) return false;
    TQXRVistriumSync* sync = TQXRVistriumSync::instance.Get();
    if (!sync || !sync->Model()) return false;
    auto now = GetWorld().GetClock().Now().utc;
    // The record carries the time of publishing as whole UTC milliseconds.
    std::int64_t milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    VistriumSpawnRecord record{threeDAssetID, assetName, directURL, InZidoVozoMode()};
    sync->SetJson(record.ToJson(milliseconds));
    return true;
}

// The list can keep handles whose models have been destroyed; those test false and do not count
// toward the limit.
std::size_t TQXRVistriumManager::LiveModelCount() const {
    return static_cast<std::size_t>(std::count_if(
        models.begin(), models.end(), [](const auto& model) { return static_cast<bool>(model); }));
}

// Loads on this headset without asking the room, unlike LoadInVistriumAsync. The returned id
// belongs to the whole chain, since LoadModel waits for each later step in turn.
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
    // Loads still running count beside the models that stand, so several quick requests cannot
    // overshoot. Were the limit 10, then 8 live models and 2 running loads would refuse the next
    // request.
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
    // Taken before the first co_await, with no suspension since the limit test, so another load
    // cannot pass the same test before this one is counted.
    auto ticket = std::make_shared<LoadTicket>(*this, loadsUnderWay);
    UIManager::instance().CloseUI(HUB_PANEL);

    std::string link;
    // A direct address is used only if IsTrustedDirectUrl accepts it for the current environment.
    // With none, or a refused one, the link is asked from the hub by the asset's id.
    if (!directURL.empty() &&
        VistriumModelDownload::IsTrustedDirectUrl(directURL, Communications::Connection::env)) {
        link = directURL;
    } else {
        if (!directURL.empty()) {
            engine::log::Warning(
                "A direct model address outside the environment was refused; asking the hub");
        }
        std::optional<std::string> fetched = co_await VistriumModelDownload::FetchModelUrlAsync(
            HubRequests::MediaDownloadUrl(threeDAssetID, HubRequests::DownloadExpiry::Default));
        // A failed request becomes an empty link, which ends the load just below, before the
        // loading panel has been shown.
        link = fetched.value_or("");
    }
    // Kept on the manager for ConfigureSpawn and ImportScaleChoice, which read it there; the rest
    // of this chain gets the mode as a parameter. A later load overwrites it.
    spawnInZidoVozo = inZidoVozo == ZidoVozo::Yes;
    if (link.empty()) co_return;
    co_await FetchAndLoadModelAsync(std::move(threeDAssetID), std::move(assetName), std::move(link),
                                    inZidoVozo, ticket);
}

engine::Routine<> TQXRVistriumManager::FetchAndLoadModelAsync(std::string modelId,
                                                              std::string modelName,
                                                              std::string cloudLink,
                                                              ZidoVozo inZidoVozo,
                                                              std::shared_ptr<void> loadHold) {
    ShowLoadingUI();
    // The file type is worked out from the link, before anything is fetched: it goes into the
    // cache path and selects the importer.
    engine::Result<std::string> type = VistriumModelDownload::ModelType(cloudLink);
    if (!type) {
        engine::log::Error("The model could not be loaded: " + type.ErrorText());
        HandleModelLoadError();
        co_return;
    }
    // The id becomes part of a file name, so one that cannot name a file in the cache folder ends
    // the load with the error notice.
    std::optional<std::filesystem::path> path =
        VistriumModelDownload::GetFilePath(filePath, modelId, type.Value());
    if (!path) {
        engine::log::Error("The model's file id cannot name a cache file");
        HandleModelLoadError();
        co_return;
    }
    // A link or anything but a plain file in the cache's place is refused and downloaded over.
    if (engine::platform::FileCache::IsUsableEntry(*path)) {
        // On a cache hit no parsed model is passed along, which makes CreateModel read and parse
        // the file itself.
        co_await CreateModel(*path, std::move(modelName), type.Value(), inZidoVozo,
                             std::move(loadHold));
        co_return;
    }
    // On a miss the parsed model and the still running file operation come back together, so the
    // model can be built without waiting for the disk.
    std::optional<VistriumModelImport::Downloaded> downloaded =
        co_await VistriumModelImport::DownloadAndParseAsync(cloudLink, *path, type.Value());
    if (!downloaded) {
        HandleModelLoadError();
        co_return;
    }
    // The model stands while its file may still be on its way to the disk.
    engine::net::HttpOperation file = std::move(downloaded->file);
    // The parsed model is moved out of `downloaded`, so it must not be used again after this call.
    co_await CreateModel(*path, std::move(modelName), type.Value(), inZidoVozo, std::move(loadHold),
                         std::move(downloaded->parsed));
    // Waited for even if CreateModel gave up, because saving the file does not depend on the
    // wrapper.
    co_await VistriumModelImport::KeepFileAsync(std::move(file));
}

// Makes an inactive wrapper and lists it at once, before the model is parsed. Its name is
// therefore taken and it counts toward the limit from here on; whoever abandons it must call
// DiscardWrapper. Returns null when the template cannot be instantiated.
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

engine::Routine<> TQXRVistriumManager::CreateModel(
    std::filesystem::path path, std::string modelName, std::string extension, ZidoVozo inZidoVozo,
    std::shared_ptr<void> loadHold,
    std::optional<engine::Result<engine::gltf::ParsedModel>> downloaded) {
    // One model per exact name. A wrapper is listed before its model is parsed, so a second
    // request for the same name ends here even while the first is still loading.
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
    // The model may be deleted during the waits below; the handle shows that, where the raw
    // pointer would dangle.
    Handle<VistriumObject> model = made;
    // From here on the wrapper itself counts toward the limit.
    loadHold.reset();

    engine::Result<engine::gltf::ParsedModel> parsed =
        downloaded ? std::move(*downloaded)
                   : co_await VistriumModelImport::LoadModelAsync(path, extension);
    // The wrapper was destroyed while the file was being parsed, so there is nothing left to fill
    // or discard.
    if (!model) co_return;
    if (!parsed) {
        engine::log::Error("Vistrium model import failed: " + parsed.ErrorText());
        HandleModelLoadError();
        // The empty wrapper is removed, or it would go on holding a place in the limit and
        // blocking its name for another try.
        DiscardWrapper(*model);
        co_return;
    }
    Clips clips = co_await VistriumModelImport::InstantiateModelAsync(std::move(parsed).Value(),
                                                                      &model->Owner());
    // Building the model's objects takes time as well, so the wrapper is tested once more before
    // it is placed.
    if (model) ConfigureWrapper(*model, clips, inZidoVozo);
}

// Undoes all that a load has set up: list entry, grid slot, pedestal and wrapper. Destroying comes
// last, since the steps before it still read the object. The reference must not be used after the
// call.
void TQXRVistriumManager::DiscardWrapper(VistriumObject& discarded) {
    Handle<VistriumObject> handle = &discarded;
    std::erase_if(models, [&](const auto& entry) { return entry == handle; });
    grid.Free(discarded);
    if (discarded.Pedestal) GetWorld().Destroy(*discarded.Pedestal);
    GetWorld().Destroy(discarded.Owner());
}

void TQXRVistriumManager::ConfigureWrapper(VistriumObject& model, const Clips& clips,
                                           ZidoVozo inZidoVozo) {
    engine::Status placed = VistriumModelPlacement::PrepareWrapper(model, inZidoVozo);
    // Sizing and placing need a prepared wrapper, so this step is skipped when the first one
    // failed, and either failure is reported below.
    if (placed) placed = ConfigureSpawnScaled(model, clips, inZidoVozo);
    if (placed) return;
    engine::log::Error("Vistrium could not place the model: " + placed.ErrorText());
    if (import) import->Owner().SetActive(false);
    model.Owner().SetActive(true);
    if (TQXRVistriumLoading* loading = Loading()) SetButtonShown(loading->importError, false);
}

engine::Status TQXRVistriumManager::ConfigureSpawnScaled(VistriumObject& model, const Clips& clips,
                                                         ZidoVozo inZidoVozo) {
    // ENGINE_TRY returns the error to ConfigureWrapper at once, so the grid is not searched for a
    // model that could not be sized.
    VistriumModelPlacement::Scaled scaled = ENGINE_TRY(
        VistriumModelPlacement::SizeForTabletop(model, pedestalTemplate, zOffset, inZidoVozo));
    if (scaled == VistriumModelPlacement::Scaled::Kept) HideLoadingUI();

    // Searched after sizing, so that the grid sees the model at the size it will have. No slot
    // means that the grid is full.
    std::optional<glm::vec3> slot = grid.GetBestSpawnLocationOnGrid(model, zOffset);
    if (!slot) {
        if (TQXRVistriumLoading* loading = Loading()) SetButtonShown(loading->maxObjects, true);
        DiscardWrapper(model);
        // Reported as success although nothing was placed: the wrapper is already discarded, and
        // an error would send ConfigureWrapper on to use it again.
        return engine::Ok();
    }
    model.Owner().transform.SetPosition(*slot);
    ShowPlacedModel(model, clips);
    return engine::Ok();
}

// The common last step of each way of placing a model. The wrapper must already be at its final
// position, because the pedestal is lined up with it here.
void TQXRVistriumManager::ShowPlacedModel(VistriumObject& model, const Clips& clips) {
    SceneObject& object = model.Owner();
    glm::vec3 position = object.transform.Position();
    SceneObject* pedestal = model.Pedestal.Get();
    // The pedestal stands on the floor straight below the model: for a model at (1.2, 0.9, 2.0) it
    // goes to (1.2, 0, 2.0).
    if (pedestal) pedestal->transform.SetPosition({position.x, 0.0f, position.z});
    model.PedestalIsHidden = PassThroughON;
    model.ObjectName = object.name;
    model.SceneObjectType = VistriumObject::ObjectType::MODEL;
    if (pedestal) pedestal->SetActive(!PassThroughON);
    HideLoadingUI();
    // The wrapper stays inactive until this routine has waited out its delay; meanwhile the
    // outliner already gets its row, with name and type filled in above.
    StartRoutine(DelayObjectVisibility(&object));
    UI_SceneOutliner::AddSceneObject(model, clips);
    if (import) import->Owner().SetActive(false);
}

engine::Routine<> TQXRVistriumManager::DelayObjectVisibility(Handle<SceneObject> revealed) {
    // Counted until the model stands at its size (or the reveal stops), for the scene dump.
    LoadTicket revealing(*this, revealsUnderWay);
    co_await engine::WaitForSeconds{REVEAL_DELAY_SECONDS};
    if (!revealed) co_return;
    // Read after the delay, so a scale set during the wait is the one the model grows to.
    glm::vec3 target = revealed->transform.localScale;
    // Shrunk before it is activated, so that the model never flashes up at full size for a frame.
    revealed->transform.localScale = glm::vec3(0.0f);
    revealed->SetActive(true);
    double elapsed = 0.0;
    while (elapsed < REVEAL_SECONDS) {
        // The scale grows linearly with time: halfway through, progress is 0.5 and a target scale
        // of 0.4 shows as 0.2. The first pass gives zero.
        float progress = static_cast<float>(std::clamp(elapsed / REVEAL_SECONDS, 0.0, 1.0));
        revealed->transform.localScale = target * progress;
        co_await engine::NextFrame{};
        if (!revealed) co_return;
        elapsed += GetWorld().Time().deltaTime;
    }
    // The loop's last pass stops short of full progress, so the exact scale is set here.
    revealed->transform.localScale = target;
}

// Places a model by its measured size: a low one on a pedestal, a tall one on the floor, and one
// with too wide a footprint not at all. A scale choice still waiting is stopped first, so that it
// cannot place a model afterwards.
void TQXRVistriumManager::ConfigureSpawn(VistriumObject& model, const Clips& clips) {
    importChoice.Stop();
    SceneObject& object = model.Owner();
    object.transform.SetPosition({0.0f, VistriumModelPlacement::PARK_HEIGHT, 0.0f});
    model.ObjectScale = object.transform.localScale;
    // A model without any collider gets a box; inactive children are searched too, because the
    // wrapper is not shown yet.
    if (!object.GetComponentInChildren<engine::physics::Collider>(IncludeInactive::Yes)) {
        engine::log::Info("No colliders, adding one");
        object.AddComponent<engine::physics::BoxCollider>();
    }
    engine::render::Renderer* largest = VistriumModelPlacement::LargestRenderer(object);
    if (!largest) {
        engine::log::Error("Vistrium could not place the model: the model has no renderer");
        return;
    }
    // The largest renderer alone stands for the model's size here; the combined bounds below go
    // only into the log line.
    engine::render::Bounds bounds = largest->WorldBounds();
    glm::vec3 size = bounds.Size();
    // The colliders cover the model's renderers: the mesh colliders take their meshes.
    std::optional<engine::render::Bounds> covered =
        engine::render::CombinedBounds(object, IncludeInactive::Yes);
    char line[160];
    std::snprintf(line, sizeof line, "Collider size: %s - Renderer size: %s - MaxRendZ: %.2f",
                  Vector(covered ? covered->Size() : glm::vec3(0.0f)).c_str(), Vector(size).c_str(),
                  bounds.Max().z);
    engine::log::Info(line);
    model.ObjectVolume = size;
    // Width and depth are tested separately and exactly 6 m still passes: 6.2 by 1 m is refused, 6
    // by 6 m is not.
    if (size.x > MAX_FOOTPRINT || size.z > MAX_FOOTPRINT) {
        engine::log::Warning("Vistrium cannot place a model wider or deeper than 6 m");
        return;
    }
    // A model no taller than the tabletop height stands on a pedestal at that height. Were it 1 m,
    // a 0.4 m model would stand at y = 1 and a 1.5 m model on the floor.
    bool onTable = size.y <= VistriumModelPlacement::TABLETOP_HEIGHT;
    if (onTable) {
        model.Pedestal = VistriumModelPlacement::MakePedestal(
            object, pedestalTemplate, spawnInZidoVozo ? ZidoVozo::Yes : ZidoVozo::No);
    }
    glm::vec3 position{0.0f, onTable ? VistriumModelPlacement::TABLETOP_HEIGHT : 0.0f, zOffset};
    object.transform.SetPosition(position);
    std::optional<glm::vec3> spot;
    // This model is in the list already, so more than one means that another model is there to
    // keep clear of. The first one keeps the default position.
    if (LiveModelCount() > 1) spot = GetBestSpawnLocation(model);
    if (spot) {
        engine::log::Info("Spawn position changed from " + Vector(position) + " to " +
                          Vector(*spot));
        object.transform.SetPosition(*spot);
    } else {
        // Recorded, so that the search keeps the next model clear of this one.
        grid.Record(model, position);
    }
    ShowPlacedModel(model, clips);
}

std::optional<glm::vec3> TQXRVistriumManager::GetBestSpawnLocation(VistriumObject& model) {
    // Without a main camera the search runs with the viewer's default position and direction.
    VistriumSpawnGrid::Viewer viewer;
    if (engine::xr::Camera* camera = engine::xr::Camera::Main()) {
        viewer.position = camera->Owner().transform.Position();
        viewer.forward = camera->Owner().transform.Forward();
    }
    float footprint = 0.0f;
    if (engine::render::Renderer* largest =
            VistriumModelPlacement::LargestRenderer(model.Owner())) {
        glm::vec3 size = largest->WorldBounds().Size();
        // The longer horizontal side is used, so the space fits the model whichever way it faces
        // along the axes: 0.8 by 0.3 m gives 0.8. Without a renderer it stays 0.
        footprint = std::max(size.x, size.z);
    }
    return grid.GetBestSpawnLocation(model, viewer, footprint);
}

// Opens the import dialog, waits until one of its two buttons is clicked, then sizes and places
// the model accordingly. Without a dialog it ends and leaves the model as it is.
engine::Routine<> TQXRVistriumManager::ImportScaleChoice(Handle<VistriumObject> model, Clips clips,
                                                         float modelSize) {
    Handle<UI_VistriumImportModel> dialog = import;
    if (!dialog) {
        engine::log::Warning("Vistrium has no import dialog to ask how to import the model");
        co_return;
    }
    dialog->Owner().SetActive(true);
    enum class Choice { None, ScaledDown, Original };
    // Shared with the click listeners, so the value they write to lives as long as any of them
    // does.
    auto choice = std::make_shared<Choice>(Choice::None);
    {
        // Held by the wait, so a choice that is stopped leaves no listener behind.
        engine::Subscription scaledDown, original;
        if (dialog->importScaledDown) {
            scaledDown = dialog->importScaledDown->onClick.Subscribe(
                [choice] { *choice = Choice::ScaledDown; });
        }
        if (dialog->importOriginal) {
            original =
                dialog->importOriginal->onClick.Subscribe([choice] { *choice = Choice::Original; });
        }
        co_await engine::WaitUntil{[choice] { return *choice != Choice::None; }};
    }
    // The dialog can stand open for a long time, and the model may be deleted meanwhile.
    if (!model) co_return;
    SceneObject& object = model->Owner();
    if (*choice == Choice::ScaledDown) {
        // A model of size 4 gets scale 0.5 / 4 = 0.125 and so ends up 0.5 m in size. A size of
        // zero or less keeps the current scale and avoids dividing by zero.
        if (modelSize > 0.0f) object.transform.localScale = glm::vec3(SCALED_DOWN_SIZE / modelSize);
        model->ObjectScale = object.transform.localScale;
        // Measured after scaling, because the new height decides between pedestal and floor.
        engine::render::Renderer* largest = VistriumModelPlacement::LargestRenderer(object);
        float height = largest ? largest->WorldBounds().Size().y : 0.0f;
        bool hasColliders =
            object.GetComponentInChildren<engine::physics::Collider>(IncludeInactive::Yes);
        // A model without colliders goes to the floor, whatever its height.
        bool onTable = hasColliders && height <= VistriumModelPlacement::TABLETOP_HEIGHT;
        if (onTable) {
            model->Pedestal = VistriumModelPlacement::MakePedestal(
                object, pedestalTemplate, spawnInZidoVozo ? ZidoVozo::Yes : ZidoVozo::No);
        }
        object.transform.SetPosition(
            {0.0f, onTable ? VistriumModelPlacement::TABLETOP_HEIGHT : 0.0f, zOffset});
    } else {
        object.transform.SetPosition({0.0f, 0.0f, 0.0f});
    }
    // The position set above is only the fallback for when the search finds no spot.
    if (std::optional<glm::vec3> spot = GetBestSpawnLocation(*model))
        object.transform.SetPosition(*spot);
    ShowPlacedModel(*model, clips);
}

// Finds the panel on first use and again when the held one is gone; null when the world has none.
// After a non-null result `objectLoading` is set, which is why the callers below use it unchecked.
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
        // The panel may have been hidden since the load began, so it is switched on again together
        // with the notice.
        objectLoading->SetActive(true);
        SetButtonShown(loading->importError, true);
    }
}

void TQXRVistriumManager::HideLoadingUI() {
    if (Loading()) objectLoading->SetActive(false);
    if (import) import->Owner().SetActive(false);
}

// Removes the model from the list and the grid but destroys neither the object nor its pedestal;
// that is left to the caller, unlike in DiscardWrapper. A model missing from the list still has
// its slot freed.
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
    if (!grid.Free(*modelToDelete)) engine::log::Warning(NOT_FOUND);
}

// Exact, case-sensitive match; the first in list order wins and handles of destroyed models are
// passed over.
VistriumObject* TQXRVistriumManager::GetVistriumObject(const std::string& modelName) const {
    for (const auto& model : models) {
        if (model && model->Owner().name == modelName) return model.Get();
    }
    return nullptr;
}

VistriumObject* TQXRVistriumManager::FindVistriumObject(const std::string& name) const {
    // An exact name goes first, so "Engine" finds the model of that name even when "Engine block"
    // stands earlier in the list.
    if (VistriumObject* exact = GetVistriumObject(name)) return exact;
    // An empty text is contained in every name and would otherwise match the first model.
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
    // The first line of this Linux system file is the answer; a file that cannot be opened or has
    // no line gives a failure, not an empty name.
    std::ifstream stream(productName);
    std::string model;
    if (!stream || !std::getline(stream, model)) {
        return engine::Failure("the device model cannot be read from " + productName.string());
    }
    // Trailing blanks are cut off, so "Model X  " becomes "Model X" and a line of blanks ends up
    // empty and is refused below.
    while (!model.empty() && std::isspace(static_cast<unsigned char>(model.back())))
        model.pop_back();
    if (model.empty()) return engine::Failure("the device names no model");
    return model;
}

std::string TQXRVistriumManager::GetSystemProperty(const std::string& key) {
    (void)key;
    return "Unknown";
}

// Has no time limit: it goes on waiting until a scene of exactly this name is active. The name is
// taken by value because the routine outlives the call that started it.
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
    // These come from the grid, not from the models, so they are the recorded spawn positions and
    // do not follow a model that has been moved.
    for (const glm::vec3& position : grid.Positions())
        positions.push_back({position.x, position.y, position.z});
    state["spawnedObjectPositions"] = positions;
    state["loadsUnderWay"] = loadsUnderWay;
    state["revealsUnderWay"] = revealsUnderWay;
    state["passThroughON"] = PassThroughON;
}
