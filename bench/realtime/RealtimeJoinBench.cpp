// Headsets joining a fresh room server at once: each iteration starts a new nats-server, has the
// platform issue every headset its credential (the first issue makes the room's bucket), joins
// them and steps their frame loops until every headset sees every other one in the room. With
// `issued_at_once` 0 every credential is issued first and all join in the same frame; with 1
// every headset asks for its credential at the same moment and joins as soon as it has it (the
// issues' time then counts). With `on_cluster` 1 the server is a fresh three-node cluster, the
// platform's room service (one kept for the run, as the platform keeps it) connects to its first
// node and each headset to the node its credential's list gives it. Reports the time of each run
// to that moment, its median and worst, and how many runs ended within a second. Printed per run
// too.
#include "tests/engine/realtime/Headset.h"
#include "tests/engine/realtime/NatsClusterProcess.h"
#include "tests/engine/realtime/NatsServerProcess.h"

#include "engine/realtime/NatsRoomConnection.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using engine::realtime::MakeNatsRoomConnection;
using engine::realtime::RoomSettings;
using engine::realtime::testing::Headset;
using engine::realtime::testing::IssueMember;
using engine::realtime::testing::LoadRoomService;
using engine::realtime::testing::NatsClusterProcess;
using engine::realtime::testing::NatsServerProcess;
using Clock = std::chrono::steady_clock;

// Past this a run counts as failed; a join's own deadline is 20 s.
constexpr auto GIVE_UP = std::chrono::seconds(30);

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// How the headsets get their credentials: all before the first join, which all headsets then
// make in the same frame; or all asked of the platform at the same moment (one thread each, as
// headsets signing in at once do), each headset joining in the frame its own arrives, while
// other issues still make or bind the room's bucket.
enum class Issue { First, AtOnce };

// A fresh room server, single or a cluster, and what the platform issues a headset for it.
using SettingsFor = std::function<RoomSettings()>;

// Seconds from the first join (with `Issue::AtOnce`, from the moment the credentials were asked
// for) until every headset sees all of them, negative when they never did.
double JoinAtOnce(int headsetCount, Issue issue, const SettingsFor& settingsFor,
                  double& issueSeconds) {
    auto factory = [](const RoomSettings& settings) { return MakeNatsRoomConnection(settings); };
    std::vector<std::unique_ptr<Headset>> headsets;
    auto stepAll = [&] {
        for (auto& headset : headsets) headset->Step();
    };
    const auto issueStart = Clock::now();
    Clock::time_point start;
    if (issue == Issue::First) {
        std::vector<RoomSettings> settings;
        for (int index = 0; index < headsetCount; ++index) {
            settings.push_back(settingsFor());
        }
        issueSeconds = Seconds(Clock::now() - issueStart);
        for (RoomSettings& each : settings) {
            headsets.push_back(std::make_unique<Headset>(std::move(each), factory));
        }
        start = Clock::now();
        for (auto& headset : headsets) headset->client->Connect("acme.test");
    } else {
        start = issueStart;
        std::mutex mutex;
        std::vector<RoomSettings> arrived;
        std::vector<std::thread> signIns;
        for (int index = 0; index < headsetCount; ++index) {
            signIns.emplace_back([&] {
                RoomSettings settings = settingsFor();
                std::lock_guard lock(mutex);
                arrived.push_back(std::move(settings));
            });
        }
        while (static_cast<int>(headsets.size()) < headsetCount && Clock::now() - start < GIVE_UP) {
            std::vector<RoomSettings> taken;
            {
                std::lock_guard lock(mutex);
                taken.swap(arrived);
            }
            for (RoomSettings& settings : taken) {
                headsets.push_back(std::make_unique<Headset>(std::move(settings), factory));
                headsets.back()->client->Connect("acme.test");
            }
            stepAll();
        }
        issueSeconds = Seconds(Clock::now() - issueStart);
        for (std::thread& signIn : signIns) signIn.join();
    }
    auto everyoneSeesEveryone = [&] {
        return std::all_of(headsets.begin(), headsets.end(), [&](const auto& headset) {
            return headset->client->Clients().size() == headsets.size();
        });
    };
    while (!everyoneSeesEveryone()) {
        if (Clock::now() - start > GIVE_UP) {
            for (const auto& headset : headsets) {
                if (headset->client->Clients().size() == headsets.size()) continue;
                std::printf("  client %d (%s) sees %zu of %zu\n", headset->client->ClientID(),
                            headset->client->Connected() ? "in the room" : "not in the room",
                            headset->client->Clients().size(), headsets.size());
            }
            return -1.0;
        }
        stepAll();
    }
    return Seconds(Clock::now() - start);
}

double JoinASingleServer(int headsetCount, Issue issue, double& issueSeconds) {
    NatsServerProcess server;
    if (!server.Start()) return -1.0;
    return JoinAtOnce(
        headsetCount, issue, [&] { return server.SettingsFor(); }, issueSeconds);
}

double JoinACluster(int headsetCount, Issue issue, double& issueSeconds) {
    NatsClusterProcess cluster;
    if (!cluster.Start()) return -1.0;
    const std::optional<roomservice::RoomService> service =
        LoadRoomService(cluster.CredentialsFile());
    return JoinAtOnce(
        headsetCount, issue,
        [&] {
            RoomSettings settings;
            settings.url = cluster.Url(0);
            settings.replicas = cluster.Nodes();
            if (auto issued = IssueMember(service, "acme.test", "no room service")) {
                settings.credential = {issued->token, issued->seed, issued->clientID, issued->urls};
            }
            return settings;
        },
        issueSeconds);
}

void BM_HeadsetsJoinAFreshServerAtOnce(benchmark::State& state) {
    const int headsetCount = static_cast<int>(state.range(0));
    const Issue issue = state.range(1) == 0 ? Issue::First : Issue::AtOnce;
    std::vector<double> runs;
    for (auto _ : state) {
        double issueSeconds = 0.0;
        const double seconds = state.range(2) == 0
                                   ? JoinASingleServer(headsetCount, issue, issueSeconds)
                                   : JoinACluster(headsetCount, issue, issueSeconds);
        std::printf("%d headsets, run %zu: %s%.3f s to see everyone (issuing took %.3f s)\n",
                    headsetCount, runs.size() + 1, seconds < 0.0 ? "never, gave up after " : "",
                    seconds < 0.0 ? Seconds(GIVE_UP) : seconds, issueSeconds);
        std::fflush(stdout);
        if (seconds < 0.0) {
            state.SkipWithError("not every headset saw every other one");
            return;
        }
        runs.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    std::sort(runs.begin(), runs.end());
    state.counters["runs"] = static_cast<double>(runs.size());
    state.counters["median_s"] = runs[runs.size() / 2];
    state.counters["worst_s"] = runs.back();
    state.counters["within_1s"] = static_cast<double>(
        std::count_if(runs.begin(), runs.end(), [](double seconds) { return seconds <= 1.0; }));
}

BENCHMARK(BM_HeadsetsJoinAFreshServerAtOnce)
    ->ArgNames({"headsets", "issued_at_once", "on_cluster"})
    ->ArgsProduct({{8, 32, 64}, {0, 1}, {0, 1}})
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
