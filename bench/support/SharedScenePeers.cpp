// The other headsets of a shared-scene bench in a process of their own, as other devices are:
// reads the room server's address and then one credential a line (client id, token, seed) from
// its standard input, joins each headset to the room and walks their avatars at 90 Hz until the
// bench closes that input. The credentials come through the pipe, never the command line.

#include "bench/support/WalkingPeers.h"
#include "tests/engine/realtime/Headset.h"

#include "engine/realtime/NatsRoomConnection.h"

#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: shared_scene_peers ROOM < address and credentials\n";
        return 2;
    }
    const std::string room = argv[1];
    std::string url;
    if (!std::getline(std::cin, url)) return 2;
    std::vector<engine::realtime::RoomSettings> settings;
    for (std::string line; std::getline(std::cin, line) && !line.empty();) {
        std::istringstream fields(line);
        engine::realtime::RoomSettings peer;
        peer.url = url;
        if (!(fields >> peer.credential.clientID >> peer.credential.token >>
              peer.credential.seed)) {
            return 2;
        }
        settings.push_back(std::move(peer));
    }

    std::vector<std::unique_ptr<engine::realtime::testing::Headset>> headsets;
    for (const engine::realtime::RoomSettings& peer : settings) {
        headsets.push_back(std::make_unique<engine::realtime::testing::Headset>(
            peer, [](const engine::realtime::RoomSettings& each) {
                return engine::realtime::MakeNatsRoomConnection(each);
            }));
        headsets.back()->client->Connect(room);
    }
    // The bench closing our input is the signal to leave.
    std::atomic<bool> closed = false;
    std::thread watch([&] {
        for (std::string line; std::getline(std::cin, line);) {
        }
        closed = true;
    });
    using Clock = std::chrono::steady_clock;
    constexpr auto PERIOD = std::chrono::nanoseconds(1'000'000'000 / 90);
    Clock::time_point next = Clock::now();
    for (int step = 1; !closed; ++step) {
        next += PERIOD;
        std::this_thread::sleep_until(next);
        bench_support::StepWalking(headsets, step, true);
    }
    watch.join();
    for (auto& headset : headsets) headset->client->Disconnect();
    return 0;
}
