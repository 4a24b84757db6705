// A scenario is typed text (standard input of a headless headset).
#include "engine/automation/Scenario.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)engine::automation::ParseScenario(
        std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
