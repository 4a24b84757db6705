#pragma once

#include "src/modelspace/vistrium/VistriumSpawnGrid.h"
#include "src/modelspace/vistrium/ZidoVozo.h"

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/core/LatestWins.h"
#include "engine/core/Result.h"
#include "engine/core/Routine.h"
#include "engine/gltf/Forward.h"
#include "engine/gltf/ParsedModel.h"

#include <glm/vec3.hpp>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TQXRVistriumLoading;
class TQXRVistriumWrapper;
class UI_VistriumImportModel;
class VistriumObject;

// Vistrium's manager: the entry other parts call to open a model, the model list, the start-up of
// the shared scene and the passthrough flags. A load asks for the file's download address, keeps
// the file in the file cache (VistriumModelDownload), imports it on a worker into a fresh grab
// wrapper (VistriumModelImport), sizes it to tabletop size (VistriumModelPlacement), stands it on
// a slot of the spawn grid (VistriumSpawnGrid) on a pedestal and reveals it. In a connected room a
// load becomes the room's spawn record (VistriumSpawnRecord, TQXRVistriumSync), which every
// headset loads.
class TQXRVistriumManager : public engine::Component {
public:
    using Clips = std::vector<std::shared_ptr<engine::gltf::AnimationClip>>;

    static constexpr std::size_t MODEL_LIMIT = 7;
    static constexpr double REVEAL_DELAY_SECONDS = 0.6;
    static constexpr double REVEAL_SECONDS = 0.3;
    static constexpr const char* MODEL_LIMIT_MESSAGE =
        "Vistrium model limit! Please remove models to continue.";
    static constexpr const char* LAUNCH_FAILED_MESSAGE =
        "There was an issue with the app you were attempting to launch. Please contact your "
        "administrator...";
    static constexpr const char* MULTIPLAYER_MESSAGE =
        "There was an issue connecting to Vistrium multiplayer. Please contact your "
        "administrator...";
    static constexpr const char* PEDESTAL_TEMPLATE = "Vistrium_Pedestal";
    static constexpr const char* WRAPPER_TEMPLATE = "Vistrium_Wrapper";

    // The manager; makes an object "TQXRVistriumManager" with one when none exists. A manager
    // made that way has no scene references, so the shared scene holds the real one.
    static TQXRVistriumManager& instance();
    static void SetInstance(TQXRVistriumManager* manager);

    // Where the ZidoVozo mode and permission are read; set by the rig. Until then both read false.
    static inline std::function<bool()> zidoVozoMode;
    static inline std::function<bool()> zidoVozoPermission;
    static bool InZidoVozoMode() { return zidoVozoMode && zidoVozoMode(); }
    static bool HasZidoVozoPermission() { return zidoVozoPermission && zidoVozoPermission(); }

    // Depth in metres of the first grid row.
    float zOffset = 0.75f;
    // The cache folder, with a trailing separator.
    std::string filePath;
    engine::Handle<engine::SceneObject> objectLoading;
    engine::Handle<engine::SceneObject> vistriumTable;
    bool AllowPassthrough = false;
    bool PassThroughON = false;
    // The prefab every model wrapper is made from.
    std::string wrapperObject = WRAPPER_TEMPLATE;
    engine::Handle<TQXRVistriumWrapper> wrapper;
    // The prefab name of the pedestal; set at start-up.
    std::string pedestalTemplate;
    // The ZidoVozo flag of the load configured last; each load carries its own.
    bool spawnInZidoVozo = false;
    engine::Handle<UI_VistriumImportModel> import;
    // The import dialog's choice under way (ImportScaleChoice); ConfigureSpawn stops it, so a
    // model is placed once.
    engine::LatestWins importChoice;

    // Opens a model: in a connected room, writes the room's spawn record; otherwise loads it here
    // on the layer "Default". `directURL` "" asks the hub for the download address. Gives the
    // load's routine on this manager; empty when nothing runs on here.
    engine::RoutineId LoadInVistriumAsync(std::string threeDAssetID, std::string assetName,
                                          std::string directURL);
    // Starts the load on this headset, owned by this manager: the model limit, the hub panel, the
    // download address, the cache, the download and the import. Loads under way count toward the
    // limit.
    engine::RoutineId CompleteVistriumLoadAsync(std::string threeDAssetID, std::string assetName,
                                                std::string directURL, ZidoVozo inZidoVozo);
    // In a connected room: writes the spawn record and returns true; otherwise false.
    bool HandleVistriumMultiplayer(const std::string& threeDAssetID, const std::string& assetName,
                                   const std::string& directURL);
    // This headset cannot get into the room for now (it keeps trying): the hub shows the
    // multiplayer notice, at once or as soon as its panel is made, until ClearMultiplayerIssue.
    void ReportMultiplayerIssue();
    // The headset is in the room: the multiplayer notice goes if it still stands.
    void ClearMultiplayerIssue();

