/*
 * Checks the parts of the sign-in inside one process, from stored times, the domain cache and
 * handoff codes, which are called directly, to the screens, which run in a built scene. The scene
 * tests make a SignInWorld, put its clock, credentials and preferences into the wanted state, call
 * Build and then step it with Frame and Click. Results are read back from active objects, texts,
 * fields and the captured log. Where a start-up choice is tested, the stores must be filled before
 * Build. Most tables build a new world for each row, but environment variables, the current
 * Settings and Communications::Connection::env live outside the world.
 */
#include "tests/src/signin/flows/SignInWorld.h"

#include "src/rig/comfort/ORVELVignette.h"
#include "src/signin/authentication/ORVELDeviceManager.h"
#include "src/signin/authentication/ORVELImageLoader.h"
#include "src/signin/authentication/ORVELKeyboard.h"
#include "src/signin/authentication/ORVELLoadScene.h"
#include "src/signin/common/DomainCache.h"
#include "src/signin/common/HandoffCode.h"
#include "src/signin/common/LocalDateTime.h"
#include "src/signin/connection/Communications.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Outline.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace signin_test {
namespace {

using namespace std::chrono_literals;

constexpr const char* SYNC = "SignIn/Canvas_Sync";
constexpr const char* PIN = "SignIn/Canvas_PIN";
// This path and the next end in a slash so that a key's name can be appended directly. SYNC and
// PIN do not, so the numpad test adds "/Numpad/" itself.
constexpr const char* KEYS = "SignIn/Canvas_Sync/Keyboard/Keys/";
constexpr const char* KEYBOARD = "SignIn/Canvas_Sync/Keyboard/";

// The result is dereferenced unchecked, so the text has to be one that Parse accepts.
engine::WallTime At(const char* text) {
    return *LocalDateTime::Parse(text);
}

// --- Stored times ----------------------------------------------------------------------

TEST(LocalDateTimeTest, ReadsBackToTheSameInstantAndComparesToTheSecond) {
    engine::WallTime time = At("2025-03-04T23:15:02+05:30");
    EXPECT_EQ(LocalDateTime::Format(time), "2025-03-04T23:15:02+05:30");
    // 23:15:02 at five and a half hours ahead is 17:45:02 UTC. The offset is kept beside the
    // instant, which is how Format can write the local time back unchanged.
    EXPECT_EQ(time.utc, At("2025-03-04T17:45:02Z").utc);
    // This copy runs ahead of the first time by 900 ms and then by 1100 ms. The comparison ignores
    // what is below a second, so the first gap counts as equal and the second as one second later.
    engine::WallTime later = time;
    later.utc += 900ms;  // the same second
    EXPECT_TRUE(LocalDateTime::AtOrAfter(time, later));
    later.utc += 200ms;
    EXPECT_FALSE(LocalDateTime::AtOrAfter(time, later));
    // 86400 seconds are one day: the date moves on while the clock time and the offset stay.
    EXPECT_EQ(LocalDateTime::Format(LocalDateTime::AddSeconds(time, 86400)),
              "2025-03-05T23:15:02+05:30");
    // A fraction of 250 ms is written as .25, without the trailing zero.
    later.utc = time.utc + 250ms;
    EXPECT_EQ(LocalDateTime::Format(later, LocalDateTime::Fraction::WhenNotZero),
              "2025-03-04T23:15:02.25+05:30");
    // Refused in turn: no text, another notation, a missing offset, a day that February does not
    // have, text after the offset, hour 24, and the year 2999.
    for (const char* bad :
         {"", "3/4/2025 11:15:02 PM", "2025-03-04T23:15:02", "2025-02-30T00:00:00Z",
          "2025-03-04T23:15:02+05:30x", "2025-03-04T24:00:00Z", "2999-01-01T00:00:00Z"}) {
        EXPECT_FALSE(LocalDateTime::Parse(bad)) << bad;
    }
}

// --- Domain cache ----------------------------------------------------------------------

TEST(DomainCacheTest, TwoDomainsInTurnPutTheNewerAndItsDevicesAddressFirst) {
    DomainCache cache;
    cache.Use("acme.test", "devices.acme.test", At("2025-01-01T10:00:00+01:00"));
    cache.Use("other.test", "devices.other.test", At("2025-01-01T10:05:00+01:00"));
    std::vector<std::string> keys;
    for (const auto& entry : cache.Entries()) keys.push_back(entry.key);
    // Each use adds two entries, the domain and its devices address. The list runs from newest to
    // oldest, and within a pair used for the first time the devices address stands ahead of the
    // domain.
    EXPECT_EQ(keys, (std::vector<std::string>{"devices.other.test", "other.test",
                                              "devices.acme.test", "acme.test"}));
    // Stored and read back in the same order.
    DomainCache read = DomainCache::Parse(cache.ToJson());
    ASSERT_EQ(read.Entries().size(), 4u);
    // Order and instants must survive the round trip. Only the UTC part is compared, so this says
    // nothing about the offset.
    for (std::size_t index = 0; index < 4; ++index) {
        EXPECT_EQ(read.Entries()[index].key, keys[index]);
        EXPECT_EQ(read.Entries()[index].lastUsed.utc, cache.Entries()[index].lastUsed.utc);
    }
}

// The third use dates acme.test 09:00 on 2 January and its devices address 24 hours earlier, 09:00
// on 1 January. That is before the 10:05 of the other pair, so the address drops to the end while
// its domain moves to the front.
TEST(DomainCacheTest, UsingAKnownDomainAgainDatesItsDevicesAddressADayEarlier) {
    DomainCache cache;
    cache.Use("acme.test", "devices.acme.test", At("2025-01-01T10:00:00+01:00"));
    cache.Use("other.test", "devices.other.test", At("2025-01-01T10:05:00+01:00"));
    cache.Use("acme.test", "devices.acme.test", At("2025-01-02T09:00:00+01:00"));
    // Still four: using a known domain again changes its entries and adds none.
    ASSERT_EQ(cache.Entries().size(), 4u);
    EXPECT_EQ(cache.Entries()[0].key, "acme.test");
    EXPECT_EQ(LocalDateTime::Format(cache.Entries()[0].lastUsed), "2025-01-02T09:00:00+01:00");
    EXPECT_EQ(cache.Entries()[1].key, "devices.other.test");
    EXPECT_EQ(cache.Entries()[2].key, "other.test");
    EXPECT_EQ(cache.Entries()[3].key, "devices.acme.test");
    EXPECT_EQ(LocalDateTime::Format(cache.Entries()[3].lastUsed), "2025-01-01T09:00:00+01:00");
}

TEST(DomainCacheTest, UnreadableTextGivesAnEmptyCache) {
    // Two of these are valid JSON objects whose value is not a time, and "[]" is valid JSON but no
    // object. They end in the same empty cache as plain garbage, with no exception.
    for (const char* text :
         {"", "not json", "[]", "{\"acme.test\": 5}", "{\"acme.test\": \"yesterday\"}"}) {
        EXPECT_TRUE(DomainCache::Parse(text).Empty()) << text;
    }
}

// --- Handoff code ----------------------------------------------------------------------

TEST(HandoffCodeTest, TakesADomainThatIsAHostNameAndTrusted) {
    struct Case {
        const char* text;
        std::vector<std::string> trusted;
        // No value means the text must be refused.
        std::optional<std::pair<std::string, std::string>> expected;
    };
    // The code ends at a second colon, so "extra" is dropped. The domain is returned as written,
    // while its comparison with the trusted list ignores case. With an empty list a plain host
    // name is accepted; a path, a user part or no name at all is refused either way.
    const std::vector<Case> cases = {
        {"acme.test:abc", {}, {{"acme.test", "abc"}}},
        {"acme.test:abc:extra", {}, {{"acme.test", "abc"}}},
        {"Acme.Test:abc", {"acme.test"}, {{"Acme.Test", "abc"}}},
        {"other.test:abc", {"acme.test"}, std::nullopt},
        {"no-colon", {}, std::nullopt},
        {"evil.test/path:abc", {}, std::nullopt},
        {"user@acme.test:abc", {}, std::nullopt},
        {":abc", {}, std::nullopt},
    };
    for (const Case& item : cases) {
        auto read = HandoffCode::Read(item.text, item.trusted);
        // Has to be an ASSERT: the lines below dereference the expected pair whenever a code was
        // read.
        ASSERT_EQ(read.has_value(), item.expected.has_value()) << item.text;
        if (read) {
            EXPECT_EQ(read->domain, item.expected->first) << item.text;
            EXPECT_EQ(read->code, item.expected->second) << item.text;
        }
    }
}

// --- Start-up decision -----------------------------------------------------------------

struct EnvironmentVariable {
    // A null value removes the variable, so a case without a handoff does not pick up one from the
    // surrounding shell.
    EnvironmentVariable(const char* name, const char* value) : name(name) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Clears the variable and does not bring back an earlier value, so the next case starts
    // without it.
    ~EnvironmentVariable() { ::unsetenv(name); }
    // Kept as a pointer and used again in the destructor, so the text must outlive the object;
    // string literals do.
    const char* name;
};

// The PIN screen needs both a refresh token and an expiry that is not before now; otherwise the
// domain screen comes first. A handoff text that cannot be read is dropped, and the stores decide
// as if it had not been given.
TEST(SignInStartTest, ChoosesTheFirstScreenFromTheStoresAndTheHandoffExtra) {
    const char* NOW = "2025-06-01T12:00:00+02:00";
    struct Case {
        const char* name;
        const char* refreshToken;
        const char* expiry;  // nullptr: not stored
        const char* handoff;
        bool pinScreen;
        const char* logLine;
    };
    // 15:30 at +05:30 and 12:00 at +02:00 are both 10:00 UTC, so that expiry equals now and still
    // counts. 11:59:59 is one second short and does not. An expiry that is missing or cannot be
    // read is treated as passed.
    const std::vector<Case> cases = {
        {"nothing stored", nullptr, nullptr, nullptr, false,
         "No handoff or refresh token found. Continuing with standard authentication."},
        {"expiry now", "r1", "2025-06-01T12:00:00+02:00", nullptr, true,
         "Refresh token expiration: "},
        {"expiry in another offset", "r1", "2025-06-01T15:30:00+05:30", nullptr, true, nullptr},
        {"expiry a second ago", "r1", "2025-06-01T11:59:59+02:00", nullptr, false,
         "Refresh token is expired. Continuing with standard authentication."},
        {"no expiry", "r1", nullptr, nullptr, false, "Refresh token is expired."},
        {"unreadable expiry", "r1", "tomorrow", nullptr, false, "Refresh token is expired."},
        {"expiry without a token", nullptr, "2025-06-02T12:00:00+02:00", nullptr, false,
         "No handoff or refresh token found."},
        {"malformed handoff, expiry ahead", "r1", "2025-06-02T12:00:00+02:00", "no-colon", true,
         nullptr},
        {"handoff to a bad host, no expiry", "r1", nullptr, "bad host:abc", false,
         "Refresh token is expired."},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // Declared before the world, so the variable is set before Build and is still there when
        // the world is torn down.
        EnvironmentVariable extra("ORVEL_EXTRA_handoffCode", item.handoff);
        SignInWorld headset;
        headset.clock.SetWallTime(At(NOW).utc, At(NOW).utcOffset);
        if (item.refreshToken)
            ASSERT_TRUE(headset.credentials.Store("refreshToken", item.refreshToken));
        if (item.expiry)
            ASSERT_TRUE(headset.preferences->SetString("refreshTokenExpires", item.expiry));
        // Domain and name are stored in every case, including those with nothing else, so they
        // cannot be what decides the screen.
        ASSERT_TRUE(headset.preferences->SetString("lastUrlUsed", "acme.test"));
        ASSERT_TRUE(headset.preferences->SetString("loggedInUserName", "Ada Lindqvist"));
        headset.Build();
        headset.Frame();
        EXPECT_EQ(headset.Active(PIN), item.pinScreen);
        EXPECT_EQ(headset.Active(SYNC), !item.pinScreen);
        // The pair of checks pins the level: the line must be there as information and not as a
        // warning.
        EXPECT_TRUE(headset.log.Contains("Registering Receiver", engine::LogLevel::Info));
        EXPECT_FALSE(headset.log.Contains("Registering Receiver", engine::LogLevel::Warning));
        if (item.logLine) EXPECT_TRUE(headset.log.Contains(item.logLine)) << headset.log.Text();
        if (item.pinScreen) {
            // No cache was stored, so the address shown is made from the last domain used,
            // acme.test, with "devices." in front.
            EXPECT_EQ(headset.TextAt("SignIn/Canvas_PIN/DevicesAddress"), "devices.acme.test");
            EXPECT_EQ(headset.TextAt("SignIn/Canvas_PIN/UserName"), "Ada Lindqvist");
        }
        EXPECT_FALSE(headset.log.Contains("API:")) << "nothing is sent";
    }
}

// The text is well formed, so only the trusted list can stop it. The refusal leads to the domain
// screen, with no request logged and without the code itself reaching the log.
TEST(SignInStartTest, AnUntrustedHandoffDomainIsNeverSent) {
    EnvironmentVariable extra("ORVEL_EXTRA_handoffCode", "other.test:secretcode");
    SignInWorld headset;
    auto settings =
        engine::platform::Settings::Parse(R"({"handoff": {"trustedDomains": ["acme.test"]}})", "/");
    ASSERT_TRUE(settings);
    // Set before Build, so the list is in force when the start-up decision is made.
    engine::platform::Settings::SetCurrent(std::move(settings).Value());
    headset.Build();
    headset.Frame();
    EXPECT_TRUE(headset.Active(SYNC));
    EXPECT_FALSE(headset.log.Contains("API:"));
    EXPECT_FALSE(headset.log.Contains("secretcode"));
}

// An extra that is returned is used up: both keys' file no longer has "Extra" afterwards. One that
// is refused, for its age or for a time that cannot be read, is left where it was and a warning is
// logged.
TEST(SignInStartTest, AHandedOverExtraCountsForFiveMinutesAndAnUnreadableTimeIsAFailure) {
    const char* NOW = "2025-06-01T12:00:00+02:00";
    struct Case {
        const char* name;
        const char* time;  // nullptr: not stored
        bool returned;
        bool keysRemain;
        const char* logLine;
    };
    // With now at 12:00:00, 11:59:00 is 60 seconds old and 11:54:59 is 301, one more than five
    // minutes allow. An absent time does not hold the extra back, but an unreadable one does.
    const std::vector<Case> cases = {
        {"written a minute ago", "2025-06-01T11:59:00+02:00", true, false, nullptr},
        {"no time", nullptr, true, false, nullptr},
        {"five minutes and a second ago", "2025-06-01T11:54:59+02:00", false, true,
         "Nulled extra out for 2025-06-01T11:54:59+02:00"},
        {"unreadable time", "yesterday", false, true, "Could not retrieve handoff token: "},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        SignInWorld headset;
        // The shared preferences live in the data folder: this test's own.
        auto settings = engine::platform::Settings::Parse(
            R"({"dataFolder": ")" + headset.folder.string() + R"("})", headset.folder);
        ASSERT_TRUE(settings) << settings.ErrorText();
        engine::platform::Settings::SetCurrent(std::move(settings).Value());
        headset.clock.SetWallTime(At(NOW).utc, At(NOW).utcOffset);
        {
            // Writes as another app would, and is gone before the device object reads the file.
            engine::platform::Preferences shared(headset.folder / "MyPrefs.json");
            ASSERT_TRUE(shared.SetString("Extra", "handed-over").IsOk());
            if (item.time) ASSERT_TRUE(shared.SetString("Time", item.time).IsOk());
        }
        ORVELSyncDevice& sync = headset.Build();
        // Called directly after Build, without a frame, so the result comes from this call and not
        // from the start-up sequence.
        std::optional<std::string> extra = sync.GetExtraWithinFiveMinutes();
        EXPECT_EQ(extra.has_value(), item.returned);
        if (item.returned) EXPECT_EQ(*extra, "handed-over");
        // Opened anew, so the check sees what the call left in the file and not the values held by
        // the object that wrote it.
        engine::platform::Preferences shared(headset.folder / "MyPrefs.json");
        EXPECT_EQ(shared.HasKey("Extra"), item.keysRemain);
        if (item.logLine) {
            EXPECT_TRUE(headset.log.Contains(item.logLine, engine::LogLevel::Warning))
                << headset.log.Text();
        }
    }
}

// --- Countdown -------------------------------------------------------------------------

TEST(SignInCountdownTest, RunsFromTenMinutesToZeroAndExpiresASecondLater) {
    SignInWorld headset;
    ORVELSyncDevice& sync = headset.Build();
    headset.Frame();
    // No code was requested here, so what a shown code would switch on is switched on by hand.
    // Otherwise the later check that both go away at expiry would prove nothing.
    headset.Object("SignIn/Canvas_Sync/Timer").SetActive(true);
    headset.Object("SignIn/Canvas_Sync/CodeText").SetActive(true);
    // Has to be set before the start: the label already reads 10:00 with no frame in between, so
    // the coroutine runs its first part at once.
    sync.expirationSeconds = 600;
    sync.countdown.Start(sync, sync.Countdown());
    const std::string label = "SignIn/Canvas_Sync/Timer/ExpiresIn";
    EXPECT_EQ(headset.TextAt(label), "10:00");
    struct Step {
        int second;
        const char* shown;
        bool expired;
    };
    // The label shows 600 minus the seconds gone: after 59 it is 541, which is 09:01. At 600 it
    // reads 00:00 while the code still counts, and the switch to the expired state follows one
    // second later.
    const std::vector<Step> steps = {{1, "09:59", false},   {59, "09:01", false},
                                     {60, "09:00", false},  {599, "00:01", false},
                                     {600, "00:00", false}, {601, "00:00", true}};
    int elapsed = 0;
    // The elapsed time carries over from step to step, so the table has to be in rising order.
    for (const Step& step : steps) {
        while (elapsed < step.second) {
            headset.Frame(1.0);
            ++elapsed;
        }
        SCOPED_TRACE(step.second);
        EXPECT_EQ(headset.TextAt(label), step.shown);
        EXPECT_EQ(headset.Active("SignIn/Canvas_Sync/CodeExpiredText"), step.expired);
        EXPECT_EQ(headset.Active("SignIn/Canvas_Sync/RegenerateButton"), step.expired);
        EXPECT_EQ(headset.Active("SignIn/Canvas_Sync/Timer"), !step.expired);
        EXPECT_EQ(headset.Active("SignIn/Canvas_Sync/CodeText"), !step.expired);
    }
    EXPECT_EQ(ORVELSyncDevice::CountdownLabel(61), "01:01");
}

// The user stands on the scene's floor however long the sign-in takes: the head keeps its
// height, and the screens, which keep to it, stay in front of it.
TEST(SignInSceneTest, TheRigStandsOnTheFloorAndTheScreensStayAtTheHeadsHeight) {
    SignInWorld headset;
    headset.Build();
    // Created once the scene stands and before the frames that follow, so the rig has a floor to
    // stand on while they run.
    engine::physics::PhysicsWorld physics(*headset.world);
    engine::SceneObject& rig = headset.Object("PlayerRig");
    engine::SceneObject& head = headset.Object("PlayerRig/XRRig/CameraOffset/MainCamera");
    engine::SceneObject& screens = headset.Object("SignIn");
    // Many frames, so that a slow sinking or drifting would add up to more than the tolerance.
    for (int frame = 0; frame < 300; ++frame) headset.Frame();
    EXPECT_NEAR(rig.transform.Position().y, 0.0f, 0.05f)
        << "within the controller's skin of the floor";
    // The screens take the head's height but do not go below 1.2: a head at 1.6 gives 1.6, a head
    // at 1.0 gives 1.2.
    EXPECT_NEAR(screens.transform.Position().y, std::max(head.transform.Position().y, 1.2f), 0.05f);
}

// --- Keyboard --------------------------------------------------------------------------

TEST(ORVELKeyboardTest, CompletesDeletesAndShiftsAsKeysArePressed) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        const char* text;
        // Anchor and focus are the two ends of the selection; equal values mean a plain caret.
        int anchor;
        int focus;
        const char* shiftState;
    };
    // Typing A yields "a" with "cme.test" selected behind it, hence anchor 1 and focus 9. The next
    // letter or Delete acts on that selection: C replaces it and completes again from 2, while
    // Delete leaves just "a". One Shift wears off after a letter, two lock capitals, and a third
    // unlocks them.
    const std::vector<Case> cases = {
        {"first letter completes", {"A"}, "acme.test", 1, 9, "Lower"},
        {"second letter replaces the tail", {"A", "C"}, "acme.test", 2, 9, "Lower"},
        {"a devices address completes too", {"D"}, "devices.acme.test", 1, 17, "Lower"},
        {"no key starts the text", {"X", "Y"}, "xy", 2, 2, "Lower"},
        {"delete takes only the completed tail", {"A", "Delete"}, "a", 1, 1, "Lower"},
        {"delete at the end", {"X", "Y", "Delete"}, "x", 1, 1, "Lower"},
        {"delete on an empty field", {"Delete"}, "", 0, 0, "Lower"},
        {"shift applies to one letter", {"Shift", "X", "Y"}, "Xy", 2, 2, "Lower"},
        {"upper case does not complete", {"Shift", "A"}, "A", 1, 1, "Lower"},
        {"caps stays", {"Shift", "Shift", "X", "Y"}, "XY", 2, 2, "Caps"},
        {"a third shift returns to lower", {"Shift", "Shift", "Shift", "X"}, "x", 1, 1, "Lower"},
        {"dot and digits", {"X", "Dot", "9", "Hyphen"}, "x.9-", 4, 4, "Lower"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        SignInWorld headset;
        ORVELSyncDevice& sync = headset.Build();
        headset.Frame();
        // Completion draws on this cache. One use supplies both acme.test and devices.acme.test,
        // which is why D completes as well, while X begins neither.
        sync.urlCache.Use("acme.test", "devices.acme.test", headset.clock.Now());
        for (const std::string& key : item.keys) {
            // Shift and Delete sit directly under the keyboard, the other keys one level deeper
            // under Keys.
            bool control = key == "Shift" || key == "Delete";
            headset.Click(control ? std::string(KEYBOARD) + key : std::string(KEYS) + key);
            headset.Frame();
        }
        auto& field = headset.FieldAt("SignIn/Canvas_Sync/URLInputField");
        EXPECT_EQ(field.Text(), item.text);
        EXPECT_EQ(field.SelectionAnchorPosition(), item.anchor);
        EXPECT_EQ(field.SelectionFocusPosition(), item.focus);
        auto* keyboard = headset.world->FindFirst<ORVELKeyboard>();
        EXPECT_EQ(keyboard->shiftState, item.shiftState);
        // Stands for the key labels, which follow the shift state: capitals in any state but
        // Lower.
        bool upper = keyboard->shiftState != std::string("Lower");
        EXPECT_EQ(headset.TextAt(std::string(KEYS) + "Q" + "/Text"), upper ? "Q" : "q");
    }
}

