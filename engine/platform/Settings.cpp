/*
 * Builds the deployment settings by laying a JSON file over defaults taken from the environment,
 * and hands them out process-wide. Load finds the file, LoadFile reads it with a size bound and
 * Parse turns the text into a document, which ReadDocument copies section by section into a
 * freshly constructed Settings. One SettingsReader runs through the whole document and keeps the
 * first error, in which case Parse returns that error and no settings. Loading does not install
 * the result: SetCurrent must be called before Current returns it.
 */
#include "engine/platform/Settings.h"

#include "engine/core/AsciiText.h"
#include "engine/core/Log.h"
#include "engine/core/RegularFile.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <regex>

#ifndef ORVEL_DEFAULT_ASSETS_FOLDER
#define ORVEL_DEFAULT_ASSETS_FOLDER "assets"
#endif

namespace engine::platform {

namespace {

using nlohmann::json;

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string{value} : std::string{};
}

std::filesystem::path HomeFolder() {
    std::string home = Environment("HOME");
    if (!home.empty()) return home;
    // Without HOME the user database answers. Its entry lies in static storage that a later lookup
    // may overwrite, so the folder is copied into the returned path at once.
    if (const passwd* entry = ::getpwuid(::getuid());
        entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return "/";
}

// An XDG base folder from its variable, or the fallback under the home folder. The base
// directory rules ignore relative values.
std::filesystem::path XdgFolder(const char* variable, const char* fallbackUnderHome) {
    std::filesystem::path value = Environment(variable);
    if (!value.empty() && value.is_absolute()) return value;
    return HomeFolder() / fallbackUnderHome;
}

// "~" and "~/..." name the home folder; other relative paths are taken from `baseFolder`.
std::filesystem::path ResolvePath(const std::string& text,
                                  const std::filesystem::path& baseFolder) {
    std::filesystem::path path;
    if (text == "~") {
        path = HomeFolder();
    } else if (text.rfind("~/", 0) == 0) {
        // The slash goes with the tilde: joining a path that starts with "/" would replace the
        // home folder instead of extending it.
        path = HomeFolder() / text.substr(2);
    } else {
        path = text;
        if (path.is_relative()) path = baseFolder / path;
    }
    // Works on the text alone, so the path need not exist and symbolic links are not followed:
    // "../certs/ca.pem" under /etc/orvel becomes /etc/certs/ca.pem.
    return path.lexically_normal();
}

std::filesystem::path DefaultResourcesFolder() {
    std::string fromEnvironment = Environment("ORVEL_ASSETS");
    return fromEnvironment.empty() ? std::filesystem::path{ORVEL_DEFAULT_ASSETS_FOLDER}
                                   : std::filesystem::path{fromEnvironment};
}

// The error texts in the readers below spell these limits out as numbers, so a changed limit needs
// its text changed too.
constexpr long long MAX_TIME_LIMIT_SECONDS = 3600;
// Memory budgets are whole megabytes (MiB), at most 64 GiB.
constexpr long long MAX_MEGABYTES = 65536;
constexpr std::uint64_t MEGABYTE = 1024 * 1024;
// A settings file or asset holds a few KB; the bound keeps a device or a huge file named in its
// place from being read without end.
constexpr std::uint64_t MAX_SETTINGS_FILE_BYTES = 1u << 20;

// Reads members of a settings document, keeping the first field of the wrong kind. Error texts
// name the field and the expected kind, never its value.
class SettingsReader {
public:
    // Empty while all is well. Once set, Member and the Read methods do nothing, so the document
    // can be read on without a check after each field.
    std::string error;

    // The member `name` of `object` when it is present; records an error when it is not of
    // the given kind.
    const json* Member(const json& object, const char* name, json::value_t kind,
                       const std::string& where, const char* kindText) {
        auto found = object.find(name);
        if (found == object.end() || !error.empty()) return nullptr;
        // The match is exact: null counts as a wrong kind, not as absent. The parser stores 5 as
        // unsigned and -5 as signed, two separate kinds, so the whole-number readers look their
        // field up themselves.
        if (found->type() != kind) {
            Fail(where, kindText);
            return nullptr;
        }
        return &*found;
    }

    void Fail(const std::string& where, const char* kindText) {
        if (error.empty()) error = "\"" + where + "\" must be " + kindText;
    }

    // An absent member leaves `target` as it was, which is how a default survives; an empty string
    // in the file does overwrite it.
    void ReadString(const json& object, const char* name, const std::string& where,
                    std::string& target) {
        if (const json* value = Member(object, name, json::value_t::string, where, "a string")) {
            target = value->get<std::string>();
        }
    }

    // A time limit: a whole number of seconds from 1 to an hour. No limit at all is not offered,
    // since a silent server would then hold a request for ever.
    void ReadSeconds(const json& object, const char* name, const std::string& where, int& target) {
        auto found = object.find(name);
        if (found == object.end() || !error.empty()) return;
        // The kind is tested first because get would throw on a string, and 2.5 is not an integer
        // kind. An unsigned value too large for long long, such as 9223372036854775808, turns
        // negative when read and fails the lower bound.
        if (!found->is_number_integer() || found->get<long long>() < 1 ||
            found->get<long long>() > MAX_TIME_LIMIT_SECONDS) {
            Fail(where, "a whole number of seconds from 1 to 3600");
            return;
        }
        target = found->get<int>();
    }

    // A whole number of megabytes from 1 to MAX_MEGABYTES.
    void ReadMegabytes(const json& object, const char* name, const std::string& where,
                       int& target) {
        auto found = object.find(name);
        if (found == object.end() || !error.empty()) return;
        if (!found->is_number_integer() || found->get<long long>() < 1 ||
            found->get<long long>() > MAX_MEGABYTES) {
            Fail(where, "a whole number of megabytes from 1 to 65536");
            return;
        }
        target = found->get<int>();
    }
};

// A settings asset name becomes a file name, so it may not reach outside the settings folder.
bool IsSafeAssetName(std::string_view name) {
    // A NUL is refused because the system takes the path as a C string: the name would end there
    // and the ".json" added after it would be lost.
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// Guards the pointer below, not the settings behind it: those are const, so a holder of the shared
// pointer reads them without the lock.
std::mutex currentMutex;
std::shared_ptr<const Settings> currentSettings;

}  // namespace

// Members are initialised in the order the class declares them, so dataFolder must stay declared
// ahead of launcherRegistry, which is built from it. With HOME=/home/a and no XDG_DATA_HOME they
// become /home/a/.local/share/orvel3d and its apps subfolder.
Settings::Settings()
    : serviceLabels{{"studio", "studio"}, {"devices", "devices"}, {"hub", "hub"}},
      dataFolder{XdgFolder("XDG_DATA_HOME", ".local/share") / "orvel3d"},
      launcherRegistry{dataFolder / "apps"},
      resourcesFolder{DefaultResourcesFolder()} {}

std::filesystem::path Settings::DefaultFile() {
    std::string explicitFile = Environment("ORVEL_SETTINGS");
    if (!explicitFile.empty()) return explicitFile;
    return XdgFolder("XDG_CONFIG_HOME", ".config") / "orvel3d" / "settings.json";
}

Result<Settings> Settings::Load() {
    return LoadFile(DefaultFile());
}

Result<Settings> Settings::LoadFile(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        log::Info("No settings file at " + file.string() + "; using the defaults");
        return Settings{};
    }
    Result<std::string> content = RegularFile::Read(file, MAX_SETTINGS_FILE_BYTES);
    if (!content) return engine::Failure("Cannot read the settings file: " + content.ErrorText());
    // Made absolute so that relative paths in the file do not hang on the working directory:
    // "conf/settings.json" started from /opt/app gives the base folder /opt/app/conf. If that
    // fails, the folder is taken from the path as given.
    std::filesystem::path absolute = std::filesystem::absolute(file, error);
    auto parsed = Parse(content.Value(), (error ? file : absolute).parent_path());
    if (!parsed)
        return engine::Failure("Settings file " + file.string() + ": " + parsed.ErrorText());
    Settings settings = std::move(parsed).Value();
    // The files the settings name are read with a bound too; checked here so that a device or an
    // oversized file in their place stops the start with this error, not the https client later.
    // A CA file that is missing is left to the client, which reports it as it configures.
    if (const std::string& caFile = settings.http.caFile;
        !caFile.empty() && std::filesystem::exists(caFile, error)) {
        if (auto read = RegularFile::Read(caFile, HttpSettings::MAX_CA_FILE_BYTES); !read) {
            return engine::Failure("Settings file " + file.string() +
                                   ": \"http.caFile\" cannot be used: " + read.ErrorText());
        }
    }
    settings.sourceFile = file;
    log::Info("Settings read from " + file.string());
    return std::move(settings);
}

Result<Settings> Settings::Parse(std::string_view text, const std::filesystem::path& baseFolder) {
    json document;
    try {
        document = json::parse(text);
    } catch (const json::parse_error& error) {
        // The parser's own message quotes the text near the fault, which may be the client
        // secret; only the position is reported.
        size_t offset = std::min<size_t>(error.byte > 0 ? error.byte - 1 : 0, text.size());
        // error.byte counts from 1, so one was taken off for an index, and the clamp keeps a fault
        // at the end of the text inside it. `before` is the text ahead of the fault.
        std::string_view before = text.substr(0, offset);
        size_t line = 1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
        size_t lineStart = before.rfind('\n');
        size_t column = offset - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
        return engine::Failure("not valid JSON at line " + std::to_string(line) + ", column " +
                               std::to_string(column));
    }
    Settings settings;
    if (std::string error = settings.ReadDocument(document, baseFolder); !error.empty()) {
        return engine::Failure(error);
    }
    return std::move(settings);
}

// The order matters where one section builds on another, as launcher does on dataFolder, and
// members with no reader are passed over silently. Fields change as they are read, so after an
// error the object holds a mixture that must not be used.
std::string Settings::ReadDocument(const nlohmann::json& document,
                                   const std::filesystem::path& baseFolder) {
    if (!document.is_object()) return "the settings must be a JSON object";
    SettingsReader reader;
    if (const json* section =
            reader.Member(document, "assets", json::value_t::object, "assets", "an object")) {
        for (const auto& [name, asset] : section->items()) {
            if (!asset.is_object()) reader.Fail("assets." + name, "an object");
        }
        if (reader.error.empty()) assets = *section;
    }
    if (const json* section = reader.Member(document, "serviceLabels", json::value_t::object,
                                            "serviceLabels", "an object")) {
        for (const auto& [service, label] : section->items()) {
            // A label becomes part of a host name.
            static const std::regex HOST_LABEL{"[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*"};
            // The whole text must match: "studio-eu.v2" passes, while "", "a..b" and "a/b" fail.
            // The type test comes first, as get would throw on a value that is not a string.
            if (!label.is_string() || !std::regex_match(label.get<std::string>(), HOST_LABEL)) {
                reader.Fail("serviceLabels." + service, "a host name label");
            } else {
                serviceLabels.insert_or_assign(service, label.get<std::string>());
            }
        }
    }
    if (const json* section =
            reader.Member(document, "http", json::value_t::object, "http", "an object")) {
        std::string caFile;
        reader.ReadString(*section, "caFile", "http.caFile", caFile);
        if (!caFile.empty()) http.caFile = ResolvePath(caFile, baseFolder).string();
        if (const json* hosts = reader.Member(*section, "loopbackHosts", json::value_t::object,
                                              "http.loopbackHosts", "an object")) {
            for (const auto& [host, port] : hosts->items()) {
                bool valid = !host.empty() && port.is_number_integer() &&
                             port.get<long long>() >= 1 && port.get<long long>() <= 65535;
                if (!valid) {
                    reader.Fail("http.loopbackHosts." + host,
                                "a port from 1 to 65535 under a host name");
                } else {
                    // Names differing only in case share one entry. Object members come in sorted
                    // order with capitals first, so of "LocalHost" and "localhost" the second
                    // one's port is kept.
                    http.loopbackHosts.insert_or_assign(ToLowerAscii(host), port.get<int>());
                }
            }
        }
        if (const json* only = reader.Member(*section, "loopbackHostsOnly", json::value_t::boolean,
                                             "http.loopbackHostsOnly", "true or false")) {
            http.loopbackHostsOnly = only->get<bool>();
        }
        if (const json* plain =
                reader.Member(*section, "allowPlainHttpToLoopback", json::value_t::boolean,
                              "http.allowPlainHttpToLoopback", "true or false")) {
            http.allowPlainHttpToLoopback = plain->get<bool>();
        }
        reader.ReadSeconds(*section, "connectTimeoutSeconds", "http.connectTimeoutSeconds",
                           http.connectTimeoutSeconds);
        reader.ReadSeconds(*section, "stallTimeoutSeconds", "http.stallTimeoutSeconds",
                           http.stallTimeoutSeconds);
        // The budget is kept in bytes but written in megabytes. Converting the current value first
        // gives ReadMegabytes a number to leave alone when the field is absent.
        int answerMegabytes = static_cast<int>(http.maxMemoryAnswerBytes / MEGABYTE);
        reader.ReadMegabytes(*section, "maxMemoryAnswerMegabytes", "http.maxMemoryAnswerMegabytes",
                             answerMegabytes);
        http.maxMemoryAnswerBytes = static_cast<std::uint64_t>(answerMegabytes) * MEGABYTE;
    }
    std::string dataText;
    reader.ReadString(document, "dataFolder", "dataFolder", dataText);
    if (!dataText.empty()) dataFolder = ResolvePath(dataText, baseFolder);
    // The constructor derived this from the default data folder, so it is derived again now that
    // dataFolder is final, and before the launcher section, whose own value must win. A dataFolder
    // of "/srv/x" gives /srv/x/apps.
    launcherRegistry = dataFolder / "apps";
    if (const json* section =
            reader.Member(document, "launcher", json::value_t::object, "launcher", "an object")) {
        std::string registryText;
        reader.ReadString(*section, "registry", "launcher.registry", registryText);
        if (!registryText.empty()) launcherRegistry = ResolvePath(registryText, baseFolder);
    }
    if (const json* section =
            reader.Member(document, "handoff", json::value_t::object, "handoff", "an object")) {
        if (const json* domains = reader.Member(*section, "trustedDomains", json::value_t::array,
                                                "handoff.trustedDomains", "an array of domains")) {
            for (const json& domain : *domains) {
                if (!domain.is_string() || domain.get<std::string>().empty()) {
                    reader.Fail("handoff.trustedDomains", "an array of domains");
                } else {
                    trustedHandoffDomains.push_back(ToLowerAscii(domain.get<std::string>()));
                }
            }
        }
    }
    if (const json* section =
            reader.Member(document, "audio", json::value_t::object, "audio", "an object")) {
        reader.ReadString(*section, "output", "audio.output", audioOutput);
        if (audioOutput != "auto" && audioOutput != "pulse" && audioOutput != "null")
            reader.Fail("audio.output", "\"auto\", \"pulse\" or \"null\"");
    }
    if (const json* section =
            reader.Member(document, "media", json::value_t::object, "media", "an object")) {
        reader.ReadMegabytes(*section, "maxAudioMegabytes", "media.maxAudioMegabytes",
                             media.maxAudioMegabytes);
        reader.ReadMegabytes(*section, "maxVideoFrameMegabytes", "media.maxVideoFrameMegabytes",
                             media.maxVideoFrameMegabytes);
        reader.ReadMegabytes(*section, "maxImageMegabytes", "media.maxImageMegabytes",
                             media.maxImageMegabytes);
    }
    if (const json* section =
            reader.Member(document, "models", json::value_t::object, "models", "an object")) {
        if (auto found = section->find("maxObjects"); found != section->end()) {
            // The signed comparison comes first and turns away 0 and negatives, so the unsigned
            // one never sees -1 as a huge count.
            if (!found->is_number_integer() || found->get<long long>() < 1 ||
                found->get<unsigned long long>() > MOST_MODEL_MAX_OBJECTS) {
                reader.Fail("models.maxObjects", "a whole number from 1 to 1000000");
            } else {
                modelMaxObjects = found->get<std::uint64_t>();
            }
        }
    }
    if (const json* section =
            reader.Member(document, "realtime", json::value_t::object, "realtime", "an object")) {
        reader.ReadString(*section, "url", "realtime.url", realtime.url);
        // A room credential in a file would open the room to whoever reads it; it comes from
        // the platform after sign-in, so a file that still holds one is refused.
        for (const char* key : {"user", "password"}) {
            // Presence alone is refused, so even a null or empty value fails. The text completes
            // Fail's sentence: "realtime.user" must be left out, with the reason after it.
            if (reader.error.empty() && section->contains(key)) {
                reader.Fail(std::string("realtime.") + key,
                            "left out: the room credential comes from the platform");
            }
        }
        reader.ReadString(*section, "subjectPrefix", "realtime.subjectPrefix",
                          realtime.subjectPrefix);
        if (auto found = section->find("replicas"); found != section->end()) {
            if (!found->is_number_integer() || found->get<long long>() < 1 ||
                found->get<long long>() > 5) {
                reader.Fail("realtime.replicas", "a whole number from 1 to 5");
            } else {
                realtime.replicas = found->get<int>();
            }
        }
        // The prefix starts every room subject, so it may hold no wildcard, blank or empty token.
        static const std::regex SUBJECT_PREFIX{"[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]+)*"};
        // Within this section the check runs whether or not the file gave a prefix. "app.room_1"
        // passes; "", "app..x", "app.*" and "app." fail.
        if (reader.error.empty() && !std::regex_match(realtime.subjectPrefix, SUBJECT_PREFIX)) {
            reader.Fail("realtime.subjectPrefix",
                        "dot-separated tokens of letters, digits, '_' and '-'");
        }
    }
    return reader.error;
}

std::shared_ptr<const Settings> Settings::Current() {
    std::lock_guard lock{currentMutex};
    // Made on first use, under the lock, so that two threads asking at once get the same defaults.
    if (!currentSettings) currentSettings = std::make_shared<const Settings>();
    return currentSettings;
}

void Settings::SetCurrent(Settings settings) {
    // Built before the lock is taken, to keep the locked part short. Whoever already holds the
    // older pointer goes on reading the older settings until it calls Current again.
    auto replacement = std::make_shared<const Settings>(std::move(settings));
    std::lock_guard lock{currentMutex};
    currentSettings = std::move(replacement);
}

std::optional<nlohmann::json> Settings::LoadAsset(std::string_view name) const {
    if (!IsSafeAssetName(name)) return std::nullopt;
    // An entry in the settings file wins over a file in the resources folder. ReadDocument let
    // only objects in here, whereas the file below may hold JSON of any kind.
    if (auto found = assets.find(std::string{name}); found != assets.end()) return *found;

    std::filesystem::path file = resourcesFolder / "settings" / (std::string{name} + ".json");
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return std::nullopt;
    Result<std::string> text = RegularFile::Read(file, MAX_SETTINGS_FILE_BYTES);
    if (!text) {
        log::Error("Settings asset file cannot be read: " + text.ErrorText());
        return std::nullopt;
    }
    // With exceptions off, bad text yields a discarded value instead of throwing, so a broken
    // asset is logged and counts as absent.
    json asset = json::parse(text.Value(), nullptr, false);
    if (asset.is_discarded()) {
        log::Error("Settings asset file " + file.string() + " is not valid JSON");
        return std::nullopt;
    }
    return asset;
}

std::string Settings::ServiceLabel(std::string_view service) const {
    auto found = serviceLabels.find(service);
    return found == serviceLabels.end() ? std::string{service} : found->second;
}

}  // namespace engine::platform
