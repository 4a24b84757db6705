#pragma once

namespace engine::platform {

class AppFolders;
class CredentialStore;
enum class CredentialBackend;
class LaunchExtras;
class MemoryCredentialStore;
class Preferences;
class SecretServiceCredentialStore;
class Settings;
class Status;
template <typename T>
class Result;

struct RealtimeSettings;

}  // namespace engine::platform
