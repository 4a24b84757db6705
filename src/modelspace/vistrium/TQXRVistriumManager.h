#pragma once

#include "engine/core/ActionQueue.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Result.h"
#include "engine/core/Routine.h"
#include "engine/core/Task.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine
namespace engine::gltf {
class AnimationClip;
}
namespace engine::render {
class Renderer;
}

class TQXRVistriumLoading;
class TQXRVistriumWrapper;
class UI_VistriumImportModel;
class VistriumObject;

// Whether a model goes on the layer "ZidoVozo" (seen only in ZidoVozo mode) or on "Default".
enum class ZidoVozo { No, Yes };

// Vistrium's manager: turns a hub file id into a model standing on the spawn grid. The load asks
// the hub for the file's download address, keeps the file in the file cache, imports it on a
// worker into a fresh grab wrapper, scales it to tabletop size, places it on the first free slot
// of the eight-slot grid on a pedestal and reveals it. In a connected room a load becomes the
// room's spawn record, which every headset loads.
class TQXRVistriumManager : public engine::Component {
public:
    using Clips = std::vector<std::shared_ptr<engine::gltf::AnimationClip>>;

    static constexpr std::int64_t MAXCACHEBYTES = 2147483648ll;
    static constexpr std::size_t MODEL_LIMIT = 7;
    static constexpr std::size_t GRID_SLOTS = 8;
    static constexpr float PARK_HEIGHT = 1000.0f;
    static constexpr float TABLETOP_SIZE = 0.4f;
    static constexpr float TABLETOP_HEIGHT = 0.85f;
    static constexpr float ROW_DEPTH = 0.6f;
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
    // The spawn record's compact JSON.
    static std::string SpawnRecord(const std::string& threeDAssetID, const std::string& assetName,
                                   const std::string& directURL, bool inZidoVozo,
                                   std::int64_t timestampMilliseconds);
    // Whether `directURL` may be fetched instead of asking the hub: https, on a host under `env`.
    static bool IsTrustedDirectUrl(const std::string& directURL, const std::string& env);

    // `loadHold` keeps the load counted toward the limit until its wrapper exists.
    engine::Routine<> FetchAndLoadModelAsync(std::string modelId, std::string modelName,
                                             std::string cloudLink, ZidoVozo inZidoVozo,
                                             std::shared_ptr<void> loadHold = {});
    // Trims the cache, keeping <modelID><extension>, and names that file; none for an id that
    // cannot name a cache file.
    std::optional<std::filesystem::path> GetFilePath(const std::string& modelID,
                                                     const std::string& extension);
    // Downloads `url` (no bearer header) to `path` and gives back the bytes now in the file;
    // nothing is left at `path` on failure.
    engine::Routine<std::optional<std::string>> DownloadFileAsync(std::string url,
                                                                  std::filesystem::path path);
    // Makes the wrapper and imports the file into it; runs on by itself on the manager.
    void CreateModel(std::filesystem::path path, std::string modelName, std::string extension,
                     ZidoVozo inZidoVozo);
    VistriumObject* GetNewWrapper(const std::string& name);

    void ConfigureWrapper(VistriumObject& wrapper, const Clips& clips, ZidoVozo inZidoVozo);
    void ConfigureSpawnScaled(VistriumObject& wrapper, const Clips& clips, ZidoVozo inZidoVozo);
    // The first free slot of the grid, recorded for `wrapper`; none when all eight are taken.
    std::optional<glm::vec3> GetBestSpawnLocationOnGrid(VistriumObject& wrapper);
    static void UpdateObjectLayers(engine::Transform& transform, ZidoVozo inZidoVozo);
    static engine::render::Renderer* LargestRenderer(const engine::SceneObject& object);
    static glm::vec3 CalculateObjectVolume(const engine::render::Renderer& renderer);
    // The uniform tabletop scale for a model of that size; none when it keeps its own scale.
    static std::optional<float> TabletopScale(const glm::vec3& volume);
    engine::Routine<> DelayObjectVisibility(engine::Handle<engine::SceneObject> wrapperObject);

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
    // The grid positions recorded so far, in the order they were taken.
    std::vector<glm::vec3> SpawnedObjectPositions() const;
    // The slot `model` took on this headset's grid; none for a model that took none.
    std::optional<glm::vec3> SpawnPositionOf(const VistriumObject& model) const;
    // Loads between the limit test and the making of their wrapper.
    int LoadsUnderWay() const { return loadsUnderWay; }

    // Appends an action to the manager's main-thread queue; safe from any thread.
    static void RunOnMainThread(std::function<void()> action);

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
    void Update() override;
    void OnDestroy() override;

private:
    struct GridSlot {
        glm::vec3 position;
        engine::Handle<VistriumObject> model;
    };
    engine::Routine<> StartUp();
    engine::Routine<> LoadModel(std::string threeDAssetID, std::string assetName,
                                std::string directURL, ZidoVozo inZidoVozo);
    // `fileBytes`, when given, are the bytes just written to `path`: parsed in place of a
    // read back.
    engine::Routine<> CreateModelRoutine(std::filesystem::path path, std::string modelName,
                                         std::string extension, ZidoVozo inZidoVozo,
                                         std::shared_ptr<void> loadHold,
                                         std::shared_ptr<const std::string> fileBytes = {});
    TQXRVistriumLoading* Loading();
    // Takes a wrapper that will never stand out of the list and destroys it with its pedestal.
    void DiscardWrapper(VistriumObject& wrapper);
    std::size_t LiveModelCount() const;

    std::vector<engine::Handle<VistriumObject>> models;
    std::vector<GridSlot> gridSlots;
    int loadsUnderWay = 0;

    static inline engine::Handle<TQXRVistriumManager> _instance;
    static engine::ActionQueue& MainThreadActions();
};
