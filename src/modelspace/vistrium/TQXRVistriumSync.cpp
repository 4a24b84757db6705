/*
 * Turns a change of the room's shared JSON into a model load. The component follows whichever
 * realtime model it currently holds, and each change event runs AddVistriumSpawn. That reads the
 * record, checks it against the environment, then checks the ZidoVozo permission, and only then
 * passes the asset to the manager that Awake looked up. A step that fails ends the load there.
 */
#include "src/modelspace/vistrium/TQXRVistriumSync.h"

#include "src/modelspace/vistrium/TQXRVistriumManager.h"
#include "src/modelspace/vistrium/VistriumSpawnRecord.h"
#include "src/signin/connection/Communications.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

#include <nlohmann/json.hpp>

void TQXRVistriumSync::Awake() {
    instance = this;
    _vistriumManager = Owner().GetComponent<TQXRVistriumManager>();
}

void TQXRVistriumSync::DescribeState(nlohmann::json& state) const {
    // Null is set first, so every early way out, an unreadable record included, still leaves the
    // key in the dump.
    state["spawnRecord"] = nullptr;
    const TQXRVistriumManagerModel* model = Model();
    if (!model || !model->vistriumJson.Get() || model->vistriumJson.Get()->empty()) return;
    if (auto record = VistriumSpawnRecord::Read(*model->vistriumJson.Get())) {
        state["spawnRecord"] = record->assetName;
    }
}

void TQXRVistriumSync::SetJson(const std::string& json) {
    if (TQXRVistriumManagerModel* model = Model()) model->vistriumJson.Set(json);
}

void TQXRVistriumSync::OnRealtimeModelReplaced(TQXRVistriumManagerModel*,
                                               TQXRVistriumManagerModel* currentModel) {
    // The old subscription goes first, so that a null currentModel leaves no callback behind. The
    // callback captures this, which is why the subscription is kept in a member.
    listener.Reset();
    if (currentModel) {
        listener = currentModel->vistriumJsonDidChange.Subscribe(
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

    auto record = VistriumSpawnRecord::Read(*json);
    if (!record) {
        engine::log::Error(record.ErrorText());
        return;
    }
    // Any headset of the room may write the record, so it is checked before anything loads.
    if (engine::Status allowed = record->Check(Communications::Connection::env); !allowed) {
        engine::log::Error(allowed.ErrorText());
        return;
    }
    // The permission is asked for only when the record itself is marked inZidoVozo; other records
    // load without it.
    const bool inZidoVozo = record->inZidoVozo;
    if (inZidoVozo && !TQXRVistriumManager::HasZidoVozoPermission()) {
        engine::log::Info("No permissions");
        return;
    }
    // The handle is empty when Awake found no manager on this object, and the record is then
    // dropped without a log line.
    engine::Handle<TQXRVistriumManager> manager = _vistriumManager;
    if (!manager) return;
    manager->CompleteVistriumLoadAsync(record->threeDAssetID, record->assetName, record->directURL,
                                       inZidoVozo ? ZidoVozo::Yes : ZidoVozo::No);
}
