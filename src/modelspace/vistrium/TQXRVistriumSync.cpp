#include "src/modelspace/vistrium/TQXRVistriumSync.h"

#include "src/modelspace/vistrium/TQXRVistriumManager.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

#include <nlohmann/json.hpp>

void TQXRVistriumSync::Awake() {
    instance = this;
    _vistriumManager = Owner().GetComponent<TQXRVistriumManager>();
}

void TQXRVistriumSync::SetJson(const std::string& json) {
    if (TQXRVistriumManagerModel* model = Model()) model->vistriumJson.Set(json);
}

void TQXRVistriumSync::OnRealtimeModelReplaced(TQXRVistriumManagerModel* previousModel,
                                               TQXRVistriumManagerModel* currentModel) {
    if (previousModel) previousModel->vistriumJsonDidChange.RemoveListener(listener);
    if (currentModel) {
        listener = currentModel->vistriumJsonDidChange.AddListener(
            [this](TQXRVistriumManagerModel& model, const engine::realtime::RealtimeString& value) {
                JsonDidChange(model, value);
            });
    }
}

void TQXRVistriumSync::JsonDidChange(TQXRVistriumManagerModel&,
                                     const engine::realtime::RealtimeString&) {
    // Each record is loaded on its own, by the manager that owns its load.
    AddVistriumSpawn();
}

void TQXRVistriumSync::AddVistriumSpawn() {
    TQXRVistriumManagerModel* model = Model();
    if (!model) return;
    const engine::realtime::RealtimeString& json = model->vistriumJson.Get();
    if (!json || json->empty()) return;

    nlohmann::json record = nlohmann::json::parse(*json, nullptr, false);
    auto text = [&](const char* key) -> std::optional<std::string> {
        if (!record.contains(key)) return std::nullopt;
        const nlohmann::json& value = record[key];
        if (value.is_null()) return std::string();
        if (!value.is_string()) return std::nullopt;
        return value.get<std::string>();
    };
    if (!record.is_object()) {
        engine::log::Error("Vistrium spawn record is not a JSON object");
        return;
    }
    std::optional<std::string> threeDAssetID = text("threeDAssetID");
    std::optional<std::string> assetName = text("assetName");
    std::optional<std::string> directURL = text("directURL");
    if (!threeDAssetID || !assetName || !directURL || !record.contains("inZidoVozo") ||
        !record["inZidoVozo"].is_boolean()) {
        engine::log::Error("Vistrium spawn record lacks a member");
        return;
    }
    bool inZidoVozo = record["inZidoVozo"].get<bool>();
    if (inZidoVozo && !TQXRVistriumManager::HasZidoVozoPermission()) {
        engine::log::Info("No permissions");
        return;
    }
    engine::Handle<TQXRVistriumManager> manager = _vistriumManager;
    if (!manager) return;
    manager->CompleteVistriumLoadAsync(*threeDAssetID, *assetName, *directURL,
                                       inZidoVozo ? ZidoVozo::Yes : ZidoVozo::No);
}