// Checked at both ends and in the middle of "xyz". With the caret at 2 the y goes, leaving "xz"
// and the caret at 1; at 0 nothing stands before it and the text stays whole.
TEST(ORVELKeyboardTest, DeleteRemovesTheCharacterBeforeTheCaret) {
    struct Case {
        int caret;
        const char* text;
        int caretAfter;
    };
    for (const Case& item :
         std::vector<Case>{{3, "xy", 2}, {1, "yz", 0}, {0, "xyz", 0}, {2, "xz", 1}}) {
        SignInWorld headset;
        headset.Build();
        headset.Frame();
        auto& field = headset.FieldAt("SignIn/Canvas_Sync/URLInputField");
        field.SetText("xyz");
        // Comes after SetText, because the position counts characters of the text that is there.
        field.SetCaretPosition(item.caret);
        headset.Click(std::string(KEYBOARD) + "Delete");
        EXPECT_EQ(field.Text(), item.text) << item.caret;
        EXPECT_EQ(field.CaretPosition(), item.caretAfter) << item.caret;
    }
}

// One leading studio, devices, hub or www is dropped, in any case of letters, but only as a whole
// label: "studioacme.test" has no dot after it and stays. Other labels such as training belong to
// the domain. The last row shows that a letter outside ASCII passes through lower-casing
// unchanged.
TEST(ORVELKeyboardTest, EnterDropsALeadingServiceLabelAndLowerCases) {
    struct Case {
        const char* typed;
        const char* domain;
    };
    for (const Case& item : std::vector<Case>{{"Acme.Test", "acme.test"},
                                              {"studio.acme.test", "acme.test"},
                                              {"DEVICES.Acme.Test", "acme.test"},
                                              {"hub.acme.test", "acme.test"},
                                              {"www.acme.test", "acme.test"},
                                              {"training.acme.test", "training.acme.test"},
                                              {"studioacme.test", "studioacme.test"},
                                              {"İstudio.test", "İstudio.test"}}) {
        EXPECT_EQ(ORVELKeyboard::DomainOf(item.typed), item.domain) << item.typed;
    }
}

