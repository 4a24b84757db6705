// Reading a 24-listing search answer into records and building its cards, against parsing the
// same text alone. One benchmark times both per iteration and reports their ratio.

#include "src/hub/HubPrefabs.h"
#include "src/hub/data/HubRecordReader.h"
#include "src/hub/images/UI_ImageLoader.h"
#include "src/hub/listings/UI_HubListings_V2.h"
#include "src/signin/connection/Communications.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Prefabs.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>

namespace {

// A search answer like the platform's: 24 listings of the shown types with icons, versions,
// access rights, state rules and packages.
std::string SearchAnswer() {
    const char* types[] = {"image", "threeDModel", "audio", "video", "app"};
    nlohmann::json listings = nlohmann::json::array();
    for (int index = 0; index < 24; ++index) {
        std::string number = std::to_string(1001 + index);
        listings.push_back({
            {"listingId", "L-" + number},
            {"assetId", "A-" + number},
            {"name", "Pump Safety " + number},
            {"classification", index % 6 == 4 ? "cui - basic" : "unclassified"},
            {"icon", std::to_string(7000 + index)},
            {"kelbEligibility", index % 2 == 0},
            {"cloudEligibility", false},
            {"assetType", types[index % 5]},
            {"assetTypeDesc", types[index % 5]},
            {"orgIcon", "9001"},
            {"groupName", "Acme Training"},
            {"versionName", "Pump Safety v1.2"},
            {"created", "2024-11-02T10:00:00Z"},
            {"certifiedBy", "Quality Office"},
            {"versionLabel", "1.2"},
            {"isRemix", index % 7 == 3},
            {"mongoAssetId", "M-" + number},
            {"mongoListingId", "ML-" + number},
            {"isUnlocked", index % 4 != 3},
            {"isMine", true},
            {"creatorGroupId", "G-100"},
            {"tags", {"Safety", "Pumps"}},
            {"accessRights",
             {{{"rights", "View"}, {"audience_desc", "Public"}, {"access_right_level", 1}},
              {{"rights", "View,Download"},
               {"audience_desc", "Members"},
               {"access_right_level", 5}}}},
            {"assetStateRules",
             {{"chipState", "production"}, {"isSandbox", false}, {"filledDots", 3}}},
            {"packages",
             {{{"fileName", "pump.glb"}, {"fileType", "glb"}, {"uploadFileId", "F-" + number}}}},
        });
    }
    return nlohmann::json{{"listings", listings}}.dump();
}

void BM_ReadAnswerAndBuildCards(benchmark::State& state) {
    engine::LogCapture quiet;
    engine::ManualClock clock;
    engine::World world(clock);
    Communications::Connection::env = "";  // the hub's own first search sends nothing
    RegisterHubPrefabs();
    engine::Prefabs::Instantiate(world, "Prefabs/UI_ORVEL_Hub");
    const std::string text = SearchAnswer();
    double parseSeconds = 0.0;
    double buildSeconds = 0.0;

    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        nlohmann::json parsedAlone = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(parsedAlone);
        auto parsed = std::chrono::steady_clock::now();

        nlohmann::json body = nlohmann::json::parse(text);
        UI_HubListings_V2::listings.clear();
        UI_HubListings_V2::currentListing.reset();
        for (const auto& element : body["listings"]) {
            auto read = HubRecordReader::Read<TQHubData::TQListing>(
                element, HubRecordReader::ReadMode::Lenient);
            UI_HubListings_V2::listings.push_back(
                std::make_shared<TQHubData::TQListing>(std::move(*read)));
        }
        UI_HubListings_V2::PopulateHubCards();
        auto built = std::chrono::steady_clock::now();

        double alone = std::chrono::duration<double>(parsed - start).count();
        double full = std::chrono::duration<double>(built - parsed).count();
        parseSeconds += alone;
        buildSeconds += full;
        state.SetIterationTime(full);

        // Untimed: remove the cards and the queued picture requests, as a clear would.
        UI_HubListings_V2::instance->ClearHubCards();
        world.Step(0.0);
        if (UI_ImageLoader::Instance) world.Destroy(UI_ImageLoader::Instance->Owner());
        world.Step(0.0);
        world.CreateObject("UI_ImageLoader").AddComponent<UI_ImageLoader>();
    }
    state.counters["parse_only_us"] = parseSeconds / state.iterations() * 1e6;
    state.counters["read_and_build_us"] = buildSeconds / state.iterations() * 1e6;
    state.counters["ratio_to_parse"] = parseSeconds > 0.0 ? buildSeconds / parseSeconds : 0.0;
}
BENCHMARK(BM_ReadAnswerAndBuildCards)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
