// The room under a pose load: eight headsets in one room of a real nats-server on loopback, each
// publishing the pose of a model at 40 Hz for a minute and applying everyone else's. At the end
// one headset publishes a last pose, which every other headset must show. Prints the CPU and
// memory per headset and the rate of messages the server carried for the room; exits 1 when a
// headset lost the room or a pose did not arrive. Not part of the test run: scripts/load-poses.

#include "bench/modelspace/PoseClientBase.h"
#include "bench/modelspace/PoseLoadSteps.h"
#include "tests/engine/realtime/Headset.h"
#include "tests/engine/realtime/NatsServerProcess.h"

#include "src/modelspace/objects/VistriumObject.h"
#include "src/modelspace/realtime/TQXRVistriumObjectTrackerModel.h"
#include "src/modelspace/vistrium/TQXRVistriumObjectTracker.h"

#include "engine/realtime/NatsRoomConnection.h"

#include <nats/nats.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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

// One headset's pose client: publishes as the tracker does (time stamp last) and applies other
// headsets' poses through the tracker's own checks, to the model of its world.
class PoseClient : public bench::modelspace::PoseClientBase {
public:
    // Not owned: it points to the model in the same headset's world and is valid as long as that
    // headset lives.
    VistriumObject* target = nullptr;
    int applied = 0;

    void Publish(const glm::vec3& position, float knob, std::int64_t stamp) {
        TQXRVistriumObjectTrackerModel* model = Model();
        if (!model) return;
        SetEnginePose(*model, ownClient, position);
        model->knobRotation.Set(knob);
        model->showPedestal.Set(false);
        model->timestamp.Set(stamp);
    }

protected:
    void Heard(TQXRVistriumObjectTrackerModel& model) override {
        if (!target) return;
        auto pose = TQXRVistriumObjectTracker::ReadPose(model);
        if (!pose) return;
        TQXRVistriumObjectTracker::ApplyPose(*pose, *target, false);
        ++applied;
    }
};

// Reads the process's resident memory from Linux's /proc. The offset of 6 skips "VmRSS:", and atol
// passes over the blanks and stops before the unit. Without that file or line the result is 0.
long ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

// User plus system time of all threads in this process, so the eight headsets are measured
// together. Seconds and microseconds are joined: 2 s and 500,000 µs make 2.5.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The NATS library calls this on a thread of its own, hence the atomic counter. The callback owns
// the message and has to destroy it.
void Count(natsConnection*, natsSubscription*, natsMsg* message, void* counter) {
    static_cast<std::atomic<long>*>(counter)->fetch_add(1);
    natsMsg_Destroy(message);
}

}  // namespace

int main(int argc, char** argv) {
    const int headsetCount = 8;
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    engine::realtime::testing::NatsServerProcess server({"acme.test"});
    if (!server.Start()) {
        std::fprintf(stderr, "nats-server did not start\n");
        return 1;
    }
    // The platform's own user sees every message of the environment's account.
    const engine::realtime::RoomCredential credential = server.OperatorOf("acme.test");

    // Every message the server carries for the environment's account.
    std::atomic<long> messages{0};
    natsConnection* watcher = nullptr;
    natsSubscription* everything = nullptr;
    natsOptions* options = nullptr;
    natsOptions_Create(&options);
    natsOptions_SetURL(options, server.Url().c_str());
    engine::realtime::testing::UseCredential(options, credential);
    if (roomservice::ConnectSigned(&watcher, options) != NATS_OK ||
        natsConnection_Subscribe(&everything, watcher, ">", Count, &messages) != NATS_OK) {
        std::fprintf(stderr, "the watcher could not subscribe\n");
        return 1;
    }
    natsOptions_Destroy(options);

    const long memoryBefore = ResidentKilobytes();
    std::vector<std::unique_ptr<Headset>> headsets;
    std::vector<PoseClient*> clients;
    for (int index = 0; index < headsetCount; ++index) {
        RoomSettings settings = server.SettingsFor("acme.test");
        settings.heartbeatSeconds = 0.5;
        auto headset = std::make_unique<Headset>(settings, [](const RoomSettings& room) {
            return engine::realtime::MakeNatsRoomConnection(room);
        });
        engine::SceneObject& model = headset->world.CreateObject("Engine");
        engine::SceneObject& poses = headset->world.CreateObject("TQXRVistriumObjectTracker");
        poses.AddComponent<engine::realtime::RealtimeView>().viewID = "TQXRVistriumObjectTracker";
        PoseClient& client = poses.AddComponent<PoseClient>();
        client.target = &model.AddComponent<VistriumObject>();
        clients.push_back(&client);
        headset->client->Connect("acme.test");
        headsets.push_back(std::move(headset));
    }
    auto stepAll = [&] {
        for (auto& headset : headsets) headset->Step();
    };
    auto allJoined = [&] {
        for (std::size_t index = 0; index < headsets.size(); ++index) {
            if (headsets[index]->client->Clients().size() != headsets.size() ||
                !clients[index]->Model()) {
                return false;
            }
        }
        return true;
    };
    if (!StepUntil(Clock::now() + std::chrono::seconds(20), stepAll, allJoined)) {
        std::fprintf(stderr, "not every headset joined the room\n");
        return 1;
    }
    for (std::size_t index = 0; index < headsets.size(); ++index)
        clients[index]->ownClient = headsets[index]->client->ClientID();
    const long memoryJoined = ResidentKilobytes();

    const double cpuBefore = CpuSeconds();
    const long messagesBefore = messages.load();
    const auto start = Clock::now();
    std::int64_t stamp = 1;
    const long published = PublishAtFortyHertz(
        start, seconds, headsets.size(), [](Clock::time_point) {},
        [&](std::size_t index, float phase) {
            clients[index]->Publish({static_cast<float>(index), phase, 0.0f}, 0.5f, ++stamp);
        },
        stepAll);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = CpuSeconds() - cpuBefore;
    const long carried = messages.load() - messagesBefore;

    // Quiet, then one last pose from the first headset: every other headset must show it.
    for (int frame = 0; frame < 100; ++frame) {
        stepAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const glm::vec3 last{9.0f, 1.25f, -3.5f};
    clients[0]->Publish(last, 0.75f, ++stamp);
    auto showsLast = [&] {
        for (std::size_t index = 1; index < clients.size(); ++index) {
            if (clients[index]->target->Owner().transform.Position() != last) return false;
        }
        return true;
    };
    StepUntil(Clock::now() + std::chrono::seconds(5), stepAll, showsLast);

    int failed = 0;
    for (std::size_t index = 0; index < headsets.size(); ++index) {
        if (!headsets[index]->client->Connected() || headsets[index]->leftCount != 0) ++failed;
    }
    long applied = 0;
    for (PoseClient* client : clients) applied += client->applied;
    std::printf("headsets: %d, seconds: %.1f, poses published: %ld (%.1f per headset per s)\n",
                headsetCount, elapsed, published, published / elapsed / headsetCount);
    std::printf("poses applied (all headsets): %ld\n", applied);
    std::printf("CPU per headset: %.1f %% of one core\n", 100.0 * cpu / elapsed / headsetCount);
    std::printf("memory per headset: %.0f KiB (resident, joined)\n",
                static_cast<double>(memoryJoined - memoryBefore) / headsetCount);
    std::printf("room server: %.0f messages/s carried for the room\n", carried / elapsed);
    std::printf("headsets that lost the room: %d; last pose shown everywhere: %s\n", failed,
                showsLast() ? "yes" : "no");
    natsSubscription_Destroy(everything);
    natsConnection_Destroy(watcher);
    return failed == 0 && showsLast() ? 0 : 1;
}