TEST(ORVELKeyboardTest, EnterOnAnEmptyFieldClosesTheKeyboardAndResetsTheOutline) {
    SignInWorld headset;
    ORVELSyncDevice& sync = headset.Build();
    headset.Frame();
    // Gives the outline a colour other than the default first, so that the reset done by Enter can
    // be seen.
    sync.SetOutlineColor("Invalid");
    headset.Click(std::string(KEYBOARD) + "Enter");
    headset.Frame();
    EXPECT_FALSE(headset.Active("SignIn/Canvas_Sync/Keyboard"));
    auto* outline =
        headset.Object("SignIn/Canvas_Sync/URLInputField").GetComponent<engine::ui::Outline>();
    EXPECT_EQ(outline->effectColor, engine::ui::Color::FromBytes(170, 174, 177, 255));
    EXPECT_FALSE(headset.log.Contains("API:"));
    // The scene reopens it.
    headset.Click("SignIn/Canvas_Sync/OpenKeyboardButton");
    // Closing only hides the keyboard, so the button can bring the same one back.
    EXPECT_TRUE(headset.world->FindFirst<ORVELKeyboard>()->keyboardOpen);
}

TEST(ORVELKeyboardTest, TheDomainOutlineStartsDefaultAndIsSelectedWhileTheKeyboardOpens) {
    SignInWorld headset;
    headset.Build();
    headset.Frame();
    auto* outline =
        headset.Object("SignIn/Canvas_Sync/URLInputField").GetComponent<engine::ui::Outline>();
    struct Step {
        const char* click;  // nullptr: the scene as built
        engine::ui::Color color;
    };
    // The steps run on one world, each starting where the last one ended: closed as built, opened
    // by the button, closed again by Enter on the empty field.
    const Step steps[] = {
        {nullptr, engine::ui::Color::FromBytes(170, 174, 177, 255)},
        {"SignIn/Canvas_Sync/OpenKeyboardButton", engine::ui::Color::FromBytes(0, 187, 201, 255)},
        {"SignIn/Canvas_Sync/Keyboard/Enter", engine::ui::Color::FromBytes(170, 174, 177, 255)},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.click ? step.click : "as built");
        if (step.click) headset.Click(step.click);
        headset.Frame();
        EXPECT_EQ(outline->effectColor, step.color);
    }
}

