/*
 * Checks how settings JSON becomes a Settings object: a complete file, an absent one, malformed
 * ones, the lookup of the file and data folder through environment variables, named assets, and
 * the shared current settings. The fixture points the home and assets folders into a temporary
 * folder, so expected paths can be built from that folder and the machine's own configuration
 * stays out. Tests pass JSON to LoadFile, Load or Parse, stop if the result is not the expected
 * success or failure, and then compare accessors or the error text. Where logging matters, a
 * LogCapture is opened before the call it observes.
 */
#include "tests/engine/platform/EnvironmentOverride.h"
#include "tests/engine/platform/TemporaryFolder.h"

#include "engine/core/Log.h"
#include "engine/platform/Settings.h"

#include <gtest/gtest.h>

namespace engine::platform {
namespace {

using test::EnvironmentOverride;
using test::TemporaryFolder;
using test::WriteFile;

// The tests search error texts and captured log text for these two strings. They must stay
// distinctive: a value that also occurs in a key, a path or an ordinary message would make those
// searches fail without a leak.
const char* const CLIENT_SECRET = "client-secret-d41d8cd9";
const char* const ROOM_PASSWORD = "room-password-8f00b204";

// The values differ from the defaults that the missing-file test expects, for example 5 seconds
// against 15 for connecting, so a key that is silently ignored shows up as a failed comparison.
// Keep that property when adding a key. The raw string is split in two only to splice in
// CLIENT_SECRET, and the unknown section at the end must not make the load fail.
std::string CompleteSettings() {
    return std::string{R"({
  "assets": {
    "ORVEL Configuration": {
      "sandboxClientID": "sandbox-id", "sandboxClientSecret": ")"} +
           CLIENT_SECRET + R"(",
      "productionClientID": "production-id", "productionClientSecret": "production-secret"
    }
  },
  "serviceLabels": { "studio": "studio-eu", "hub": "hub.eu" },
  "http": {
    "caFile": "certificates/ca.pem",
    "loopbackHosts": { "Acme.Test": 8443, "other.test": 9443 },
    "loopbackHostsOnly": true,
    "allowPlainHttpToLoopback": true,
    "connectTimeoutSeconds": 5,
    "stallTimeoutSeconds": 3600,
    "maxMemoryAnswerMegabytes": 64
  },
  "dataFolder": "~/headset-one",
  "launcher": { "registry": "/srv/apps" },
  "handoff": { "trustedDomains": ["Acme.Test", "other.test"] },
  "realtime": { "url": "nats://127.0.0.1:4222", "subjectPrefix": "orvel.test" },
  "audio": { "output": "null" },
  "media": { "maxAudioMegabytes": 100, "maxVideoFrameMegabytes": 32, "maxImageMegabytes": 16 },
  "models": { "maxObjects": 5000 },
  "futureSection": { "ignored": true }
})";
}

class SettingsTest : public ::testing::Test {
protected:
    // Declared first because the initialisers of HOME and ORVEL_ASSETS below call folder.Path().
    // Members are destroyed in reverse order, so the overrides go before the folder they point
    // into.
    TemporaryFolder folder;
    EnvironmentOverride home{"HOME", (folder.Path() / "home").string()};
    // With no value for the XDG and ORVEL_SETTINGS variables, the lookups fall back to paths under
    // HOME. A test that wants another source adds its own override in a narrower scope.
    EnvironmentOverride dataHome{"XDG_DATA_HOME", std::nullopt};
    EnvironmentOverride configHome{"XDG_CONFIG_HOME", std::nullopt};
    EnvironmentOverride settingsFile{"ORVEL_SETTINGS", std::nullopt};
    EnvironmentOverride assets{"ORVEL_ASSETS", (folder.Path() / "assets").string()};
};

