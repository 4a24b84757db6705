#pragma once

#include "tests/engine/realtime/Headset.h"

#include <memory>
#include <vector>

namespace bench_support {

// Steps each headset once; with `walk`, its avatar first moved a step of its slow walk about a
// point of its own (a turn in about seven seconds). `step` counts the steps, this one included.
void StepWalking(std::vector<std::unique_ptr<engine::realtime::testing::Headset>>& headsets,
                 int step, bool walk);

}  // namespace bench_support