// Two uses put four keys into the cache, and three of them contain "devices" somewhere. Only
// acme.test is left to be offered.
TEST(ORVELKeyboardTest, SavedDomainListHidesEveryKeyContainingTheDevicesLabel) {
    SignInWorld headset;
    ORVELSyncDevice& sync = headset.Build();
    headset.Frame();
    sync.urlCache.Use("acme.test", "devices.acme.test", headset.clock.Now());
    // A second passes so that the two uses carry different times.
    headset.Frame(1.0);
    sync.urlCache.Use("mydevices.test", "devices.mydevices.test", headset.clock.Now());
    headset.Click("SignIn/Canvas_Sync/SavedDomainsButton");
    headset.Click("SignIn/Canvas_Sync/SavedDomainsButton");  // a second list replaces the first
    headset.Frame();
    auto* keyboard = headset.world->FindFirst<ORVELKeyboard>();
    std::vector<std::string> shown;
    for (const auto& button : keyboard->urlButtons) shown.push_back(button->name);
    // "mydevices.test" is in the cache but merely containing the label is enough to hide it.
    EXPECT_EQ(shown, (std::vector<std::string>{"acme.test"}));
    EXPECT_TRUE(headset.Active("SignIn/Canvas_Sync/SavedDomains/acme.test"));
    EXPECT_EQ(headset.TextAt("SignIn/Canvas_Sync/SavedDomains/acme.test/Text"), "acme.test");
    // The scene's own children are counted too, since buttons left over from the first list would
    // not show in urlButtons. Adding the comparison counts 1 for a match and 0 otherwise.
    std::size_t copies = 0;
    for (auto* child : headset.Object("SignIn/Canvas_Sync/SavedDomains").Children()) {
        copies += child->name == "acme.test";
    }
    EXPECT_EQ(copies, 1u);
}