TEST_F(SettingsTest, ReadsEverySectionWithoutLoggingSecrets) {
    // The file lies one level below the temporary folder, so that a relative path resolved against
    // the file's own folder differs from one resolved against the temporary folder.
    std::filesystem::path file = folder.Path() / "config" / "settings.json";
    std::filesystem::create_directories(file.parent_path());
    WriteFile(file, CompleteSettings());

    LogCapture capture;
    auto loaded = Settings::LoadFile(file);
    ASSERT_TRUE(loaded) << loaded.ErrorText();
    const Settings& settings = loaded.Value();

    auto configuration = settings.LoadAsset("ORVEL Configuration");
    ASSERT_TRUE(configuration);
    EXPECT_EQ((*configuration)["sandboxClientSecret"], CLIENT_SECRET);
    EXPECT_EQ(settings.ServiceLabel("studio"), "studio-eu");
    // The file gives no label for this service, so its own name comes back.
    EXPECT_EQ(settings.ServiceLabel("devices"), "devices");
    EXPECT_EQ(settings.ServiceLabel("hub"), "hub.eu");
    // The file says "certificates/ca.pem", and a relative path counts from the folder of the
    // settings file, not from the working directory.
    EXPECT_EQ(settings.Http().caFile, (file.parent_path() / "certificates" / "ca.pem").string());
    // Host names are expected in lower case, "Acme.Test" as "acme.test", with their ports
    // unchanged. The trusted domains below follow the same rule.
    EXPECT_EQ(settings.Http().loopbackHosts,
              (std::map<std::string, int>{{"acme.test", 8443}, {"other.test", 9443}}));
    EXPECT_TRUE(settings.Http().loopbackHostsOnly);
    EXPECT_TRUE(settings.Http().allowPlainHttpToLoopback);
    EXPECT_EQ(settings.Http().connectTimeoutSeconds, 5);
    // 3600 is accepted here while the malformed cases refuse 3601, so the two tests together pin
    // the upper bound.
    EXPECT_EQ(settings.Http().stallTimeoutSeconds, 3600);
    // The leading "~" stands for HOME, which the fixture has set to the "home" folder inside the
    // temporary one.
    EXPECT_EQ(settings.DataFolder(), folder.Path() / "home" / "headset-one");
    EXPECT_EQ(settings.LauncherRegistry(), "/srv/apps");
    EXPECT_EQ(settings.TrustedHandoffDomains(),
              (std::vector<std::string>{"acme.test", "other.test"}));
    EXPECT_EQ(settings.Realtime().url, "nats://127.0.0.1:4222");
    EXPECT_EQ(settings.Realtime().subjectPrefix, "orvel.test");
    EXPECT_EQ(settings.AudioOutput(), "null");
    // The file states megabytes and the accessor gives bytes: 64 becomes 64 * 1024 * 1024 =
    // 67108864. The media limits below stay in megabytes.
    EXPECT_EQ(settings.Http().maxMemoryAnswerBytes, 64u * 1024 * 1024);
    EXPECT_EQ(settings.Media().maxAudioMegabytes, 100);
    EXPECT_EQ(settings.Media().maxVideoFrameMegabytes, 32);
    EXPECT_EQ(settings.Media().maxImageMegabytes, 16);
    EXPECT_EQ(settings.ModelMaxObjects(), 5000u);
    EXPECT_EQ(Settings().ModelMaxObjects(), 100000u) << "the default";
    EXPECT_EQ(settings.SourceFile(), file);

    // The capture has been open since before the load, so the single entry allowed here covers the
    // load and the asset and accessor calls above. A warning about the unknown section would raise
    // the count and fail the test.
    EXPECT_EQ(capture.Entries().size(), 1u) << capture.Text();
    EXPECT_EQ(capture.Text().find(CLIENT_SECRET), std::string::npos);
}

