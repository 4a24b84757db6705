// A headset that joins a room and stays until it is killed: the killed-process case of the
// contract suite. Usage: realtime_test_peer <room> <heartbeat seconds>; the server and its
// credential come from ORVEL_NATS_URL, ORVEL_NATS_TOKEN, ORVEL_NATS_SEED, ORVEL_NATS_CLIENT_ID and
// ORVEL_NATS_PREFIX.
#include "engine/core/Clock.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/realtime/RoomClient.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    engine::RealClock clock;
    engine::World world(clock);
    auto& client = world.CreateObject("Realtime").AddComponent<engine::realtime::RoomClient>();
    client.settings.url = Variable("ORVEL_NATS_URL");
    client.settings.credential.token = Variable("ORVEL_NATS_TOKEN");
    client.settings.credential.seed = Variable("ORVEL_NATS_SEED");
    client.settings.credential.clientID = std::atoi(Variable("ORVEL_NATS_CLIENT_ID").c_str());
    client.settings.subjectPrefix = Variable("ORVEL_NATS_PREFIX");
    client.settings.heartbeatSeconds = std::stod(argv[2]);
    bool left = false;
    client.left.AddListener([&](engine::realtime::RoomClient&) { left = true; });
    client.Connect(argv[1]);
    while (!left) {
        world.Step(0.01);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 1;
}
