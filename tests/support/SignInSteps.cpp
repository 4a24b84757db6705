/*
 * Builds the text of a sign-in scenario, one command per line. Both variants press Enter, wait on
 * the welcome button, click it and wait for the scene; they differ in how the domain is entered
 * and in the wait limits.
 */
#include "tests/support/SignInSteps.h"

#include <cctype>

namespace test_support {

std::string SignInSteps(const std::string& domain) {
    std::string scenario = "wait-object SignIn/Canvas_Sync/Keyboard/Keys/A 10\n";
    for (char key : domain) {
        // For acme.test this clicks A, C, M, E, Dot, T, E, S, T in turn.
        scenario += std::string("click SignIn/Canvas_Sync/Keyboard/Keys/") +
                    (key == '.' ? std::string("Dot")
                                : std::string(1, static_cast<char>(std::toupper(key)))) +
                    "\n";
    }
    return scenario +
           "click SignIn/Canvas_Sync/Keyboard/Enter\n"
           "wait-interactable SignIn/Canvas_Welcome/ContinueButton 30\n"
           "click SignIn/Canvas_Welcome/ContinueButton\n"
           "wait-scene Scene_Vistrium 10\n";
}

std::string TypedSignInSteps(const std::string& domain) {
    return "wait-object SignIn/Canvas_Sync/URLInputField 20\n"
           "type SignIn/Canvas_Sync/URLInputField " +
           domain +
           "\n"
           "click SignIn/Canvas_Sync/Keyboard/Enter\n"
           "wait-interactable SignIn/Canvas_Welcome/ContinueButton 60\n"
           "click SignIn/Canvas_Welcome/ContinueButton\n"
           "wait-scene Scene_Vistrium 20\n";
}

}  // namespace test_support
