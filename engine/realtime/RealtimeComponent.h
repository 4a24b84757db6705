#pragma once

#include "engine/core/Log.h"
#include "engine/realtime/RealtimeComponentBase.h"

#include <exception>
#include <string>

namespace engine::realtime {

// The base of a realtime component over a model type. Its view creates one TModel for it when
// the view enters a room and binds it; the binding moves to none when the view leaves.
template <typename TModel>
class RealtimeComponent : public RealtimeComponentBase {
public:
    TModel* Model() const { return static_cast<TModel*>(BoundModel()); }

protected:
    // The binding change: the model this component was bound to (or none) and the one it is
    // bound to now (or none). Drop handlers from the first, subscribe them to the second.
    virtual void OnRealtimeModelReplaced(TModel* previousModel, TModel* currentModel) = 0;

private:
    std::unique_ptr<RealtimeModel> CreateModel() const override {
        return std::make_unique<TModel>();
    }

    void ReplaceModel(RealtimeModel* model) override {
        TModel* previous = Model();
        boundModel = model;
        try {
            OnRealtimeModelReplaced(previous, static_cast<TModel*>(model));
        } catch (const std::exception& exception) {
            log::Error("Exception in " + TypeName() +
                       ".OnRealtimeModelReplaced: " + exception.what());
        }
    }
};

}  // namespace engine::realtime
