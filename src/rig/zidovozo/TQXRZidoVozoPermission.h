#pragma once

#include "engine/core/Component.h"

// Whether this headset's user may use the ZidoVozo mode. The scene sets `hasPermission`; the
// component copies it into `_hasPermission`, which the rest of the app reads, when it wakes.
// Build it before the menus and avatars that read the copy.
class TQXRZidoVozoPermission : public engine::Component {
public:
    explicit TQXRZidoVozoPermission(bool hasPermission = false) : hasPermission(hasPermission) {}

    bool hasPermission = false;
    static inline bool _hasPermission = false;

    static bool HasPermission() { return _hasPermission; }

    void DescribeState(nlohmann::json& state) const override;

protected:
    void Awake() override { _hasPermission = hasPermission; }
};
