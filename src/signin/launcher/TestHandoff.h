#pragma once

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

#include <string>

// A developer harness for the handoff start and the hub search: on its first frame it asks for
// a handoff code for the test app and, 5 s later, for the newest 16 listings, and reports only
// in the log. It changes no state. The scene "Scene_TestHandoff" holds one.
class TestHandoff : public engine::Component {
public:
    static constexpr const char* TEST_APP_ID = "1439";
    static constexpr double SEARCH_DELAY_SECONDS = 5.0;

    // The environment the handoff start goes to; empty: the signed-in one. The bearer token goes
    // only to the signed-in environment's own host.
    std::string testDomain;

    engine::Routine<> Handoff();
    static engine::Routine<> GetHubListings();

protected:
    void Start() override;

private:
    engine::Routine<> StartRoutines();
};
