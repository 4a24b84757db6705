#pragma once

#include "tests/harness/HeadsetHarness.h"

#include <string>

// Sign-in for hub tests: a device-code sign-in of "ada" at acme.test through the studio requests,
// approved on the local platform, leaving the token and domain in the connection statics.
namespace hub_test {

void SignIn(test_harness::HeadsetHarness& headset, test_support::PlatformSim& simulator);
// A POST to the simulator's admin port; true on a 2xx answer.
bool AdminPost(test_support::PlatformSim& simulator, const std::string& path,
               const std::string& body);

}  // namespace hub_test
