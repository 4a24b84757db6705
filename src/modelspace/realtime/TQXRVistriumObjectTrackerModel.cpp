/*
 * Raises an event only for changes of the time stamp, handing over the model so a listener can
 * read the rest, and copies all eight properties into plain fields.
 */
#include "src/modelspace/realtime/TQXRVistriumObjectTrackerModel.h"

TQXRVistriumObjectTrackerModel::TQXRVistriumObjectTrackerModel() {
    timestamp.SetChangeEvent(
        [this](const std::int64_t& value) { timestampDidChange.Invoke(*this, value); });
}

void TQXRVistriumObjectTrackerModel::RefreshPlainCopies() {
    _nameInScene = nameInScene.Get();
    _position = position.Get();
    _rotation = rotation.Get();
    _scale = scale.Get();
    _actingClient = actingClient.Get();
    _timestamp = timestamp.Get();
    _knobRotation = knobRotation.Get();
    _showPedestal = showPedestal.Get();
}
