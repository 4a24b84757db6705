#pragma once

#include "engine/realtime/RoomClient.h"
#include "engine/realtime/RoomSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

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
    virtual RoomSettings Settings() = 0;
    virtual RoomClient::ConnectionFactory Factory() = 0;
    virtual void StopServer() = 0;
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

// The suite runs once per backend: each test program instantiates it with its own.
class RoomContractTest : public ::testing::TestWithParam<BackendParameter> {};

}  // namespace engine::realtime::testing
