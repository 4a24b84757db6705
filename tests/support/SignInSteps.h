#pragma once

#include <string>

namespace test_support {

// The scenario steps that sign a headset in by typing `domain` on the sign-in keyboard, key by
// key, and continue from the welcome page into the shared scene; they end once the scene is up.
std::string SignInSteps(const std::string& domain);

// The same road with `domain` typed into the address field at once, with longer waits.
std::string TypedSignInSteps(const std::string& domain);

}  // namespace test_support
