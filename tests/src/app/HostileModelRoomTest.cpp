// A hostile model spawned in a room reaches every headset of it: each must refuse it within its
// budget and go on. The local platform serves a 29 KB GLB whose scene lists one root, with 3,000
// children, 3,000 times; two real headsets signed in to acme.test load it from the spawn record
// the test's own client writes, then a plain cube written after it.

#include "tests/engine/realtime/Headset.h"
#include "tests/engine/realtime/NatsServerProcess.h"
#include "tests/support/BareRealtimeComponent.h"
#include "tests/support/DeviceCodeApprover.h"
#include "tests/support/HeadsetProcess.h"
#include "tests/support/PlatformSim.h"
#include "tests/support/ResidentMemory.h"
#include "tests/support/RoomPlatformTest.h"
#include "tests/support/SignInSteps.h"

#include "src/modelspace/realtime/TQXRVistriumManagerModel.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

using engine::realtime::testing::Headset;
using test_support::ResidentMemory;
using SpawnRecordWriter = test_support::BareRealtimeComponent<TQXRVistriumManagerModel>;

using HostileModelRoomTest = test_support::RoomPlatformTest;

constexpr const char* REFUSED =
    "Vistrium model import failed: The model has more than 100000 objects";

std::string SpawnRecord(const std::string& fileId, const std::string& name, int timestamp) {
    return nlohmann::json{{"threeDAssetID", fileId},
                          {"assetName", name},
                          {"directURL", ""},
                          {"inZidoVozo", false},
                          {"timestamp", timestamp}}
        .dump();
}

TEST_F(HostileModelRoomTest, BothHeadsetsRefuseTheInstancedModelWithinBudgetAndGoOn) {
    test_support::PlatformSim& simulator = *platform;
    const std::string secondSettings = simulator.SettingsWithOwnData("second");
    ASSERT_FALSE(secondSettings.empty());
    const std::string scenario = test_support::SignInSteps("acme.test") +
                                 "wait-count Avatar 3 30\n"
                                 "wait-log \"" +
                                 std::string(REFUSED) +
                                 "\" 60\n"
                                 "wait-object AfterHostile 60\n"
                                 "quit\n";
    test_support::HeadsetProcess first(simulator.settingsPath(), folder, "first", scenario);
    test_support::HeadsetProcess second(secondSettings, folder, "second", scenario);

    Headset writer(ClientSettings(), NatsConnections());
    engine::SceneObject& object = writer.world.CreateObject("TQXRVistriumManager");
    object.AddComponent<engine::realtime::RealtimeView>().viewID = "TQXRVistriumManager";
    auto& spawn = object.AddComponent<SpawnRecordWriter>();
    writer.client->Connect("acme.test");

    test_support::DeviceCodeApprover approve{simulator, {"ada", "ben"}};
    enum class Step { Meet, Hostile, Done } step = Step::Meet;
    std::uint64_t peak = 0;
    auto drive = [&] {
        approve();
        writer.Step();
        for (const test_support::HeadsetProcess* headset : {&first, &second})
            peak = std::max(peak, ResidentMemory::PeakBytes(std::to_string(headset->Pid())));
        if (step == Step::Meet && writer.client->Clients().size() == 3 && spawn.Model()) {
            spawn.Model()->vistriumJson.Set(SpawnRecord("vistrium-instanced", "Hostile", 1));
            step = Step::Hostile;
        } else if (step == Step::Hostile && first.Log().find(REFUSED) != std::string::npos &&
                   second.Log().find(REFUSED) != std::string::npos) {
            // Both are past the hostile model; one more spawn shows that they still work.
            spawn.Model()->vistriumJson.Set(SpawnRecord("vistrium-cube-050", "AfterHostile", 2));
            step = Step::Done;
        }
    };
    ASSERT_EQ(first.Wait(drive, std::chrono::seconds(180)), 0) << first.Log();
    ASSERT_EQ(second.Wait(drive, std::chrono::seconds(60)), 0) << second.Log();
    EXPECT_EQ(step, Step::Done);
    for (const test_support::HeadsetProcess* headset : {&first, &second}) {
        EXPECT_EQ(headset->Log().find("bad_alloc"), std::string::npos) << headset->Log();
    }
    std::printf("peak resident memory of the two headsets: %.0f MB\n", double(peak) / (1 << 20));
    // A signed-in headset with the shared scene takes a few hundred MB; the model built would
    // have taken 2.75 GB each.
    EXPECT_LT(peak, std::uint64_t(1) << 30);
}

}  // namespace