    // The file from `cloudLink`: from the cache, else downloaded into it, then made into a model.
    // `loadHold` keeps the load counted toward the limit until its wrapper exists.
    engine::Routine<> FetchAndLoadModelAsync(std::string modelId, std::string modelName,
                                             std::string cloudLink, ZidoVozo inZidoVozo,
                                             std::shared_ptr<void> loadHold = {});
    // Makes the wrapper, imports the file into it and places it. `downloaded`, when given, is the
    // parse of the bytes just written to `path`, taken in place of a read back.
    engine::Routine<> CreateModel(
        std::filesystem::path path, std::string modelName, std::string extension,
        ZidoVozo inZidoVozo, std::shared_ptr<void> loadHold = {},
        std::optional<engine::Result<engine::gltf::ParsedModel>> downloaded = std::nullopt);
    VistriumObject* GetNewWrapper(const std::string& name);

    // Prepares the imported wrapper and places it (ConfigureSpawnScaled). A wrapper that cannot
    // be placed is logged and shown where it stands, without a row.
    void ConfigureWrapper(VistriumObject& wrapper, const Clips& clips, ZidoVozo inZidoVozo);
    // Sizes the model to tabletop size and stands it on a free grid slot with its pedestal, its
    // outliner row and its reveal; on a full grid the notice shows and the wrapper goes. Fails
    // when the model has nothing to measure.
    engine::Status ConfigureSpawnScaled(VistriumObject& wrapper, const Clips& clips,
                                        ZidoVozo inZidoVozo);
    engine::Routine<> DelayObjectVisibility(engine::Handle<engine::SceneObject> wrapperObject);

    // Placement variants that no flow uses. ConfigureSpawn: no size rule and no grid; a pedestal
    // only for a model at most 0.85 m tall, at tabletop height or on the floor, moved by the
    // free-spot search when other models exist; a footprint over 6 m is not placed.
    void ConfigureSpawn(VistriumObject& wrapper, const Clips& clips);
    // The free-spot search from the viewer (the main camera), spaced by the model's footprint.
    std::optional<glm::vec3> GetBestSpawnLocation(VistriumObject& wrapper);
    // Shows the import dialog and places the model by the button pressed: scaled to 0.5 /
    // `modelSize` at tabletop height (on a pedestal when it has colliders and is then at most
    // 0.85 m tall), or at its own size at the origin; then by the free-spot search.
    engine::Routine<> ImportScaleChoice(engine::Handle<VistriumObject> wrapper, Clips clips,
                                        float modelSize);

    void HandleModelLoadError();
    void HideLoadingUI();
    void ShowLoadingUI();

    // Takes the model out of the model list and frees its grid slot; the caller destroys it.
    void DeleteModel(VistriumObject* modelToDelete);
    // The first model whose name is exactly `modelName`; none when no model has it.
    VistriumObject* GetVistriumObject(const std::string& modelName) const;
    // The model a name from the room means: the exact name first, and only when no model has
    // it, the first whose name contains it (so "Engine" never takes "Engine Block" while
    // "Engine" is loaded).
    VistriumObject* FindVistriumObject(const std::string& name) const;
    std::vector<engine::Handle<VistriumObject>>& GetModels() { return models; }
    // Where models stand on this headset.
    VistriumSpawnGrid& SpawnGrid() { return grid; }
    const VistriumSpawnGrid& SpawnGrid() const { return grid; }
    // Loads between the limit test and the making of their wrapper.
    int LoadsUnderWay() const { return loadsUnderWay; }

    // The storage permissions of the start-up. The cache is in the app's own data folder, so
    // there is nothing to ask for on this platform: it says so in the log.
    void RequestPermissions();

    // Operations that no flow calls.
    void GetCurrentDevice();
    // The headset's model name: the machine's product name; an error when it cannot be read.
    static engine::Result<std::string> GetDeviceModel();
    // The system property `key`; this platform keeps no system properties, so always "Unknown".
    static std::string GetSystemProperty(const std::string& key);
    engine::Routine<> WaitForSceneLoadAsync(std::string sceneName);

    void DescribeState(nlohmann::json& state) const override;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    engine::Routine<> StartUp();
    engine::Routine<> LoadModel(std::string threeDAssetID, std::string assetName,
                                std::string directURL, ZidoVozo inZidoVozo);
    TQXRVistriumLoading* Loading();
    // Takes a wrapper that will never stand out of the list and destroys it with its pedestal.
    void DiscardWrapper(VistriumObject& wrapper);
    // The model's pedestal under it, its row and its reveal: what every placement ends with.
    void ShowPlacedModel(VistriumObject& model, const Clips& clips);
    std::size_t LiveModelCount() const;

    std::vector<engine::Handle<VistriumObject>> models;
    VistriumSpawnGrid grid;
    int loadsUnderWay = 0;
    int revealsUnderWay = 0;
    // A multiplayer issue reported and not cleared, and whether the start-up has made the hub.
    bool multiplayerIssue = false;
    bool hubMade = false;

    static inline engine::Handle<TQXRVistriumManager> _instance;
};
