#pragma once

#include "engine/realtime/RealtimeComponent.h"

#include "ProbeModel.h"

#include <string>
#include <vector>

namespace engine::realtime::testing {

// A realtime component that does what the app's components do at a binding change (handlers
// off the previous model, onto the current one) and records what it sees.
class ProbeComponent : public RealtimeComponent<ProbeModel> {
public:
    struct Binding {
        ProbeModel* previous;
        ProbeModel* current;
        // What the current model held when it was bound.
        std::int32_t number = 0;
        RealtimeString name;
        bool fresh = false;
    };

    std::vector<Binding> bindings;
    // "number=5", "name=Ada", "stamp=7" in the order the events fired.
    std::vector<std::string> events;

    std::size_t CountEvents(const std::string& prefix) const {
        std::size_t count = 0;
        for (const std::string& event : events) count += event.rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }

protected:
    void OnRealtimeModelReplaced(ProbeModel* previousModel, ProbeModel* currentModel) override {
        numberHandler.Reset();
        nameHandler.Reset();
        stampHandler.Reset();
        Binding binding{previousModel, currentModel};
        if (currentModel) {
            binding.number = currentModel->number.Get();
            binding.name = currentModel->name.Get();
            binding.fresh = currentModel->IsFresh();
            numberHandler = currentModel->numberDidChange.Subscribe(
                [this](ProbeModel& model, const std::int32_t& value) {
                    // The whole update has been read when an event fires.
                    events.push_back("number=" + std::to_string(value) +
                                     " name=" + model.name.Get().value_or("<missing>"));
                });
            nameHandler = currentModel->nameDidChange.Subscribe(
                [this](ProbeModel&, const RealtimeString& value) {
                    events.push_back("name=" + value.value_or("<missing>"));
                });
            stampHandler = currentModel->stampDidChange.Subscribe(
                [this](ProbeModel&, const std::int64_t& value) {
                    events.push_back("stamp=" + std::to_string(value));
                });
        }
        bindings.push_back(binding);
    }

private:
    Subscription numberHandler, nameHandler, stampHandler;
};

}  // namespace engine::realtime::testing
