#pragma once

#include "engine/realtime/RoomClient.h"
#include "engine/realtime/RoomSettings.h"

#include "Headset.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace engine::realtime::testing {

// Another headset that can die without a word (its process killed).
class RoomPeer {
public:
    virtual ~RoomPeer() = default;
    virtual void Step() {}
    virtual void Kill() = 0;
};

// What the contract suite needs of a backend: settings and connections for headsets, a server
// that can be stopped, and a peer that can be killed.
class RoomBackend {
public:
    virtual ~RoomBackend() = default;
    // Settings for one more client of `roomName`, with a credential of its own.
    virtual RoomSettings Settings(const std::string& roomName = "acme.test") = 0;
    // A credential for one more client of `roomName` (none where the backend needs none), so
    // that settings tuned by a test can be used for several clients.
    virtual RoomCredential NewCredential(const std::string& roomName = "acme.test") = 0;
    virtual RoomClient::ConnectionFactory Factory() = 0;
    virtual void StopServer() = 0;
    // Starts the server again after StopServer, with the state it had.
    virtual void StartServer() = 0;
    virtual std::unique_ptr<RoomPeer> StartPeer(const std::string& roomName) = 0;
};

struct BackendParameter {
    std::string name;
    std::function<std::unique_ptr<RoomBackend>()> make;
};

inline void PrintTo(const BackendParameter& parameter, std::ostream* out) {
    *out << parameter.name;
}

inline std::string BackendName(const ::testing::TestParamInfo<BackendParameter>& info) {
    return info.param.name;
}

// The headsets of one test, stepped together.
class Room {
public:
    explicit Room(RoomBackend& backend) : backend(backend) {}

    Headset& Add(const std::string& roomName = "acme.test") {
        return AddWith(backend.Settings(roomName), roomName);
    }
    Headset& AddWith(const RoomSettings& settings, const std::string& roomName = "acme.test") {
        return AddWithFactory(settings, backend.Factory(), roomName);
    }
    // Each headset has a credential of its own, whatever `settings` holds.
    Headset& AddWithFactory(RoomSettings settings, RoomClient::ConnectionFactory factory,
                            const std::string& roomName = "acme.test") {
        settings.credential = backend.NewCredential(roomName);
        headsets.push_back(std::make_unique<Headset>(settings, std::move(factory)));
        headsets.back()->client->Connect(roomName);
        return *headsets.back();
    }

    void StepAll() {
        for (auto& headset : headsets) headset->Step();
        for (RoomPeer* peer : peers) peer->Step();
    }
    bool Until(const std::function<bool()>& done,
               std::chrono::milliseconds watchdog = std::chrono::seconds(10)) {
        return PumpUntil([this] { StepAll(); }, done, watchdog);
    }
    // Frames enough for anything sent to have arrived, when nothing is expected to.
    void Settle(int frames = 30) {
        for (int frame = 0; frame < frames; ++frame) {
            StepAll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    bool AllConnected() const {
        for (const auto& headset : headsets) {
            if (!headset->client->Connected()) return false;
        }
        return true;
    }

    RoomBackend& backend;
    std::vector<std::unique_ptr<Headset>> headsets;
    std::vector<RoomPeer*> peers;
};

// The suite runs once per backend: each test program instantiates it with its own.
class RoomContractTest : public ::testing::TestWithParam<BackendParameter> {};

}  // namespace engine::realtime::testing
