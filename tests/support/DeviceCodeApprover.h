#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace test_support {

class PlatformSim;

// Approves each pending device code as it shows on the simulator, for the users in turn: the
// first code for the first user, the next for the second, and none once every user has one.
// Meant to be called while headsets run (HeadsetProcess::Wait's `whileRunning`).
class DeviceCodeApprover {
public:
    DeviceCodeApprover(PlatformSim& simulator, std::vector<std::string> users);
    // Approves every code that shows for `user`, however many.
    static DeviceCodeApprover EveryCodeFor(PlatformSim& simulator, const std::string& user);

    void operator()();

    // How many codes have been approved so far.
    std::size_t ApprovedCount() const { return approved.size(); }

private:
    PlatformSim& simulator;
    std::vector<std::string> users;
    std::set<std::string> approved;
    bool lastUserTakesTheRest = false;
};

}  // namespace test_support
