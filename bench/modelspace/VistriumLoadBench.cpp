// The 50 MB GLB of the local platform from request to reveal, against a plain download of the same
// file from the same server and against parsing the same bytes alone, in one run; and the longest
// main-thread frame while the model loads. One benchmark times all three per iteration and reports
// their ratios as counters.

#include "tests/harness/HeadsetHarness.h"
#include "tests/src/hub/HubSignIn.h"

#include "src/app/AppScenes.h"
#include "src/hub/requests/HubRequests.h"
#include "src/modelspace/objects/VistriumObject.h"
#include "src/modelspace/vistrium/TQXRVistriumManager.h"

#include "engine/core/World.h"
#include "engine/gltf/GltfImporter.h"
#include "engine/gltf/ParsedModel.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpOperation.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/HttpResponse.h"
#include "engine/platform/AppFolders.h"
#include "engine/platform/Settings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* LARGE_MODEL = "vistrium-large";

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

void VistriumLargeModelLoad(benchmark::State& state) {
    test_support::PlatformSim& simulator = test_harness::SharedSimulator();
    test_harness::HeadsetHarness headset(simulator);
    hub_test::SignIn(headset, simulator);
    RegisterAppScenes(headset.World());
    headset.World().LoadScene(SHARED_SCENE);
    auto manager = [&] { return headset.World().FindFirst<TQXRVistriumManager>(); };
    if (!headset.RunUntil([&] { return manager() != nullptr; })) {
        state.SkipWithError("the shared scene did not start");
        return;
    }
    std::filesystem::path cache =
        engine::platform::AppFolders::FromSettings(*engine::platform::Settings::Current())
            .CacheFolder();
    std::filesystem::path plainFile =
        std::filesystem::temp_directory_path() / "vistrium-bench-plain.glb";

    double download = 0.0, parse = 0.0, placed = 0.0, revealed = 0.0, longestFrame = 0.0;
    int iteration = 0;
    for (auto _ : state) {
        ++iteration;
        // (a) A plain download of the same file from the same server.
        std::optional<std::string> url =
            headset
                .Value(HubRequests::DownloadUrl(
                    std::string("https://hub.acme.test/orvel2-api/media/file/downloadUrl/") +
                    LARGE_MODEL))
                .value_or(std::nullopt);
        if (!url) {
            state.SkipWithError("no download address");
            return;
        }
        std::filesystem::remove(plainFile);
        auto started = Clock::now();
        engine::net::HttpOperation operation = engine::net::HttpClient::Shared().Send(
            engine::net::HttpRequest::Download(*url, plainFile));
        operation.Wait(std::chrono::seconds(120));
        download += Seconds(Clock::now() - started);
        if (!operation.IsDone() || !operation.Response().Succeeded()) {
            state.SkipWithError("the plain download failed");
            return;
        }

        // (b) Parsing the same bytes alone.
        std::ifstream stream(plainFile, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(stream)),
                                        std::istreambuf_iterator<char>());
        started = Clock::now();
        engine::Result<engine::gltf::ParsedModel> parsed =
            engine::gltf::GltfImporter::ParseGlb(bytes);
        parse += Seconds(Clock::now() - started);
        benchmark::DoNotOptimize(parsed);

        // (c) The whole load, from the request to the end of the reveal, with an empty cache.
        for (auto& model : manager()->GetModels()) {
            if (!model) continue;
            if (model->Pedestal) headset.World().Destroy(*model->Pedestal);
            headset.World().Destroy(model->Owner());
        }
        manager()->GetModels().clear();
        headset.World().RunFrame();
        std::filesystem::remove_all(cache);
        std::filesystem::create_directories(cache);
        std::string name = "Large " + std::to_string(iteration);
        started = Clock::now();
        manager()->LoadInVistriumAsync(LARGE_MODEL, name, "");
        bool wasPlaced = false;
        auto deadline = started + std::chrono::seconds(120);
        while (Clock::now() < deadline) {
            auto frameStart = Clock::now();
            headset.World().RunFrame();
            longestFrame = std::max(longestFrame, Seconds(Clock::now() - frameStart));
            VistriumObject* model = manager()->GetVistriumObject(name);
            if (model && !wasPlaced && model->ObjectName == name) {
                wasPlaced = true;
                placed += Seconds(Clock::now() - started);
            }
            if (model && model->Owner().ActiveSelf() &&
                model->Owner().transform.localScale == model->ObjectScale && wasPlaced) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        revealed += Seconds(Clock::now() - started);
        if (!wasPlaced) {
            state.SkipWithError("the model did not load");
            return;
        }
    }
    double count = static_cast<double>(iteration);
    state.counters["download_s"] = download / count;
    state.counters["parse_s"] = parse / count;
    state.counters["request_to_placed_s"] = placed / count;
    state.counters["request_to_reveal_s"] = revealed / count;
    state.counters["placed_to_download"] = placed / download;
    state.counters["placed_to_parse"] = placed / parse;
    state.counters["reveal_to_download"] = revealed / download;
    state.counters["longest_frame_ms"] = longestFrame * 1000.0;
    std::filesystem::remove(plainFile);
}

BENCHMARK(VistriumLargeModelLoad)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
