#include "engine/platform/AppLauncher.h"

#include "engine/core/RegularFile.h"
#include "engine/platform/LaunchExtras.h"

#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace engine::platform {
namespace {

// Package names are dot-joined segments of letters, digits and '_', so a manifest path formed
// from one stays inside the registry.
bool IsSafeFileStem(const std::string& name) {
    if (name.empty() || name.size() > 255 || name.front() == '.') return false;
    for (char character : name) {
        bool allowed =
            (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
            (character >= '0' && character <= '9') || character == '_' || character == '.';
        if (!allowed) return false;
    }
    // Dots may only stand singly: "com.example.app" passes and "com..app" does not.
    return name.find("..") == std::string::npos;
}

}  // namespace

AppLauncher::AppLauncher(std::filesystem::path registry) : registry(std::move(registry)) {}

std::optional<LaunchIntent> AppLauncher::FindLaunchIntent(const std::string& packageName) const {
    if (!IsSafeFileStem(packageName)) return std::nullopt;
    // A manifest is a few lines; anything but a small regular file in its place is no app.
    Result<std::string> text = RegularFile::Read(registry / (packageName + ".json"), 64 * 1024);
    if (!text) return std::nullopt;
    nlohmann::json manifest = nlohmann::json::parse(text.Value(), nullptr, false);
    if (!manifest.is_object()) return std::nullopt;
    auto program = manifest.find("program");
    if (program == manifest.end() || !program->is_array() || program->empty()) return std::nullopt;
    LaunchIntent intent{packageName, {}};
    for (const auto& argument : *program) {
        if (!argument.is_string()) return std::nullopt;
        intent.arguments.push_back(argument.get<std::string>());
    }
    const std::string& executable = intent.arguments.front();
    if (!std::filesystem::path(executable).is_absolute() || access(executable.c_str(), X_OK) != 0) {
        return std::nullopt;
    }
    return intent;
}

Status AppLauncher::Start(const LaunchIntent& intent,
                          const std::map<std::string, std::string>& extras) const {
    auto environment = LaunchExtras::ChildEnvironment(extras);
    if (!environment) return engine::Failure("a launch extra has an invalid name");
    std::vector<char*> argv;
    for (const auto& argument : intent.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& entry : *environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    // The app gets its standard streams and nothing else of the headset: every other
    // descriptor (the room's authenticated socket, the platform's TLS connections, the log) is
    // closed in the child before the program starts. Closing them there, rather than marking
    // each close-on-exec, also covers the sockets libraries open without that flag.
    posix_spawn_file_actions_t actions;
    if (int error = posix_spawn_file_actions_init(&actions); error != 0)
        return engine::Failure(intent.arguments.front() + ": " + std::strerror(error));
    int error = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    pid_t child = 0;
    if (error == 0)
        error = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return engine::Failure(intent.arguments.front() + ": " + std::strerror(error));
    // The app runs on its own; this thread only collects its exit status.
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return engine::Ok();
}

}  // namespace engine::platform
