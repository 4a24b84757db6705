/*
 * Passes each change of the JSON string on as an event and copies the property into a plain field.
 */
#include "src/modelspace/realtime/TQXRVistriumManagerModel.h"

TQXRVistriumManagerModel::TQXRVistriumManagerModel() {
    vistriumJson.SetChangeEvent([this](const engine::realtime::RealtimeString& value) {
        vistriumJsonDidChange.Invoke(*this, value);
    });
}

void TQXRVistriumManagerModel::RefreshPlainCopies() {
    _vistriumJson = vistriumJson.Get();
}
