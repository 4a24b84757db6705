#pragma once

#include "src/modelspace/realtime/TQXRVistriumManagerModel.h"

#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/core/Task.h"
#include "engine/realtime/RealtimeComponent.h"

#include <string>

class TQXRVistriumManager;

// The room's spawn record for the manager on the same object: SetJson writes it, and every change
// of it (this headset's own writes included) loads the model it names.
class TQXRVistriumSync : public engine::realtime::RealtimeComponent<TQXRVistriumManagerModel> {
public:
    // The component made last; never cleared.
    static inline engine::Handle<TQXRVistriumSync> instance;

    engine::Handle<TQXRVistriumManager> _vistriumManager;

    // Sets the room's spawn record; an equal record changes nothing. No effect before the room
    // has given this component its model.
    void SetJson(const std::string& json);

    // Loads the model of the current record: asynchronous, started without waiting.
    void AddVistriumSpawn();
    // In a scene dump: "spawnRecord", the asset name of the room's spawn record as this headset
    // holds it (null when none).
    void DescribeState(nlohmann::json& state) const override;

protected:
    void Awake() override;
    void OnRealtimeModelReplaced(TQXRVistriumManagerModel* previousModel,
                                 TQXRVistriumManagerModel* currentModel) override;

private:
    void JsonDidChange(TQXRVistriumManagerModel& model,
                       const engine::realtime::RealtimeString& value);

    engine::Subscription listener;
};