TEST_F(SettingsTest, AMissingFileGivesTheDefaultsWithOneInfoLine) {
    LogCapture capture;
    // An absent file is a success with defaults, unlike a file that exists and cannot be
    // understood, which the malformed cases expect to be an error.
    auto loaded = Settings::LoadFile(folder.Path() / "absent.json");
    ASSERT_TRUE(loaded);
    const Settings& settings = loaded.Value();
    EXPECT_EQ(capture.Entries().size(), 1u);
    EXPECT_TRUE(capture.Contains("absent.json", LogLevel::Info));

    for (const char* service : {"studio", "devices", "hub"})
        EXPECT_EQ(settings.ServiceLabel(service), service);
    EXPECT_EQ(settings.Http().caFile, "");
    EXPECT_TRUE(settings.Http().loopbackHosts.empty());
    EXPECT_FALSE(settings.Http().loopbackHostsOnly);
    EXPECT_FALSE(settings.Http().allowPlainHttpToLoopback);
    EXPECT_EQ(settings.Http().connectTimeoutSeconds, 15);
    EXPECT_EQ(settings.Http().stallTimeoutSeconds, 30);
    EXPECT_EQ(settings.DataFolder(), folder.Path() / "home" / ".local/share/orvel3d");
    // With no registry in a file, the launcher's folder is "apps" inside the data folder, so it
    // moves with the XDG data setting too.
    EXPECT_EQ(settings.LauncherRegistry(), folder.Path() / "home" / ".local/share/orvel3d/apps");
    EXPECT_TRUE(settings.TrustedHandoffDomains().empty());
    EXPECT_EQ(settings.Realtime().url, "");
    EXPECT_EQ(settings.Realtime().subjectPrefix, "orvel");
    EXPECT_EQ(settings.AudioOutput(), "auto");
    EXPECT_EQ(settings.Http().maxMemoryAnswerBytes, 512u * 1024 * 1024);
    EXPECT_EQ(settings.Media().maxAudioMegabytes, 1024);
    EXPECT_EQ(settings.Media().maxVideoFrameMegabytes, 64);
    EXPECT_EQ(settings.Media().maxImageMegabytes, 256);
    // An empty source tells a caller that no file was read, even though a path was passed to
    // LoadFile.
    EXPECT_EQ(settings.SourceFile(), "");
}

TEST_F(SettingsTest, FindsTheFileAndDataFolderFromTheEnvironment) {
    std::filesystem::path home = folder.Path() / "home";
    EXPECT_EQ(Settings::DefaultFile(), home / ".config/orvel3d/settings.json");
    EXPECT_EQ(Settings{}.DataFolder(), home / ".local/share/orvel3d");
    {
        // These overrides last until the closing brace, so the blocks do not affect each other. An
        // absolute XDG value replaces the ".config" or ".local/share" part under the home folder,
        // and "orvel3d" is still appended.
        EnvironmentOverride config{"XDG_CONFIG_HOME", "/etc/xdg-config"};
        EnvironmentOverride data{"XDG_DATA_HOME", "/var/xdg-data"};
        EXPECT_EQ(Settings::DefaultFile(), "/etc/xdg-config/orvel3d/settings.json");
        EXPECT_EQ(Settings{}.DataFolder(), "/var/xdg-data/orvel3d");
        // XDG_CONFIG_HOME is still overridden at this point, so the expectation below shows that
        // ORVEL_SETTINGS wins over it and is taken as a whole file path with nothing appended.
        EnvironmentOverride explicitFile{"ORVEL_SETTINGS", "/opt/headset/settings.json"};
        EXPECT_EQ(Settings::DefaultFile(), "/opt/headset/settings.json");
    }
    {
        // Relative base folders are not valid XDG values and fall back to the home folder.
        EnvironmentOverride config{"XDG_CONFIG_HOME", "relative"};
        EXPECT_EQ(Settings::DefaultFile(), home / ".config/orvel3d/settings.json");
    }

    // Load takes no path, so the label "content", which is not the default "hub", proves that it
    // read the file named by the environment.
    std::filesystem::path file = folder.Path() / "chosen.json";
    WriteFile(file, R"({"serviceLabels": {"hub": "content"}})");
    EnvironmentOverride explicitFile{"ORVEL_SETTINGS", file.string()};
    auto loaded = Settings::Load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded.Value().ServiceLabel("hub"), "content");
}

