/*
 * Moves simulated headsets' avatars along small circles computed from the step number alone, then
 * steps each headset, walking or not.
 */
#include "bench/support/WalkingPeers.h"

#include "engine/core/SceneObject.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace bench_support {

void StepWalking(std::vector<std::unique_ptr<engine::realtime::testing::Headset>>& headsets,
                 int step, bool walk) {
    for (std::size_t index = 0; index < headsets.size(); ++index) {
        engine::realtime::testing::Headset& headset = *headsets[index];
        engine::SceneObject* avatar = walk ? headset.avatars->LocalAvatar() : nullptr;
        if (avatar) {
            const float angle = static_cast<float>(step) * 0.01f + static_cast<float>(index);
            // Eight centres a row, one metre apart: index 9 gives x = 1 - 3.5 = -2.5 and z = 2 + 1
            // = 3. The 0.5 below scales the height too, so avatars sit at 0.8.
            const glm::vec3 centre{static_cast<float>(index % 8) - 3.5f, 0.0f,
                                   2.0f + static_cast<float>(index / 8)};
            avatar->transform.localPosition =
                centre + glm::vec3(std::cos(angle), 1.6f, std::sin(angle)) * 0.5f;
            avatar->transform.localRotation = glm::angleAxis(-angle, glm::vec3(0.0f, 1.0f, 0.0f));
        }
        headset.Step();
    }
}

}  // namespace bench_support
