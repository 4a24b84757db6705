#pragma once

#include "engine/core/Event.h"
#include "engine/realtime/RealtimeModel.h"

// Whether a user's avatar wears its visor; its only property has id 2.
class TQXRVisorModel : public engine::realtime::RealtimeModel {
public:
    TQXRVisorModel();

    engine::realtime::Property<bool> showVisor{*this, 2, engine::realtime::Delivery::Reliable};

    engine::Event<TQXRVisorModel&, const bool&> showVisorDidChange{
        "TQXRVisorModel.showVisorDidChange"};

    bool _showVisor = false;

protected:
    void RefreshPlainCopies() override;
};
