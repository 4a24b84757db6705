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
    std::unique_ptr<Headset> Join(const std::string& avatarTemplate) {
        auto headset = std::make_unique<Headset>(
            RoomSettings{},
            [this](const RoomSettings& settings) { return server->Connect(settings); });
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

private:
    std::shared_ptr<InProcessRoomServer> server = InProcessRoomServer::Create();
    std::vector<Headset*> headsets;
};

}  // namespace engine::realtime::testing
