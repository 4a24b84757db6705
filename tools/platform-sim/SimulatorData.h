#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace platformsim {

// A user of one environment. `profile` is served verbatim by the profile endpoints, so a data
// file can leave keys out or set them to null to reproduce what the platform sends.
struct User {
    std::string handle;
    std::string pin;
    nlohmann::json profile;
};

struct Environment {
    std::string domain;
    std::string name;
    std::vector<User> users;
};

// An app registered with the platform; the headset sends the sandbox pair.
struct Client {
    std::string name;
    std::string clientId;
    std::string clientSecret;
};

// What the simulator serves, read once at start from a folder of JSON files.
struct SimulatorData {
    std::filesystem::path folder;
    // Service key ("studio", "devices", "hub") to the host label that names it.
    std::map<std::string, std::string> serviceLabels;
    std::vector<Environment> environments;
    std::vector<Client> clients;

    const Environment* FindEnvironment(const std::string& domain) const;
    const User* FindUser(const std::string& domain, const std::string& handle) const;
    const Client* FindClient(const std::string& clientId) const;
    const Client* FindClientByName(const std::string& name) const;
};

struct SimulatorDataResult {
    SimulatorData data;
    std::string error;  // empty on success
};

// Reads environments.json, clients.json and users.json from `folder`.
SimulatorDataResult LoadSimulatorData(const std::filesystem::path& folder);

}  // namespace platformsim
