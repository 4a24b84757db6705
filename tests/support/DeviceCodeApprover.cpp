/*
 * Approves the simulator's pending device codes on each call, with the count of approvals so far
 * choosing the next user.
 */
#include "tests/support/DeviceCodeApprover.h"

#include "tests/support/PlatformSim.h"

#include <utility>

namespace test_support {

DeviceCodeApprover::DeviceCodeApprover(PlatformSim& simulator, std::vector<std::string> users)
    : simulator(simulator), users(std::move(users)) {}

DeviceCodeApprover DeviceCodeApprover::EveryCodeFor(PlatformSim& simulator,
                                                    const std::string& user) {
    DeviceCodeApprover approver(simulator, {user});
    approver.lastUserTakesTheRest = true;
    return approver;
}

void DeviceCodeApprover::operator()() {
    for (const auto& code : simulator.DeviceCodes()) {
        std::string userCode = code.value("userCode", "");
        if (code.value("state", "") != "pending" || approved.contains(userCode)) continue;
        std::size_t turn = approved.size();
        // With two users the third code has turn 2: it is skipped, or goes to users[1] when
        // lastUserTakesTheRest is set.
        if (turn >= users.size()) {
            if (!lastUserTakesTheRest || users.empty()) continue;
            turn = users.size() - 1;
        }
        // A refused approval is not recorded, so the next call tries again.
        if (simulator.ApproveCode(userCode, users[turn])) approved.insert(userCode);
    }
}

}  // namespace test_support
