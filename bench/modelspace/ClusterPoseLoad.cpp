// The room under a pose load on a cluster: 32 headsets in four rooms (four environments) of a
// three-node cluster of real nats-servers on loopback, each publishing a model's pose at 40 Hz
// for a minute and applying its room's others'; half-way one node is killed. Prints, for each
// node, the messages it carried per second and its CPU, the longest time a headset heard no pose
// from a peer (while one of them moved nodes) and how many headsets are in their room at the end;
// exits 1 when one is not. Not part of the test run: scripts/load-poses --cluster.

#include "bench/modelspace/PoseClientBase.h"
#include "bench/modelspace/PoseLoadSteps.h"
#include "tests/engine/realtime/Headset.h"
#include "tests/engine/realtime/NatsClusterProcess.h"

#include "src/modelspace/realtime/TQXRVistriumObjectTrackerModel.h"

#include "engine/realtime/NatsRoomConnection.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using bench::modelspace::Clock;
using bench::modelspace::PublishAtFortyHertz;
using bench::modelspace::SetEnginePose;
using bench::modelspace::StepUntil;
using engine::realtime::RoomSettings;
using engine::realtime::testing::Headset;
using engine::realtime::testing::NatsClusterProcess;

constexpr int ROOMS = 4;
constexpr int HEADSETS_PER_ROOM = 8;

// Publishes its pose as the tracker does (time stamp last) and notes when it last heard each
// peer's, and the longest silence of any peer.
class PoseClient : public bench::modelspace::PoseClientBase {
public:
    std::map<int, Clock::time_point> lastHeard;
    double longestSilence = 0.0;
    long heard = 0;

    void Publish(const glm::vec3& position, std::int64_t stamp) {
        TQXRVistriumObjectTrackerModel* model = Model();
        if (!model) return;
        SetEnginePose(*model, ownClient, position);
        model->timestamp.Set(stamp);
    }

protected:
    void Heard(TQXRVistriumObjectTrackerModel& model) override {
        const int sender = model.actingClient.Get();
        const auto now = Clock::now();
        if (auto last = lastHeard.find(sender); last != lastHeard.end()) {
            longestSilence =
                std::max(longestSilence, std::chrono::duration<double>(now - last->second).count());
        }
        lastHeard[sender] = now;
        ++heard;
    }
};

// CPU seconds of a process so far, from /proc.
double CpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t end = text.rfind(')');
    if (end == std::string::npos) return 0.0;
    std::vector<std::string> fields;
    std::size_t at = end + 2;
    while (at < text.size()) {
        std::size_t next = text.find(' ', at);
        if (next == std::string::npos) next = text.size();
        fields.push_back(text.substr(at, next - at));
        at = next + 1;
    }
    // utime and stime: fields 14 and 15 of the line, 12 and 13 after the name.
    if (fields.size() < 13) return 0.0;
    return (std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) /
           double(sysconf(_SC_CLK_TCK));
}

