/*
 * Reports the one-handed and two-handed scaling permissions in the state dump; nothing here moves
 * an object.
 */
#include "engine/xr/XRGeneralGrabTransformer.h"

#include <nlohmann/json.hpp>

namespace engine::xr {

void XRGeneralGrabTransformer::DescribeState(nlohmann::json& state) const {
    state["allowOneHandedScaling"] = allowOneHandedScaling;
    state["allowTwoHandedScaling"] = allowTwoHandedScaling;
}

}  // namespace engine::xr
