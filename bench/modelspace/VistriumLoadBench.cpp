// A real 50 MB mesh (a rippled 1 m sheet of about 1.8 million triangles with normals and texture
// coordinates, made here and served by the local platform in place of its padded large model)
// from request to placed, against what it takes at least: a plain libcurl download of the same
// address plus a tinygltf parse of the same bytes, measured in pairs back to back. The fixed
// reveal after placing (0.6 s + 0.3 s) is reported apart, and so is the longest main-thread frame
// while the model loads.

#include "bench/common/Percentiles.h"
#include "bench/common/ThreadTimes.h"
#include "tests/harness/HeadsetHarness.h"
#include "tests/src/hub/HubSignIn.h"
#include "tools/platform-sim/PackGlb.h"

#include "src/app/AppScenes.h"
#include "src/hub/requests/HubRequests.h"
#include "src/modelspace/objects/UI_SceneObject.h"
#include "src/modelspace/objects/UI_SceneOutliner.h"
#include "src/modelspace/objects/VistriumObject.h"
#include "src/modelspace/vistrium/TQXRVistriumManager.h"

#include "engine/core/World.h"
#include "engine/gltf/GltfImporter.h"
#include "engine/gltf/ParsedModel.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpOperation.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/HttpResponse.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/AppFolders.h"
#include "engine/platform/Settings.h"
#include "engine/render/Mesh.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <nlohmann/json.hpp>

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_INCLUDE_STB_IMAGE
#define TINYGLTF_NO_INCLUDE_STB_IMAGE_WRITE
#include <tiny_gltf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// This name is both the id asked of the hub and the stem of the file written under the platform's
// models folder, so the two have to stay the same.
constexpr const char* LARGE_MODEL = "vistrium-large";
// 950 x 950 vertices: 1,801,202 triangles, 50.5 MB of buffer.
constexpr std::uint32_t GRID = 950;

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// Copies the values' raw bytes in the machine's own order. glTF buffers are little-endian, so the
// packed mesh is right on a little-endian host.
void Append(std::string& out, const void* data, std::size_t size) {
    out.append(static_cast<const char*>(data), size);
}

