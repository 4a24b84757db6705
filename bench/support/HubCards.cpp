/*
 * Builds each listing as a JSON record and passes it through HubRecordReader, then makes the cards
 * from the finished list. The listings are shared state of UI_HubListings_V2, so a call first
 * clears them and the current listing.
 */
#include "bench/support/HubCards.h"

#include "src/hub/data/HubRecordReader.h"
#include "src/hub/listings/UI_HubListings_V2.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace bench_support {

void FillHubWithModelCards(int count) {
    UI_HubListings_V2::listings.clear();
    UI_HubListings_V2::currentListing.reset();
    for (int index = 0; index < count; ++index) {
        // Numbers start at 1001 and icons at 7000, so index 2 gives L-1003, A-1003 and icon 7002.
        std::string number = std::to_string(1001 + index);
        nlohmann::json element = {
            {"listingId", "L-" + number},           {"assetId", "A-" + number},
            {"name", "Pump Safety " + number},      {"classification", "unclassified"},
            {"icon", std::to_string(7000 + index)}, {"assetType", "threeDModel"},
            {"versionName", "Pump Safety v1.2"},    {"isUnlocked", true},
        };
        auto read = HubRecordReader::Read<TQHubData::TQListing>(element,
                                                                HubRecordReader::ReadMode::Lenient);
        UI_HubListings_V2::listings.push_back(
            std::make_shared<TQHubData::TQListing>(std::move(*read)));
    }
    UI_HubListings_V2::PopulateHubCards();
}

}  // namespace bench_support