TEST_F(SettingsTest, MalformedSettingsAreErrorsThatNameThePlaceButNotTheValue) {
    struct Case {
        // The whole file content, and a fragment that the error text must contain: usually the
        // dotted path of the offending key, for a syntax error the line, for a wrong top level the
        // expected kind.
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {std::string{"{\n  \"assets\": {\"ORVEL Configuration\": {\"sandboxClientSecret\": \""} +
             CLIENT_SECRET + "}}\n}",
         "line 2"},
        {"[1, 2]", "JSON object"},
        {R"({"assets": {"ORVEL Configuration": "text"}})", "assets.ORVEL Configuration"},
        {R"({"serviceLabels": {"hub": 7}})", "serviceLabels.hub"},
        {R"({"serviceLabels": {"hub": "evil.test/path?"}})", "serviceLabels.hub"},
        {R"({"http": {"caFile": 5}})", "http.caFile"},
        {R"({"http": {"loopbackHosts": {"acme.test": 70000}}})", "http.loopbackHosts.acme.test"},
        {R"({"http": {"loopbackHosts": {"acme.test": "8443"}}})", "http.loopbackHosts.acme.test"},
        {R"({"http": {"allowPlainHttpToLoopback": "yes"}})", "http.allowPlainHttpToLoopback"},
        {R"({"http": {"loopbackHostsOnly": 1}})", "http.loopbackHostsOnly"},
        // No limit at all is not offered: 0 would let a silent server hold a request for ever.
        {R"({"http": {"connectTimeoutSeconds": 0}})", "http.connectTimeoutSeconds"},
        {R"({"http": {"connectTimeoutSeconds": "10"}})", "http.connectTimeoutSeconds"},
        {R"({"http": {"stallTimeoutSeconds": 2.5}})", "http.stallTimeoutSeconds"},
        {R"({"http": {"stallTimeoutSeconds": 3601}})", "http.stallTimeoutSeconds"},
        {R"({"http": {"stallTimeoutSeconds": -1}})", "http.stallTimeoutSeconds"},
        {R"({"dataFolder": ["a"]})", "dataFolder"},
        {R"({"launcher": {"registry": false}})", "launcher.registry"},
        {R"({"handoff": {"trustedDomains": "acme.test"}})", "handoff.trustedDomains"},
        {R"({"handoff": {"trustedDomains": ["acme.test", 3]}})", "handoff.trustedDomains"},
        // The room credential comes from the platform; a file holding one is refused unread.
        {std::string{R"({"realtime": {"password": ")"} + ROOM_PASSWORD +
             R"(", "subjectPrefix": "orvel.>"}})",
         "realtime.password"},
        {R"({"realtime": {"url": "nats://127.0.0.1:4222", "user": "headset"}})", "realtime.user"},
        {R"({"realtime": {"subjectPrefix": "orvel.>"}})", "realtime.subjectPrefix"},
        {R"({"realtime": {"subjectPrefix": "a..b"}})", "realtime.subjectPrefix"},
        {R"({"realtime": {"url": 4222}})", "realtime.url"},
        {R"({"audio": {"output": "loud"}})", "audio.output"},
        {R"({"audio": "pulse"})", "audio"},
        // A budget of nothing, or none, would refuse everything or nothing.
        {R"({"http": {"maxMemoryAnswerMegabytes": 0}})", "http.maxMemoryAnswerMegabytes"},
        {R"({"media": {"maxAudioMegabytes": 65537}})", "media.maxAudioMegabytes"},
        {R"({"media": {"maxVideoFrameMegabytes": 1.5}})", "media.maxVideoFrameMegabytes"},
        {R"({"media": {"maxImageMegabytes": "256"}})", "media.maxImageMegabytes"},
        {R"({"media": 5})", "media"},
        {R"({"models": {"maxObjects": 0}})", "models.maxObjects"},
        {R"({"models": {"maxObjects": 1000001}})", "models.maxObjects"},
        {R"({"models": {"maxObjects": 18446744073709551615}})", "models.maxObjects"},
        {R"({"models": {"maxObjects": "many"}})", "models.maxObjects"},
        {R"({"models": {"maxObjects": 2.5}})", "models.maxObjects"},
        {R"({"models": []})", "models"},
    };
    std::filesystem::path file = folder.Path() / "settings.json";
    for (const Case& item : cases) {
        // Adds the JSON of the current case to a failure message, since the loop makes all cases
        // fail on the same lines.
        SCOPED_TRACE(item.text);
        WriteFile(file, item.text);
        // A fresh capture for each case, so log text from one case cannot fail the next.
        LogCapture capture;
        auto loaded = Settings::LoadFile(file);
        // A fatal check: if one malformed text is accepted, the test ends here and the later cases
        // do not run, because there would be no error text to inspect.
        ASSERT_FALSE(loaded);
        EXPECT_NE(loaded.ErrorText().find(item.expected), std::string::npos) << loaded.ErrorText();
        EXPECT_NE(loaded.ErrorText().find(file.string()), std::string::npos) << loaded.ErrorText();
        // Both secrets are searched for in every case, in the error as well as in the log, since a
        // message kept clean in one place could still carry the value in the other.
        for (const char* secret : {CLIENT_SECRET, ROOM_PASSWORD}) {
            EXPECT_EQ(loaded.ErrorText().find(secret), std::string::npos) << loaded.ErrorText();
            EXPECT_EQ(capture.Text().find(secret), std::string::npos);
        }
    }
}

