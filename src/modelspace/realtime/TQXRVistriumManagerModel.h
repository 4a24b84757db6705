#pragma once

#include "engine/core/Event.h"
#include "engine/realtime/RealtimeModel.h"

// The spawn model: the last spawn record of the room, a compact JSON object.
class TQXRVistriumManagerModel : public engine::realtime::RealtimeModel {
public:
    TQXRVistriumManagerModel();

    engine::realtime::Property<engine::realtime::RealtimeString> vistriumJson{
        *this, 1, engine::realtime::Delivery::Reliable};

    engine::Event<TQXRVistriumManagerModel&, const engine::realtime::RealtimeString&>
        vistriumJsonDidChange{"TQXRVistriumManagerModel.vistriumJsonDidChange"};

    engine::realtime::RealtimeString _vistriumJson;

protected:
    void RefreshPlainCopies() override;
};
