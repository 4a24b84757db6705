#pragma once

#include "tests/engine/realtime/Headset.h"
#include "tests/support/BareRealtimeComponent.h"
#include "tests/support/DeviceCodeApprover.h"
#include "tests/support/HeadsetProcess.h"
#include "tests/support/PlatformSim.h"

#include "src/modelspace/realtime/TQXRVistriumManagerModel.h"

#include "engine/realtime/RealtimeView.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>

namespace test_support {

// The test's own client writing one spawn record into the room, on the view of the headsets'
// manager, once every headset the test waits for is in the room: a record written earlier would
// reach a headset as the room's state rather than as a spawn. Header-only, so that the support
// library needs no modelspace code; tests that use it link modelspace_realtime.
class SpawnRecordOnce {
public:
    SpawnRecordOnce(engine::realtime::testing::Headset& client, std::string record)
        : client(client), writer(AddWriter(client.world)), record(std::move(record)) {}

    // Steps the client, and writes the record in the first step where the room holds `clients`
    // clients (the test's own among them) and the manager's model is bound.
    void Step(std::size_t clients) {
        client.Step();
        if (!written && client.client->Clients().size() == clients && writer.Model()) {
            writer.Model()->vistriumJson.Set(record);
            written = true;
        }
    }

private:
    using Writer = BareRealtimeComponent<TQXRVistriumManagerModel>;

    static Writer& AddWriter(engine::World& world) {
        engine::SceneObject& managerObject = world.CreateObject("TQXRVistriumManager");
        managerObject.AddComponent<engine::realtime::RealtimeView>().viewID = "TQXRVistriumManager";
        return managerObject.AddComponent<Writer>();
    }

    engine::realtime::testing::Headset& client;
    Writer& writer;
    const std::string record;
    bool written = false;
};

// Runs `headset` to its end beside the test's client, which writes its record once the two are in
// the room, approving every device code that shows for ada: the headset's exit code, or -1 after
// three minutes.
inline int RunBesideSpawn(HeadsetProcess& headset, SpawnRecordOnce& spawn, PlatformSim& simulator) {
    auto approve = DeviceCodeApprover::EveryCodeFor(simulator, "ada");
    return headset.Wait(
        [&] {
            spawn.Step(2);
            approve();
        },
        std::chrono::seconds(180));
}

}  // namespace test_support
