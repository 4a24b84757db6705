/*
 * Declares platform types by name so that headers can refer to them without their definitions.
 */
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

struct RealtimeSettings;

}  // namespace engine::platform
