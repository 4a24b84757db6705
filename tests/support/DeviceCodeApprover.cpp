#include "tests/support/DeviceCodeApprover.h"

#include "tests/support/PlatformSim.h"

#include <utility>

namespace test_support {

DeviceCodeApprover::DeviceCodeApprover(PlatformSim& simulator, std::vector<std::string> users)
    : simulator(simulator), users(std::move(users)) {}

void DeviceCodeApprover::operator()() {
    for (const auto& code : simulator.DeviceCodes()) {
        std::string userCode = code.value("userCode", "");
        if (code.value("state", "") != "pending" || approved.contains(userCode)) continue;
        if (approved.size() < users.size() &&
            simulator.ApproveCode(userCode, users[approved.size()])) {
            approved.insert(userCode);
        }
    }
}

}  // namespace test_support
