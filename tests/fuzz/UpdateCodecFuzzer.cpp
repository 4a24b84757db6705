// A room update comes from any client of the room: decoding it gives entries or a refusal.
#include "engine/realtime/UpdateCodec.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)engine::realtime::DecodeUpdate(std::span<const std::uint8_t>(data, size));
    return 0;
}
