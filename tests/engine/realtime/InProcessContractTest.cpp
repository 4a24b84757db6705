/*
 * Runs the shared room contract suite against a room server inside the test process. The backend
 * owns one server and gives it to every connection factory and peer it makes, so they meet in the
 * same rooms.
 */
#include "engine/realtime/InProcessRoomServer.h"

#include "Headset.h"
#include "RoomContract.h"

namespace engine::realtime::testing {
namespace {

class InProcessPeer final : public RoomPeer {
public:
    InProcessPeer(std::shared_ptr<InProcessRoomServer> server, RoomSettings settings,
                  const std::string& roomName)
        : server(server),
          roomName(roomName),
          headset(std::move(settings), [server](const RoomSettings& roomSettings) {
              return server->Connect(roomSettings);
          }) {
        headset.client->Connect(roomName);
    }
    void Step() override {
        if (!killed) headset.Step();
    }
    // A killed process stops stepping and its connection goes silent without a word.
    void Kill() override {
        // From here Step does nothing, so this headset sends no more heartbeats of its own accord.
        killed = true;
        server->Sever(roomName, headset.client->ClientID());
    }

private:
    std::shared_ptr<InProcessRoomServer> server;
    std::string roomName;
    Headset headset;
    bool killed = false;
};

class InProcessBackend final : public RoomBackend {
public:
    RoomCredential NewCredential(const std::string&) override { return {}; }
    RoomSettings Settings(const std::string&) override {
        RoomSettings settings;
        // Six heartbeats fit into one presence timeout (0.3 / 0.05), so a few late steps do not
        // make a live client look gone, while tests of a silent one stay short.
        settings.heartbeatSeconds = 0.05;
        settings.presenceTimeoutSeconds = 0.3;
        return settings;
    }
    RoomClient::ConnectionFactory Factory() override {
        // The init-capture copies the shared pointer, so the factory may outlive the backend.
        return
            [server = server](const RoomSettings& settings) { return server->Connect(settings); };
    }
    void StopServer() override { server->Stop(); }
    void StartServer() override { server->Restart(); }
    std::unique_ptr<RoomPeer> StartPeer(const std::string& roomName) override {
        return std::make_unique<InProcessPeer>(server, Settings(roomName), roomName);
    }

private:
    std::shared_ptr<InProcessRoomServer> server = InProcessRoomServer::Create();
};

INSTANTIATE_TEST_SUITE_P(InProcess, RoomContractTest,
                         ::testing::Values(BackendParameter{
                             "InProcess", [] { return std::make_unique<InProcessBackend>(); }}),
                         BackendName);

}  // namespace
}  // namespace engine::realtime::testing
