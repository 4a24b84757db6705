#pragma once

namespace engine::platform {

class AppFolders;
class CredentialStore;
class LaunchExtras;
class MemoryCredentialStore;
class Preferences;
class SecretServiceCredentialStore;
class Settings;
class SettingsResult;
class Status;
struct HttpSettings;
struct RealtimeSettings;

}  // namespace engine::platform
