/*
 * Passes showVisor changes on with the model attached, and refreshes the plain copy.
 */
#include "src/rig/realtime/TQXRVisorModel.h"

TQXRVisorModel::TQXRVisorModel() {
    showVisor.SetChangeEvent(
        [this](const bool& value) { showVisorDidChange.Invoke(*this, value); });
}

void TQXRVisorModel::RefreshPlainCopies() {
    _showVisor = showVisor.Get();
}