// A 1 m square sheet rippled in y, as one indexed triangle list with positions, normals and
// texture coordinates, packed in one GLB.
std::string RippledSheetGlb(std::uint32_t grid = GRID) {
    const std::uint32_t GRID = grid;
    const std::size_t vertices = std::size_t(GRID) * GRID;
    const std::size_t indices = std::size_t(GRID - 1) * (GRID - 1) * 6;
    std::vector<float> positions, normals, uvs;
    positions.reserve(vertices * 3);
    normals.reserve(vertices * 3);
    uvs.reserve(vertices * 2);
    for (std::uint32_t row = 0; row < GRID; ++row) {
        for (std::uint32_t column = 0; column < GRID; ++column) {
            const float u = float(column) / float(GRID - 1), v = float(row) / float(GRID - 1);
            const float wave = 12.0f * float(M_PI);
            const float y = 0.02f * std::sin(wave * u) * std::cos(wave * v);
            const float dx = 0.02f * wave * std::cos(wave * u) * std::cos(wave * v);
            const float dz = -0.02f * wave * std::sin(wave * u) * std::sin(wave * v);
            const float length = std::sqrt(dx * dx + 1.0f + dz * dz);
            positions.insert(positions.end(), {u - 0.5f, y, v - 0.5f});
            normals.insert(normals.end(), {-dx / length, 1.0f / length, -dz / length});
            uvs.insert(uvs.end(), {u, v});
        }
    }
    std::vector<std::uint32_t> list;
    list.reserve(indices);
    for (std::uint32_t row = 0; row + 1 < GRID; ++row) {
        for (std::uint32_t column = 0; column + 1 < GRID; ++column) {
            const std::uint32_t corner = row * GRID + column;
            list.insert(list.end(), {corner, corner + GRID, corner + 1, corner + 1, corner + GRID,
                                     corner + GRID + 1});
        }
    }
    std::string buffer;
    Append(buffer, positions.data(), positions.size() * sizeof(float));
    Append(buffer, normals.data(), normals.size() * sizeof(float));
    Append(buffer, uvs.data(), uvs.size() * sizeof(float));
    Append(buffer, list.data(), list.size() * sizeof(std::uint32_t));
    const std::size_t vec3Bytes = vertices * 12, vec2Bytes = vertices * 8;
    nlohmann::json document = {
        {"asset", {{"version", "2.0"}, {"generator", "vistrium_load_bench"}}},
        {"scene", 0},
        {"scenes", {{{"name", "Sheet"}, {"nodes", {0}}}}},
        {"nodes", {{{"name", "Sheet"}, {"mesh", 0}}}},
        {"meshes",
         {{{"name", "Sheet"},
           {"primitives",
            {{{"attributes", {{"POSITION", 0}, {"NORMAL", 1}, {"TEXCOORD_0", 2}}},
              {"indices", 3}}}}}}},
        {"accessors",
         {{{"bufferView", 0},
           {"componentType", 5126},
           {"count", vertices},
           {"type", "VEC3"},
           {"min", {-0.5f, -0.02f, -0.5f}},
           {"max", {0.5f, 0.02f, 0.5f}}},
          {{"bufferView", 1}, {"componentType", 5126}, {"count", vertices}, {"type", "VEC3"}},
          {{"bufferView", 2}, {"componentType", 5126}, {"count", vertices}, {"type", "VEC2"}},
          {{"bufferView", 3}, {"componentType", 5125}, {"count", indices}, {"type", "SCALAR"}}}},
        {"bufferViews",
         {{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", vec3Bytes}},
          {{"buffer", 0}, {"byteOffset", vec3Bytes}, {"byteLength", vec3Bytes}},
          {{"buffer", 0}, {"byteOffset", 2 * vec3Bytes}, {"byteLength", vec2Bytes}},
          {{"buffer", 0}, {"byteOffset", 2 * vec3Bytes + vec2Bytes}, {"byteLength", indices * 4}}}},
        {"buffers", {{{"byteLength", buffer.size()}}}},
    };
    return platformsim::PackGlb(document.dump(), buffer);
}

// libcurl calls this for each piece that arrives and takes a return value other than the number of
// bytes offered as a write error that ends the transfer.
std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// A plain libcurl download into memory, trusting the local platform's CA and reaching its
// host on loopback, as the app's client is set up to.
std::optional<std::string> PlainDownload(const std::string& url,
                                         const test_support::PlatformSim& simulator) {
    // Every host of the platform is served on one loopback port.
    const std::string connectTo = "::127.0.0.1:" + std::to_string(simulator.port());
    CURL* curl = curl_easy_init();
    std::string body;
    // The empty host and port at the front of the entry match every address. Only the connection
    // is redirected: the URL keeps its host name, which TLS still checks against the certificate.
    curl_slist* hosts = curl_slist_append(nullptr, connectTo.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECT_TO, hosts);
    curl_easy_setopt(curl, CURLOPT_CAINFO, simulator.caFile().c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode result = curl_easy_perform(curl);
    // Stays 0 when no response came. The status needs its own check because libcurl reports a
    // transfer that ends in an HTTP error page as CURLE_OK.
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    // The handle uses this list without copying it, so it is freed only after the handle is
    // cleaned up.
    curl_slist_free_all(hosts);
    if (result != CURLE_OK || status != 200) {
        std::fprintf(stderr, "plain download: %s, status %ld (%s)\n", curl_easy_strerror(result),
                     status, connectTo.c_str());
        return std::nullopt;
    }
    return body;
}

// Serves `glb` in place of the platform's padded large model, read by it at each download.
bool ServeAsLargeModel(test_support::PlatformSim& simulator, const std::string& glb) {
    std::ofstream file(std::filesystem::path(simulator.stateFolder()) / "models" /
                           (std::string(LARGE_MODEL) + ".glb"),
                       std::ios::binary | std::ios::trunc);
    file.write(glb.data(), static_cast<std::streamsize>(glb.size()));
    return static_cast<bool>(file);
}

// Signs the headset in and opens the shared scene; false when its manager never starts.
bool OpenSharedScene(test_harness::HeadsetHarness& headset, test_support::PlatformSim& simulator) {
    hub_test::SignIn(headset, simulator);
    RegisterAppScenes(headset.World());
    headset.World().LoadScene(SHARED_SCENE);
    return headset.RunUntil(
        [&] { return headset.World().FindFirst<TQXRVistriumManager>() != nullptr; });
}

// The headset's download cache, emptied before each timed load.
std::filesystem::path CacheFolder() {
    return engine::platform::AppFolders::FromSettings(*engine::platform::Settings::Current())
        .CacheFolder();
}

// The scene and the download cache as before any load: each model and its pedestal gone.
void ClearModelsAndCache(test_harness::HeadsetHarness& headset, TQXRVistriumManager& manager,
                         const std::filesystem::path& cache) {
    for (auto& model : manager.GetModels()) {
        if (!model) continue;
        if (model->Pedestal) headset.World().Destroy(*model->Pedestal);
        headset.World().Destroy(model->Owner());
    }
    manager.GetModels().clear();
    headset.World().RunFrame();
    std::filesystem::remove_all(cache);
    std::filesystem::create_directories(cache);
}

// Times of one side of a pair: its wall time and what the process's threads spent meanwhile.
struct Timed {
    double seconds = 0.0;
    bench::common::ThreadTimes threads;
};

void VistriumLargeModelLoad(benchmark::State& state) {
    test_support::PlatformSim& simulator = test_harness::SharedSimulator();
    // Served in place of the platform's padded cube, read by it at each download.
    const std::string sheet = RippledSheetGlb();
    if (!ServeAsLargeModel(simulator, sheet)) {
        state.SkipWithError("could not write the mesh into the platform's models");
        return;
    }
    test_harness::HeadsetHarness headset(simulator);
    if (!OpenSharedScene(headset, simulator)) {
        state.SkipWithError("the shared scene did not start");
        return;
    }
    auto manager = [&] { return headset.World().FindFirst<TQXRVistriumManager>(); };
    const std::filesystem::path cache = CacheFolder();

    // One pair a benchmark iteration: the least it takes and the whole load, back to back, the
    // one that goes first taking turns, so that a load that drifts during the run weighs on both
    // sides alike. Each pair's ratio is its own; the run reports their median and spread.
    std::vector<double> downloads, referenceParses, ownDownloads, ownParses, placings, reveals,
        ratios, baseCpu, baseWait, loadCpu, loadWait;
    double longestFrame = 0.0;
    std::size_t triangles = 0;
    std::string failure;
    std::optional<std::string> bytes;

    // (a) The least it takes: a plain download of the same address and a tinygltf parse.
    auto baseline = [&](const std::string& url) -> std::optional<Timed> {
        const bench::common::ThreadTimes before = bench::common::ProcessThreadTimes();
        auto started = Clock::now();
        bytes = PlainDownload(url, simulator);
        downloads.push_back(Seconds(Clock::now() - started));
        if (!bytes || *bytes != sheet) {
            std::fprintf(stderr, "downloaded %zu bytes of %zu\n", bytes ? bytes->size() : 0,
                         sheet.size());
            failure = "the plain download failed or differs from the mesh";
            return std::nullopt;
        }
        started = Clock::now();
        tinygltf::TinyGLTF loader;
        tinygltf::Model reference;
        std::string error, warning;
        const bool read = loader.LoadBinaryFromMemory(
            &reference, &error, &warning, reinterpret_cast<const unsigned char*>(bytes->data()),
            static_cast<unsigned int>(bytes->size()));
        referenceParses.push_back(Seconds(Clock::now() - started));
        Timed timed{downloads.back() + referenceParses.back(),
                    bench::common::ProcessThreadTimes() - before};
        if (!read) {
            failure = "tinygltf did not read the mesh: " + error;
            return std::nullopt;
        }
        return timed;
    };

    // (b) The whole load, from the request to placed, with an empty cache; then on to the end
    // of the reveal, outside the timing.
    auto load = [&](int pair) -> std::optional<Timed> {
        ClearModelsAndCache(headset, *manager(), cache);
        const std::string name = "Large " + std::to_string(pair);
        const bench::common::ThreadTimes before = bench::common::ProcessThreadTimes();
        const auto started = Clock::now();
        manager()->LoadInVistriumAsync(LARGE_MODEL, name, "");
        std::optional<Timed> placed;
        const auto deadline = started + std::chrono::seconds(120);
        while (Clock::now() < deadline) {
            const auto frameStart = Clock::now();
            headset.World().RunFrame();
            longestFrame = std::max(longestFrame, Seconds(Clock::now() - frameStart));
            VistriumObject* model = manager()->GetVistriumObject(name);
            if (model && !placed && model->ObjectName == name) {
                placed = Timed{Seconds(Clock::now() - started),
                               bench::common::ProcessThreadTimes() - before};
            }
            if (placed && model && model->Owner().ActiveSelf() &&
                model->Owner().transform.localScale == model->ObjectScale) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!placed) {
            failure = "the model did not load";
            return std::nullopt;
        }
        placings.push_back(placed->seconds);
        reveals.push_back(Seconds(Clock::now() - started) - placed->seconds);
        return placed;
    };

    int pair = 0;
    for (auto _ : state) {
        ++pair;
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
        const bool baselineFirst = pair % 2 == 1;
        std::optional<Timed> least, whole;
        if (baselineFirst) {
            least = baseline(*url);
            if (least) whole = load(pair);
        } else {
            whole = load(pair);
            if (whole) least = baseline(*url);
        }
        if (!least || !whole) {
            state.SkipWithError(failure.c_str());
            return;
        }
        ratios.push_back(whole->seconds / least->seconds);
        baseCpu.push_back(least->threads.cpuSeconds);
        baseWait.push_back(least->threads.waitSeconds);
        loadCpu.push_back(whole->threads.cpuSeconds);
        loadWait.push_back(whole->threads.waitSeconds);
        std::fprintf(stderr,
                     "pair %d (%s first): download %.3f s + tinygltf %.3f s (the process %.3f s "
                     "on a core, %.0f ms waiting for one), request to placed %.3f s (%.3f s on a "
                     "core, %.0f ms waiting): %.3f\n",
                     pair, baselineFirst ? "the plain load" : "the whole load", downloads.back(),
                     referenceParses.back(), least->threads.cpuSeconds,
                     least->threads.waitSeconds * 1e3, whole->seconds, whole->threads.cpuSeconds,
                     whole->threads.waitSeconds * 1e3, ratios.back());

        // Where the time goes, outside the pair: the engine's own download of the same address
        // into a file, and its parse and conversion of the same bytes.
        std::filesystem::path plainFile =
            std::filesystem::temp_directory_path() / "vistrium-bench-plain.glb";
        std::filesystem::remove(plainFile);
        auto started = Clock::now();
        engine::net::HttpOperation operation = engine::net::HttpClient::Shared().Send(
            engine::net::HttpRequest::Download(*url, plainFile));
        operation.Wait(std::chrono::seconds(120));
        ownDownloads.push_back(Seconds(Clock::now() - started));
        std::filesystem::remove(plainFile);
        if (!operation.IsDone() || !operation.Response().Succeeded()) {
            state.SkipWithError("the engine's download failed");
            return;
        }
        const std::vector<std::uint8_t> data(bytes->begin(), bytes->end());
        started = Clock::now();
        engine::Result<engine::gltf::ParsedModel> parsed =
            engine::gltf::GltfImporter::ParseGlb(data);
        ownParses.push_back(Seconds(Clock::now() - started));
        if (!parsed) {
            state.SkipWithError(
                ("the engine did not read the mesh: " + parsed.ErrorText()).c_str());
            return;
        }
        triangles = parsed->meshes.at(0).mesh->TriangleCount();
    }
    using bench::common::Percentile;
    state.counters["file_mb"] = static_cast<double>(sheet.size()) / 1e6;
    state.counters["triangles"] = static_cast<double>(triangles);
    // Medians of the pairs.
    state.counters["download_s"] = Percentile(downloads, 0.5);
    state.counters["tinygltf_parse_s"] = Percentile(referenceParses, 0.5);
    state.counters["engine_download_s"] = Percentile(ownDownloads, 0.5);
    state.counters["engine_parse_s"] = Percentile(ownParses, 0.5);
    state.counters["request_to_placed_s"] = Percentile(placings, 0.5);
    state.counters["reveal_after_placed_s"] = Percentile(reveals, 0.5);
    // The goal's figure: the median of the pairs' ratios, their spread beside it.
    bench::common::CountMedianAndSpread(state, "placed_to_download_and_parse", ratios);
    // What the process's threads spent on each side: on a core, and ready but waiting for one.
    state.counters["download_and_parse_cpu_s"] = Percentile(baseCpu, 0.5);
    state.counters["download_and_parse_core_wait_ms"] = Percentile(baseWait, 0.5) * 1e3;
    state.counters["request_to_placed_cpu_s"] = Percentile(loadCpu, 0.5);
    state.counters["request_to_placed_core_wait_ms"] = Percentile(loadWait, 0.5) * 1e3;
    state.counters["longest_frame_ms"] = longestFrame * 1000.0;
}

// An odd number of pairs, for a median that is one of them.
BENCHMARK(VistriumLargeModelLoad)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();

// A line of the headset's /proc/self/status in MB ("VmRSS:", resident now; "VmHWM:", its peak).
double StatusMegabytes(const char* field) {
    std::ifstream status("/proc/self/status");
    const std::size_t length = std::strlen(field);
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + length) / 1024.0;
    }
    return 0.0;
}

