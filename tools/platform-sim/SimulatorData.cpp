/*
 * Loads the simulator's fixed data from three JSON files in one folder and answers lookups over
 * it. LoadSimulatorData parses all the files first, then checks the service labels, then builds
 * the environments with their users, and the clients last. It reports a problem through the
 * result's error text, and the data beside a non-empty error may be only partly filled. The
 * lookups are linear scans that return pointers into the vectors, or null when nothing matches, so
 * a pointer lasts only while those vectors stay unchanged.
 */
#include "tools/platform-sim/SimulatorData.h"

#include <fstream>
#include <set>

namespace platformsim {
namespace {

// Parsing runs with exceptions turned off, so bad syntax yields a discarded value that is turned
// into an error text here. Only syntax is checked; a wrong shape shows up later, when the loader
// reads the fields.
bool ReadJsonFile(const std::filesystem::path& path, nlohmann::json& out, std::string& error) {
    std::ifstream stream(path);
    if (!stream) {
        error = "cannot read " + path.string();
        return false;
    }
    out = nlohmann::json::parse(stream, nullptr, false);
    if (out.is_discarded()) {
        error = path.string() + " is not valid JSON";
        return false;
    }
    return true;
}

// A domain must be a plain host name: it becomes part of certificate names and host matching.
bool IsHostName(const std::string& text) {
    // 253 is the longest a DNS name can be in text form. The empty test must come first, since
    // front() and back() need at least one character.
    if (text.empty() || text.size() > 253 || text.front() == '.' || text.back() == '.') {
        return false;
    }
    for (char character : text) {
        // Upper case is refused because lookups compare domains byte for byte: "Lab.test" fails
        // here, "lab.test" passes.
        bool allowed = (character >= 'a' && character <= 'z') ||
                       (character >= '0' && character <= '9') || character == '-' ||
                       character == '.';
        if (!allowed) return false;
    }
    // Two dots in a row would mean an empty label, as in "a..b".
    return text.find("..") == std::string::npos;
}

}  // namespace

const Environment* SimulatorData::FindEnvironment(const std::string& domain) const {
    for (const Environment& environment : environments) {
        if (environment.domain == domain) return &environment;
    }
    return nullptr;
}

// Handles are looked up inside one environment only, so the same handle in two domains names two
// separate users.
const User* SimulatorData::FindUser(const std::string& domain, const std::string& handle) const {
    const Environment* environment = FindEnvironment(domain);
    if (environment == nullptr) return nullptr;
    for (const User& user : environment->users) {
        if (user.handle == handle) return &user;
    }
    return nullptr;
}

const Client* SimulatorData::FindClient(const std::string& clientId) const {
    for (const Client& client : clients) {
        if (client.clientId == clientId) return &client;
    }
    return nullptr;
}

const Client* SimulatorData::FindClientByName(const std::string& name) const {
    for (const Client& client : clients) {
        if (client.name == name) return &client;
    }
    return nullptr;
}

SimulatorDataResult LoadSimulatorData(const std::filesystem::path& folder) {
    SimulatorDataResult result;
    SimulatorData& data = result.data;
    data.folder = folder;
    nlohmann::json environments, clients, users;
    // The chain stops at the first file that fails, so the error names that file.
    if (!ReadJsonFile(folder / "environments.json", environments, result.error) ||
        !ReadJsonFile(folder / "clients.json", clients, result.error) ||
        !ReadJsonFile(folder / "users.json", users, result.error)) {
        return result;
    }
    try {
        // These defaults are set before the file's own labels are laid over them, so all three
        // keys exist even if the file renames only one. StudioService reads "devices" with at()
        // and relies on this.
        data.serviceLabels = {{"studio", "studio"}, {"devices", "devices"}, {"hub", "hub"}};
        if (environments.contains("serviceLabels")) {
            for (const auto& [service, label] : environments.at("serviceLabels").items()) {
                data.serviceLabels[service] = label.get<std::string>();
            }
        }
        // Uniqueness is tested on the merged map, so a new label can also clash with a default.
        // With {"hub": "studio"}, the map's key order visits hub first, which takes "studio", and
        // the error then names the studio service.
        std::set<std::string> labels;
        for (const auto& [service, label] : data.serviceLabels) {
            // A label is a single part of a host name, so a dot, which IsHostName allows, is
            // refused here.
            if (!IsHostName(label) || label.find('.') != std::string::npos ||
                !labels.insert(label).second) {
                result.error = "service label of \"" + service + "\" is not a unique host label";
                return result;
            }
        }
        for (const nlohmann::json& entry : environments.at("environments")) {
            Environment environment;
            environment.domain = entry.at("domain").get<std::string>();
            // A missing name falls back to the domain.
            environment.name = entry.value("name", environment.domain);
            // The environment is appended only at the end of each pass, so this lookup sees just
            // the earlier ones and finds a repeated domain.
            if (!IsHostName(environment.domain) ||
                data.FindEnvironment(environment.domain) != nullptr) {
                result.error = "environment \"" + environment.domain +
                               "\" is not a unique lower-case host name";
                return result;
            }
            // users.json is keyed by domain. An environment without a key there simply has no
            // users, and a key that matches no environment is ignored.
            if (users.contains(environment.domain)) {
                for (const nlohmann::json& userEntry : users.at(environment.domain)) {
                    User user;
                    // The profile is kept whole, and the handle is read out of it rather than
                    // stored separately in the file, so the two can't disagree.
                    user.profile = userEntry.at("profile");
                    user.handle = user.profile.at("handle").get<std::string>();
                    user.pin = userEntry.at("pin").get<std::string>();
                    environment.users.push_back(std::move(user));
                }
            }
            data.environments.push_back(std::move(environment));
        }
        for (const nlohmann::json& entry : clients.at("clients")) {
            data.clients.push_back({entry.at("name").get<std::string>(),
                                    entry.at("clientId").get<std::string>(),
                                    entry.at("clientSecret").get<std::string>()});
        }
    } catch (const nlohmann::json::exception& exception) {
        // Missing keys and wrong value types from at() and get() in the block above all end here,
        // as one error text.
        result.error = "data in " + folder.string() + " is malformed: " + exception.what();
        return result;
    }
    if (data.environments.empty()) result.error = "no environments in " + folder.string();
    if (data.FindClientByName("sandbox") == nullptr) {
        result.error = "clients.json has no \"sandbox\" client";
    }
    return result;
}

}  // namespace platformsim
