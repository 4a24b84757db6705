// The room's spawn record is written by any headset of the room.
#include "src/modelspace/vistrium/VistriumSpawnRecord.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)VistriumSpawnRecord::Read(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