// --- PIN pad ---------------------------------------------------------------------------

TEST(ORVELNumpadTest, TypesFourDigitsAndEnablesConfirmAtExactlyFour) {
    struct Case {
        std::vector<std::string> keys;
        const char* text;
        bool confirm;
    };
    // A fifth digit is ignored, so Confirm stays enabled on the first four. C empties the field,
    // DeleteButton takes the last digit and does nothing on an empty field. In the last row the 9
    // is removed, so four more digits still fit.
    const std::vector<Case> cases = {
        {{}, "", false},
        {{"1", "2", "3"}, "123", false},
        {{"1", "2", "3", "4"}, "1234", true},
        {{"1", "2", "3", "4", "5"}, "1234", true},
        {{"1", "2", "C"}, "", false},
        {{"DeleteButton"}, "", false},
        {{"1", "2", "3", "4", "DeleteButton"}, "123", false},
        {{"9", "DeleteButton", "8", "7", "6", "5"}, "8765", true},
    };
    for (const Case& item : cases) {
        SignInWorld headset;
        headset.Build();
        // With empty stores the start-up leads to the domain screen, so the PIN screen is switched
        // on by hand.
        headset.Object(PIN).SetActive(true);
        headset.Frame();
        for (const std::string& key : item.keys) headset.Click(std::string(PIN) + "/Numpad/" + key);
        auto& field = headset.FieldAt("SignIn/Canvas_PIN/PINInputField");
        EXPECT_EQ(field.Text(), item.text);
        // The field keeps the real digits, while what it shows is one star for each of them.
        EXPECT_EQ(field.VisibleText(), std::string(std::strlen(item.text), '*'));
        EXPECT_EQ(headset.ButtonAt("SignIn/Canvas_PIN/ConfirmButton").interactable, item.confirm)
            << item.text;
    }
}

