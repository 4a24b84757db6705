/*
 * Checks how launch extras travel between apps as environment variables with the prefix
 * ORVEL_EXTRA_. The first test covers the receiving side, where a name is validated, turned into a
 * variable name and looked up. The other two cover the sending side, where `ChildEnvironment`
 * builds the list of NAME=value entries for the next app from the current environment and the
 * extras given. Each test sets its variables through `EnvironmentOverride` objects, which must
 * stay alive until the call under test has read them.
 */
#include "tests/engine/platform/EnvironmentOverride.h"

#include "engine/platform/LaunchExtras.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace engine::platform {
namespace {

using test::EnvironmentOverride;

TEST(LaunchExtrasTest, ReadsExtrasFromTheEnvironment) {
    EnvironmentOverride code{"ORVEL_EXTRA_handoffCode", "acme.test:7f3a"};
    // A variable that is set but empty is a present extra with the value "", while one that is not
    // set gives nullopt; callers can tell the two apart.
    EnvironmentOverride empty{"ORVEL_EXTRA_listingId", ""};
    EnvironmentOverride absent{"ORVEL_EXTRA_packageName", std::nullopt};
    // Names are case-sensitive, so this variable must not answer for `handoffCode`.
    EnvironmentOverride otherCase{"ORVEL_EXTRA_HANDOFFCODE", "not this one"};

    EXPECT_EQ(LaunchExtras::GetString("handoffCode"), "acme.test:7f3a");
    EXPECT_EQ(LaunchExtras::GetString("listingId"), "");
    EXPECT_EQ(LaunchExtras::GetString("packageName"), std::nullopt);
    // An equals sign would shift the border between name and value: ORVEL_EXTRA_handoff=Code reads
    // as the variable ORVEL_EXTRA_handoff holding "Code". The lookup has to refuse such names
    // itself, not only `IsValidName`.
    for (const char* name : {"", "handoff=Code", "handoff Code", "1code", "code.x", "../x"}) {
        EXPECT_FALSE(LaunchExtras::IsValidName(name)) << name;
        EXPECT_EQ(LaunchExtras::GetString(name), std::nullopt) << name;
    }
    EXPECT_EQ(LaunchExtras::VariableName("handoffCode"), "ORVEL_EXTRA_handoffCode");
}

// An app started by this one gets exactly the extras it is given: this launch's own handoff code
// must not leak into the next app through the inherited environment.
TEST(LaunchExtrasTest, ChildEnvironmentReplacesThisLaunchsExtras) {
    EnvironmentOverride code{"ORVEL_EXTRA_handoffCode", "acme.test:mine"};
    // This extra is not among those passed on, so it must vanish rather than be replaced; the
    // count below would be 2 if it stayed.
    EnvironmentOverride stale{"ORVEL_EXTRA_listingId", "42"};
    EnvironmentOverride kept{"ORVEL_SETTINGS", "/tmp/settings.json"};

    auto environment = LaunchExtras::ChildEnvironment({{"handoffCode", "acme.test:theirs"}});
    ASSERT_TRUE(environment);
    auto has = [&](const std::string& entry) {
        return std::find(environment->begin(), environment->end(), entry) != environment->end();
    };
    EXPECT_TRUE(has("ORVEL_EXTRA_handoffCode=acme.test:theirs"));
    EXPECT_TRUE(has("ORVEL_SETTINGS=/tmp/settings.json"));
    EXPECT_FALSE(has("ORVEL_EXTRA_handoffCode=acme.test:mine"));
    // `rfind` with position 0 tests for a prefix. A count of exactly 1 also rules out a second
    // entry for `handoffCode`, which the lookups above could miss.
    EXPECT_EQ(
        std::count_if(environment->begin(), environment->end(),
                      [](const std::string& entry) { return entry.rfind("ORVEL_EXTRA_", 0) == 0; }),
        1);

    // One invalid name refuses the whole environment; the extra is not silently dropped.
    EXPECT_EQ(LaunchExtras::ChildEnvironment({{"bad name", "x"}}), std::nullopt);
}

TEST(LaunchExtrasTest, ChildEnvironmentHoldsOnlyTheDesktopBasics) {
    struct Case {
        const char* name;
        bool passed;
    };
    // The last three are near misses: a longer name, a shortened one and one in the wrong case, so
    // names must match in full. ORVEL_SETTINGS passes while the ORVEL_NATS_ names do not, so the
    // ORVEL_ prefix alone does not let a variable through.
    const std::vector<Case> cases = {
        {"PATH", true},
        {"HOME", true},
        {"LANG", true},
        {"LC_TIME", true},
        {"DISPLAY", true},
        {"XDG_RUNTIME_DIR", true},
        {"ORVEL_SETTINGS", true},
        {"ORVEL_NATS_PASSWORD", false},
        {"ORVEL_NATS_USER", false},
        {"AWS_SECRET_ACCESS_KEY", false},
        {"LD_PRELOAD", false},
        {"DBUS_SESSION_BUS_ADDRESS", false},
        {"PATHX", false},
        {"XDG_RUNTIME", false},
        {"lang", false},
    };
    std::vector<std::unique_ptr<EnvironmentOverride>> set;
    for (const Case& item : cases) {
        set.push_back(std::make_unique<EnvironmentOverride>(item.name, std::string("value")));
    }
    auto environment = LaunchExtras::ChildEnvironment({{"handoffCode", "acme.test:theirs"}});
    ASSERT_TRUE(environment);
    for (const Case& item : cases) {
        // The equals sign ends the name, so an entry PATHX=value is not taken for PATH.
        std::string prefix = std::string(item.name) + "=";
        bool found = std::any_of(environment->begin(), environment->end(),
                                 [&](const auto& entry) { return entry.rfind(prefix, 0) == 0; });
        EXPECT_EQ(found, item.passed) << item.name;
    }
}

}  // namespace
}  // namespace engine::platform
