// A listings search answer, read as the browser reads it (straight from the text) and from its
// parsed document, each element leniently, refused values collected: both reads must give the
// same listings.
#include "tests/src/hub/RecordDump.h"

#include "src/hub/data/HubRecordReader.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (HubRecordDump::ReadFromText(text) != HubRecordDump::ReadFromDocument(text)) std::abort();
    const nlohmann::json body = nlohmann::json::parse(text, nullptr, false);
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
