// A listings search answer, read as the browser reads it: the "listings" array, each element
// leniently, refused values collected.
#include "src/hub/data/HubRecordReader.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const nlohmann::json body = nlohmann::json::parse(
        std::string_view(reinterpret_cast<const char*>(data), size), nullptr, false);
    if (!body.is_object()) return 0;
    const auto found = body.find("listings");
    if (found == body.end() || !found->is_array()) return 0;
    for (const nlohmann::json& element : *found) {
        std::vector<HubRecordReader::ReadError> errors;
        (void)HubRecordReader::Read<TQHubData::TQListing>(
            element, HubRecordReader::ReadMode::Lenient, &errors);
    }
    return 0;
}