// --- Image loader without a platform ----------------------------------------------------

TEST(ORVELImageLoaderTest, RefusesRequestsBeforeALoaderExists) {
    // Build is not called, so no loader exists in this world.
    SignInWorld headset;
    headset.world->CreateObject("Picture").AddComponent<engine::ui::RawImage>();
    auto* image = headset.world->FindFirst<engine::ui::RawImage>();
    // A texture is put in place first, so that an element left alone can be told from one that was
    // cleared.
    auto shown = std::make_shared<engine::av::Texture>(2, 2);
    image->texture = shown;
    ORVELImageLoader::PopulateImage("5001", image);
    EXPECT_TRUE(
        headset.log.Contains("UI_ImageLoader instance is missing!", engine::LogLevel::Error));
    EXPECT_EQ(image->texture, shown);
}

TEST(ORVELImageLoaderTest, AnEmptyKeyClearsTheElementAndAFailedFetchEndsTheAwaitedForm) {
    SignInWorld headset;
    headset.Build();
    headset.Frame();
    auto* picture =
        headset.Object("SignIn/Canvas_Welcome/ProfilePicture").GetComponent<engine::ui::RawImage>();
    ORVELImageLoader::PopulateImage("", picture);
    EXPECT_EQ(picture->texture, nullptr);
    // Without an environment no address can be formed: the fetch ends without a picture.
    Communications::Connection::env = "";
    // The form without an element hands back a task. A failed fetch must finish it with a null
    // picture, since a caller waiting on a task that never ends would hang.
    engine::Task<ORVELImageLoader::TexturePointer> awaited = ORVELImageLoader::PopulateImage("77");
    // Frames have to run for the task to advance, and its result is read only once it is done.
    ASSERT_TRUE(headset.RunUntil([&] { return awaited.IsDone(); }, 0.05));
    EXPECT_EQ(awaited.Result(), nullptr);
    // Failures are counted by key, and this one attempt counts once.
    EXPECT_EQ(ORVELImageLoader::Instance()->FailureCount("77"), 1);
}