TEST_F(SettingsTest, AssetsComeFromTheFileThenFromTheResourcesFolder) {
    // Assets outside the settings file are expected in the "settings" folder below ORVEL_ASSETS,
    // one JSON file per name.
    std::filesystem::path settingsAssets = folder.Path() / "assets" / "settings";
    std::filesystem::create_directories(settingsAssets);
    WriteFile(settingsAssets / "ORVEL Configuration.json",
              R"({"sandboxClientID": "from-resources"})");
    WriteFile(settingsAssets / "Other.json", R"({"value": 1})");
    WriteFile(settingsAssets / "Broken.json", R"({"value": )");
    // A readable file one level above the asset folder. Because it exists, "../Outside" below can
    // only give nothing if the name itself is refused, not because the file is absent.
    WriteFile(folder.Path() / "assets" / "Outside.json", R"({"value": "outside"})");

    auto fromResources = Settings::Parse("{}", folder.Path());
    ASSERT_TRUE(fromResources);
    EXPECT_EQ(fromResources.Value().ResourcesFolder(), folder.Path() / "assets");
    EXPECT_EQ(fromResources.Value().LoadAsset("ORVEL Configuration"),
              nlohmann::json::parse(R"({"sandboxClientID": "from-resources"})"));

    // The same asset name now exists in both places, and the settings file must win. "Other" is
    // missing from the file and still comes from the folder, so the choice is made per name.
    auto fromFile = Settings::Parse(
        R"({"assets": {"ORVEL Configuration": {"sandboxClientID": "from-file"}}})", folder.Path());
    ASSERT_TRUE(fromFile);
    const Settings& settings = fromFile.Value();
    EXPECT_EQ((*settings.LoadAsset("ORVEL Configuration"))["sandboxClientID"], "from-file");
    EXPECT_EQ((*settings.LoadAsset("Other"))["value"], 1);

    LogCapture capture;
    // Truncated JSON gives no asset, like a missing one, but is also logged as an error with the
    // file name.
    EXPECT_EQ(settings.LoadAsset("Broken"), std::nullopt);
    EXPECT_TRUE(capture.Contains("Broken.json", LogLevel::Error));
    // None of these names may lead to a file. "../settings/Other" would arrive at an existing
    // asset once its path is resolved, so the refusal has to look at the name and not only at
    // where it ends up.
    for (const char* name :
         {"Missing", "", ".", "..", "../Outside", "../settings/Other", "/etc/passwd"}) {
        EXPECT_EQ(settings.LoadAsset(name), std::nullopt) << name;
    }
    // The explicit length of 7 keeps the zero byte and the "x" after it. Cut at the zero byte, the
    // name would read "Other", which exists, so a lookup through a C string would wrongly find it.
    EXPECT_EQ(settings.LoadAsset(std::string{"Other\0x", 7}), std::nullopt);
}

TEST_F(SettingsTest, CurrentIsReplacedWhileEarlierReadersKeepTheirCopy) {
    auto parsed = Settings::Parse(R"({"serviceLabels": {"hub": "first"}})", folder.Path());
    ASSERT_TRUE(parsed);
    Settings::SetCurrent(parsed.Value());
    // Held across the replacement below: the object behind it must stay alive and unchanged, so
    // code that has fetched the settings can go on using one consistent set.
    auto earlier = Settings::Current();
    EXPECT_EQ(earlier->ServiceLabel("hub"), "first");

    // Replaces the settings under the earlier reader, and also leaves the defaults current when
    // the test ends.
    Settings::SetCurrent(Settings{});
    EXPECT_EQ(Settings::Current()->ServiceLabel("hub"), "hub");
    EXPECT_EQ(earlier->ServiceLabel("hub"), "first");
}

}  // namespace
}  // namespace engine::platform