double ResidentMegabytes() {
    return StatusMegabytes("VmRSS:");
}

// Starts the peak resident memory over from what is resident now.
void ResetResidentPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Ten open-delete cycles of the same 50 MB mesh, as a user opens a model and deletes it through
// its outliner row: what stays resident after each delete. The first cycle downloads, the others
// read the cache; each should leave about what the first left. Beside it, how much the resident
// memory grows while a model opens, per byte of its file: from just before the request to the
// peak until it is shown (the downloaded or read bytes and the parsed mesh), for the
// first cycle's download and the largest of all.
void VistriumOpenDeleteCycles(benchmark::State& state) {
    test_support::PlatformSim& simulator = test_harness::SharedSimulator();
    const std::string sheet = RippledSheetGlb();
    if (!ServeAsLargeModel(simulator, sheet)) {
        state.SkipWithError("could not write the mesh into the platform's models");
        return;
    }
    test_harness::HeadsetHarness headset(simulator);
    if (!OpenSharedScene(headset, simulator)) {
        state.SkipWithError("the shared scene did not start");
        return;
    }
    auto manager = [&] { return headset.World().FindFirst<TQXRVistriumManager>(); };
    const std::filesystem::path cache = CacheFolder();
    constexpr int CYCLES = 10;
    std::vector<double> resident, growth;
    double opened = 0.0;
    for (auto _ : state) {
        std::filesystem::remove_all(cache);
        std::filesystem::create_directories(cache);
        resident.clear();
        growth.clear();
        for (int cycle = 1; cycle <= CYCLES; ++cycle) {
            std::string name = "Cycle " + std::to_string(cycle);
            const double before = ResidentMegabytes();
            ResetResidentPeak();
            manager()->LoadInVistriumAsync(LARGE_MODEL, name, "");
            VistriumObject* model = nullptr;
            bool shown = headset.RunUntil(
                [&] {
                    model = manager()->GetVistriumObject(name);
                    return model && model->Owner().ActiveSelf() &&
                           model->Owner().transform.localScale == model->ObjectScale;
                },
                std::chrono::seconds(120));
            if (!shown) {
                state.SkipWithError("the model did not load");
                return;
            }
            opened = std::max(opened, ResidentMegabytes());
            growth.push_back(StatusMegabytes("VmHWM:") - before);
            UI_SceneObject* row =
                UI_SceneOutliner::instance ? UI_SceneOutliner::instance->RowOf(*model) : nullptr;
            if (!row) {
                state.SkipWithError("the model has no outliner row");
                return;
            }
            // Pressed in a frame, as a user's press is: destruction is deferred to its end.
            headset.Run([](engine::Handle<UI_SceneObject> pressed) -> engine::Routine<> {
                co_await engine::NextFrame{};
                if (pressed) pressed->DeleteObject();
            }(row));
            headset.RunUntil([&] { return manager()->GetVistriumObject(name) == nullptr; });
            headset.World().RunFrame();
            resident.push_back(ResidentMegabytes());
        }
    }
    state.counters["file_mb"] = static_cast<double>(sheet.size()) / 1e6;
    state.counters["open_peak_mb"] = opened;
    state.counters["after_first_delete_mb"] = resident.front();
    state.counters["after_last_delete_mb"] = resident.back();
    // The goal: within 10 % of the first cycle's.
    state.counters["last_to_first"] = resident.back() / std::max(resident.front(), 1.0);
    // The goal: at most 2.5 times the file's size.
    const double fileMegabytes = static_cast<double>(sheet.size()) / (1024.0 * 1024.0);
    state.counters["open_growth_mb"] = growth.front();
    state.counters["open_growth_to_file"] = growth.front() / fileMegabytes;
    state.counters["largest_open_growth_to_file"] =
        *std::max_element(growth.begin(), growth.end()) / fileMegabytes;
    for (std::size_t cycle = 0; cycle < resident.size(); ++cycle)
        std::fprintf(stderr,
                     "cycle %zu: %.0f MB resident after the delete, %.0f MB more at the open's "
                     "peak\n",
                     cycle + 1, resident[cycle], growth[cycle]);
}