TEST(ORVELImageLoaderTest, ALaterCopyRemovesItselfAndTheFirstOutlivesSceneLoads) {
    SignInWorld headset;
    headset.Build();
    headset.Frame();
    // The handle tests false once its object is gone, so the check after the load shows that the
    // first loader survived and not merely that some loader exists.
    engine::Handle<ORVELImageLoader> first = ORVELImageLoader::Instance();
    headset.world->LoadScene(0);
    // The frame lets the load happen and the new scene's copy remove itself before the loaders are
    // counted.
    headset.Frame();
    EXPECT_TRUE(first);
    EXPECT_EQ(ORVELImageLoader::Instance(), first);
    EXPECT_EQ(headset.world->FindAll<ORVELImageLoader>().size(), 1u);
}

// --- Continue and device set-up ---------------------------------------------------------

TEST(ORVELLoadSceneTest, MinusOneLoadsTheNextSceneAndKeepsItsIndex) {
    SignInWorld headset;
    headset.Build();
    // The index is left at its default, which stands for the scene after the current one. Loading
    // from scene 0 turns it into 1, and the loader keeps that number.
    auto& loader = headset.world->CreateObject("Loader").AddComponent<ORVELLoadScene>();
    headset.world->KeepAcrossLoads(loader.Owner());  // so the test can read it after the load
    headset.Frame();
    loader.LoadScene();
    // The active scene is looked at after this frame, once the requested load has been carried
    // out.
    headset.Frame();
    EXPECT_EQ(headset.world->ActiveScene().buildIndex, 1);
    EXPECT_EQ(loader.sceneIndex, 1);
}

