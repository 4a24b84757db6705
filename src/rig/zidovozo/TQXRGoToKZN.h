#pragma once

#include "engine/core/Component.h"

// On the button that transports the user to the KZN area, beside its ORVELTransportPlayer (add
// that first). Without the ZidoVozo permission the button hides itself when it wakes; with it,
// the transport goes to the first active transport destination of the scene, so build the KZN
// destination ahead of any other.
class TQXRGoToKZN : public engine::Component {
protected:
    void Awake() override;
};
