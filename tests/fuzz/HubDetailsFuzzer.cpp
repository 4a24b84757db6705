// A listing's details answer, and the same text as the version list the details page asks for
// next: each is read strictly, whole or not at all.
#include "src/hub/data/HubRecordReader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)HubRecordReader::ReadText<TQHubData::TQDetails>(text);
    (void)HubRecordReader::ReadArrayText<TQHubData::TQVersion>(text);
    return 0;
}