TEST(ORVELDeviceManagerTest, DesktopFadesInCentresAndHidesControllersAndNeverRecenters) {
    for (auto type :
         {ORVELDeviceManager::DeviceType::Desktop, ORVELDeviceManager::DeviceType::XR}) {
        SignInWorld headset;
        headset.Build();
        auto* manager = headset.world->FindFirst<ORVELDeviceManager>();
        // The type and the tracking input are replaced between Build and the first frame, before
        // the components act on them.
        manager->deviceType = type;
        auto* vignette = headset.world->FindFirst<ORVELVignette>();
        bool tracking = false;
        // Captures the local flag by reference, so the test can bring tracking up later by
        // changing it. The flag is declared after the world but in the same loop body, and no
        // frame runs once it is gone.
        vignette->trackingStateInput = [&tracking] { return tracking; };
        headset.Frame();
        bool desktop = type == ORVELDeviceManager::DeviceType::Desktop;
        auto* animator = vignette->Owner().GetComponent<engine::ui::Animator>();
        // A desktop fades in on the first frame without waiting for tracking; a headset stays dark
        // until tracking comes up.
        EXPECT_EQ(animator->GetBool("Fade In"), desktop);
        EXPECT_EQ(vignette->spawnFadeIn, desktop);
        EXPECT_EQ(headset.Active("PlayerRig/XRRig/LeftController"), !desktop);
        EXPECT_EQ(headset.Active("PlayerRig/XRRig/RightController"), !desktop);
        auto* panel = headset.Object("SignIn").GetComponent<engine::ui::RectTransform>();
        // On a desktop the panel sits at the centre; on a headset it keeps its offset of 150.
        EXPECT_EQ(panel->AnchoredPosition(), desktop ? glm::vec2(0.0f) : glm::vec2(0.0f, 150.0f));
        headset.Frame(0.6);
        EXPECT_EQ(vignette->fadedIn, desktop) << "the fade-in clip's end event";
        // Tracking comes up: only the headset recenters (and fades in) by itself.
        headset.Object("PlayerRig/XRRig/CameraOffset/MainCamera").transform.localPosition = {
            0.4f, 1.6f, 0.0f};
        tracking = true;
        headset.Frame();
        glm::vec3 origin = headset.Object("PlayerRig/XRRig").transform.Position();
        // The camera was moved to 0.4 in x, and recentering shifts the rig by -0.4 to bring the
        // head back over the origin. The desktop rig stays at 0 although its camera moved as well.
        EXPECT_NEAR(origin.x, desktop ? 0.0f : -0.4f, 1e-5f);
        // Holds for both types by now: the headset has just started its fade, the desktop did so
        // on the first frame.
        EXPECT_TRUE(animator->GetBool("Fade In"));
        EXPECT_TRUE(vignette->spawnFadeIn);
    }
}

}  // namespace
}  // namespace signin_test
