#pragma once

#include "tests/engine/realtime/Headset.h"

#include "engine/realtime/InProcessRoomServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace engine::realtime::testing {

// Headsets of one test meeting in an in-process room. Join connects a new headset with the given
// avatar template before it returns it; Step advances every headset that joined, which must
// outlive the room's use.
class InProcessRoom {
public:
    // With `clientID`, the headset joins (and rejoins) as that client, as a platform credential
    // makes it; without, as the room's next.
    std::unique_ptr<Headset> Join(const std::string& avatarTemplate, int clientID = -1) {
        RoomSettings settings;
        settings.credential.clientID = clientID;
        auto headset = std::make_unique<Headset>(
            settings, [this](const RoomSettings& settings) { return server->Connect(settings); });
        headset->avatars->avatarTemplate = avatarTemplate;
        headset->client->Connect("acme.test");
        Headset* joined = headset.get();
        headsets.push_back(joined);
        EXPECT_TRUE(PumpUntil([&] { Step(); }, [&] { return joined->client->Connected(); }));
        return headset;
    }

    void Step() {
        for (Headset* headset : headsets) headset->Step();
    }

    // The server stops and starts again with the rooms' stored state: every headset loses the
    // room and rejoins it.
    void RestartServer() {
        server->Stop();
        server->Restart();
    }

private:
    std::shared_ptr<InProcessRoomServer> server = InProcessRoomServer::Create();
    std::vector<Headset*> headsets;
};

}  // namespace engine::realtime::testing
