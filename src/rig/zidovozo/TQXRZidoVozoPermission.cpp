/*
 * Reports the scene's setting beside the static copy, which can differ before Awake.
 */
#include "src/rig/zidovozo/TQXRZidoVozoPermission.h"

#include <nlohmann/json.hpp>

void TQXRZidoVozoPermission::DescribeState(nlohmann::json& state) const {
    state["hasPermission"] = hasPermission;
    state["_hasPermission"] = _hasPermission;
}
