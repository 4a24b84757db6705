#pragma once

namespace httplib {
class Server;
}

namespace platformsim {

class SimulatorState;
class TrafficControl;

// The test-only controls on the plain-http admin port: approve device codes, inject failures and
// stalls, read the recorded requests, change PINs and the error-code style. Answers are JSON.
class AdminService {
public:
    // Registers the admin routes on `server`; `state` and `traffic` must outlive it.
    static void Register(httplib::Server& server, SimulatorState& state, TrafficControl& traffic);
};

}  // namespace platformsim