double LoadAverage() {
    std::ifstream file("/proc/loadavg");
    double load = 0.0;
    file >> load;
    return load;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    std::vector<std::string> rooms;
    for (int room = 0; room < ROOMS; ++room)
        rooms.push_back("room" + std::to_string(room) + ".test");
    NatsClusterProcess cluster(rooms);
    if (!cluster.Start()) {
        std::fprintf(stderr, "the cluster did not start\n");
        return 1;
    }
    std::vector<std::unique_ptr<Headset>> headsets;
    std::vector<PoseClient*> clients;
    std::vector<std::string> roomOf;
    for (const std::string& room : rooms) {
        for (int index = 0; index < HEADSETS_PER_ROOM; ++index) {
            RoomSettings settings = cluster.SettingsFor(room);
            settings.heartbeatSeconds = 0.5;
            auto headset = std::make_unique<Headset>(settings, [](const RoomSettings& each) {
                return engine::realtime::MakeNatsRoomConnection(each);
            });
            engine::SceneObject& poses = headset->world.CreateObject("TQXRVistriumObjectTracker");
            poses.AddComponent<engine::realtime::RealtimeView>().viewID =
                "TQXRVistriumObjectTracker";
            clients.push_back(&poses.AddComponent<PoseClient>());
            headset->client->Connect(room);
            headsets.push_back(std::move(headset));
            roomOf.push_back(room);
        }
    }
    auto stepAll = [&] {
        for (auto& headset : headsets) headset->Step();
    };
    auto inRoom = [&](std::size_t index) {
        return headsets[index]->client->Connected() &&
               headsets[index]->client->Clients().size() == HEADSETS_PER_ROOM &&
               clients[index]->Model();
    };
    auto allIn = [&] {
        for (std::size_t index = 0; index < headsets.size(); ++index) {
            if (!inRoom(index)) return false;
        }
        return true;
    };
    if (!StepUntil(Clock::now() + std::chrono::seconds(120), stepAll, allIn)) {
        std::fprintf(stderr, "not every headset joined its room\n");
        return 1;
    }
    for (std::size_t index = 0; index < headsets.size(); ++index) {
        clients[index]->ownClient = headsets[index]->client->ClientID();
    }

    const int victim = 1;
    std::vector<double> cpuBefore(std::size_t(cluster.Nodes()));
    std::vector<std::pair<long, long>> messagesBefore(std::size_t(cluster.Nodes()));
    std::vector<double> cpuAtEnd(std::size_t(cluster.Nodes()));
    std::vector<std::pair<long, long>> messagesAtEnd(std::size_t(cluster.Nodes()));
    std::vector<double> runFor(std::size_t(cluster.Nodes()));
    for (int node = 0; node < cluster.Nodes(); ++node) {
        cpuBefore[std::size_t(node)] = CpuSeconds(cluster.Pid(node));
        messagesBefore[std::size_t(node)] = cluster.Messages(node).value_or(std::pair{0L, 0L});
    }
    const double loadBefore = LoadAverage();
    const auto start = Clock::now();
    bool killed = false;
    std::int64_t stamp = 1;
    const long published = PublishAtFortyHertz(
        start, seconds, headsets.size(),
        [&](Clock::time_point now) {
            if (killed || now - start < std::chrono::duration<double>(seconds / 2)) return;
            // The killed node's figures are its last before the kill.
            cpuAtEnd[victim] = CpuSeconds(cluster.Pid(victim));
            messagesAtEnd[victim] = cluster.Messages(victim).value_or(messagesBefore[victim]);
            runFor[victim] = std::chrono::duration<double>(now - start).count();
            cluster.KillNode(victim);
            killed = true;
        },
        [&](std::size_t index, float phase) {
            clients[index]->Publish({static_cast<float>(index), phase, 0.0f}, ++stamp);
        },
        stepAll);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    for (int node = 0; node < cluster.Nodes(); ++node) {
        if (node == victim) continue;
        cpuAtEnd[std::size_t(node)] = CpuSeconds(cluster.Pid(node));
        messagesAtEnd[std::size_t(node)] =
            cluster.Messages(node).value_or(messagesBefore[std::size_t(node)]);
        runFor[std::size_t(node)] = elapsed;
    }
    // Every headset back in its room (those that moved rejoin within seconds).
    StepUntil(Clock::now() + std::chrono::seconds(30), stepAll, allIn);
    int outside = 0, moved = 0;
    double longestSilence = 0.0;
    long heard = 0;
    for (std::size_t index = 0; index < headsets.size(); ++index) {
        outside += !inRoom(index);
        moved += headsets[index]->leftCount > 0;
        longestSilence = std::max(longestSilence, clients[index]->longestSilence);
        heard += clients[index]->heard;
    }
    std::printf("headsets: %zu in %d rooms on %d nodes, %.1f s, node %d killed at %.1f s\n",
                headsets.size(), ROOMS, cluster.Nodes(), elapsed, victim, seconds / 2);
    std::printf("poses published: %ld (%.1f per headset per s), heard: %ld\n", published,
                published / elapsed / double(headsets.size()), heard);
    for (int node = 0; node < cluster.Nodes(); ++node) {
        const std::size_t at = std::size_t(node);
        const double span = runFor[at] > 0 ? runFor[at] : elapsed;
        std::printf("node %d%s: %.0f messages/s in, %.0f out; CPU %.1f %% of one core\n", node,
                    node == victim ? " (until its kill)" : "",
                    double(messagesAtEnd[at].first - messagesBefore[at].first) / span,
                    double(messagesAtEnd[at].second - messagesBefore[at].second) / span,
                    100.0 * (cpuAtEnd[at] - cpuBefore[at]) / span);
    }
    std::printf(
        "headsets that moved nodes: %d; longest time a headset heard no pose from a "
        "peer: %.2f s\n",
        moved, longestSilence);
    std::printf(
        "headsets out of their room at the end: %d; load average %.1f at the start, "
        "%.1f at the end\n",
        outside, loadBefore, LoadAverage());
    return outside == 0 ? 0 : 1;
}