BENCHMARK(VistriumOpenDeleteCycles)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The sheet's grid for a file of about `megabytes` (56 bytes a vertex of positions, normals,
// texture coordinates and six indices).
std::uint32_t GridFor(double megabytes) {
    return static_cast<std::uint32_t>(std::sqrt(megabytes * 1e6 / 56.0));
}

// Frames of the shared scene with physics (the rig's casts and its capsule's moves read every
// collider each frame) while a model of `range(0)` MB loads through the scene: paced at 90 Hz,
// from the request to 2 s after the reveal, against the same scene's frames in the 2 s before the
// request. A collider rebuilt on the main thread, or any other work that grows with the mesh
// there, shows as a long frame.
void VistriumModelFramesWithPhysics(benchmark::State& state) {
    const double megabytes = static_cast<double>(state.range(0));
    test_support::PlatformSim& simulator = test_harness::SharedSimulator();
    const std::string sheet = RippledSheetGlb(GridFor(megabytes));
    if (!ServeAsLargeModel(simulator, sheet)) {
        state.SkipWithError("could not write the mesh into the platform's models");
        return;
    }
    test_harness::HeadsetHarness headset(simulator);
    engine::physics::PhysicsWorld physics(headset.World());
    if (!OpenSharedScene(headset, simulator)) {
        state.SkipWithError("the shared scene did not start");
        return;
    }
    auto manager = [&] { return headset.World().FindFirst<TQXRVistriumManager>(); };
    const std::filesystem::path cache = CacheFolder();
    const auto slot = std::chrono::microseconds(11111);
    // One paced frame; its length.
    auto frame = [&, next = Clock::now()]() mutable {
        std::this_thread::sleep_until(next);
        next = std::max(next + slot, Clock::now());
        const auto start = Clock::now();
        headset.World().RunFrame();
        return Seconds(Clock::now() - start);
    };
    double longestSteady = 0.0, longestLoad = 0.0, revealedAfter = 0.0;
    std::size_t colliderBuilds = 0;
    int iteration = 0;
    for (auto _ : state) {
        ++iteration;
        ClearModelsAndCache(headset, *manager(), cache);
        for (auto until = Clock::now() + std::chrono::seconds(2); Clock::now() < until;)
            longestSteady = std::max(longestSteady, frame());
        const std::size_t buildsBefore = physics.MeshShapesBuilt();
        const std::string name = "Sheet " + std::to_string(iteration);
        const auto started = Clock::now();
        manager()->LoadInVistriumAsync(LARGE_MODEL, name, "");
        std::optional<Clock::time_point> revealed;
        const auto deadline = started + std::chrono::seconds(300);
        while (Clock::now() < deadline && (!revealed || Clock::now() < *revealed + 2s)) {
            longestLoad = std::max(longestLoad, frame());
            VistriumObject* model = manager()->GetVistriumObject(name);
            if (!revealed && model && model->Owner().ActiveSelf() &&
                model->Owner().transform.localScale == model->ObjectScale) {
                revealed = Clock::now();
            }
        }
        if (!revealed) {
            state.SkipWithError("the model was not revealed");
            return;
        }
        revealedAfter += Seconds(*revealed - started);
        colliderBuilds += physics.MeshShapesBuilt() - buildsBefore;
    }
    const double count = static_cast<double>(iteration);
    state.counters["file_mb"] = static_cast<double>(sheet.size()) / 1e6;
    state.counters["longest_frame_ms"] = longestLoad * 1000.0;
    state.counters["steady_longest_frame_ms"] = longestSteady * 1000.0;
    state.counters["ratio_to_steady"] = longestLoad / longestSteady;
    state.counters["request_to_revealed_s"] = revealedAfter / count;
    state.counters["mesh_shapes_built"] = static_cast<double>(colliderBuilds) / count;
}

BENCHMARK(VistriumModelFramesWithPhysics)
    ->Arg(5)
    ->Arg(50)
    ->Arg(200)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
