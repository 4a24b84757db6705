// Reading a 24-listing search answer into records and building its cards into a grid that already
// shows the earlier pages, against parsing the same text alone; and a steady frame over a grid of
// 1,008 cards. Page 1 runs first; later pages report their cost as a ratio to it from this run.

#include "src/hub/HubPrefabs.h"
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
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A search answer like the platform's: 24 listings of the shown types with icons, versions,
// access rights, state rules and packages.
constexpr int PAGE_SIZE = 24;

std::string SearchAnswer(int page) {
    const char* types[] = {"image", "threeDModel", "audio", "video", "app"};
    nlohmann::json listings = nlohmann::json::array();
    for (int index = 0; index < PAGE_SIZE; ++index) {
        std::string number = std::to_string(1001 + (page - 1) * PAGE_SIZE + index);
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

// The hub's browser in a world of its own, with the cards of pages 1 to N.
struct Hub {
    engine::LogCapture quiet;
    engine::ManualClock clock;
    engine::World world{clock};

    Hub() {
        Communications::Connection::env = "";  // the hub's own first search sends nothing
        RegisterHubPrefabs();
        engine::Prefabs::Instantiate(world, "Prefabs/UI_ORVEL_Hub");
    }

    // The app's own handling of a search answer, from its text to the page's cards.
    static void ReadAndBuild(const std::string& text) {
        if (!UI_HubListings_V2::ShowPage(text)) std::abort();
    }

    // Removes the cards and the queued picture requests, as a clear would.
    void Clear() {
        UI_HubListings_V2::instance->ClearHubCards();
        UI_HubListings_V2::listings.clear();
        UI_HubListings_V2::currentListing.reset();
        world.Step(0.0);
        if (UI_ImageLoader::Instance) world.Destroy(UI_ImageLoader::Instance->Owner());
        world.Step(0.0);
        world.CreateObject("UI_ImageLoader").AddComponent<UI_ImageLoader>();
    }
};

double pageOneMicroseconds = 0.0;

void BM_HubPage(benchmark::State& state) {
    const int page = static_cast<int>(state.range(0));
    Hub hub;
    std::vector<std::string> answers;
    for (int number = 1; number <= page; ++number) answers.push_back(SearchAnswer(number));
    const std::string& text = answers.back();
    double parseSeconds = 0.0;
    double buildSeconds = 0.0;

    for (auto _ : state) {
        hub.Clear();
        for (int number = 1; number < page; ++number) Hub::ReadAndBuild(answers[number - 1]);
        hub.world.Step(1.0 / 90.0);  // the earlier pages were shown in frames of their own

        auto start = std::chrono::steady_clock::now();
        nlohmann::json parsedAlone = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(parsedAlone);
        auto parsed = std::chrono::steady_clock::now();
        Hub::ReadAndBuild(text);
        auto built = std::chrono::steady_clock::now();

        double alone = std::chrono::duration<double>(parsed - start).count();
        double full = std::chrono::duration<double>(built - parsed).count();
        parseSeconds += alone;
        buildSeconds += full;
        state.SetIterationTime(full);
    }
    double buildMicroseconds = buildSeconds / state.iterations() * 1e6;
    if (page == 1) pageOneMicroseconds = buildMicroseconds;
    state.counters["parse_only_us"] = parseSeconds / state.iterations() * 1e6;
    state.counters["read_and_build_us"] = buildMicroseconds;
    state.counters["ratio_to_parse"] = parseSeconds > 0.0 ? buildSeconds / parseSeconds : 0.0;
    if (pageOneMicroseconds > 0.0) {
        state.counters["ratio_to_page1"] = buildMicroseconds / pageOneMicroseconds;
    }
}
BENCHMARK(BM_HubPage)
    ->Arg(1)
    ->Arg(10)
    ->Arg(40)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// A frame with 42 pages (1,008 cards) shown and nothing else happening.
void BM_SteadyFrameWithCards(benchmark::State& state) {
    Hub hub;
    for (int number = 1; number <= 42; ++number) Hub::ReadAndBuild(SearchAnswer(number));
    for (int frame = 0; frame < 10; ++frame) hub.world.Step(1.0 / 90.0);
    for (auto _ : state) hub.world.Step(1.0 / 90.0);
    state.counters["cards"] = static_cast<double>(UI_HubListings_V2::instance->Cards().size());
}
BENCHMARK(BM_SteadyFrameWithCards)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
