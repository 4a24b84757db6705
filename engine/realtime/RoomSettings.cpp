/*
 * Builds room settings from environment variables, leaving every field without a variable at its
 * default.
 */
#include "engine/realtime/RoomSettings.h"

#include <cstdlib>

namespace engine::realtime {
namespace {

void ReadVariable(const char* name, std::string& target) {
    // An unset and an empty variable both leave the target as it was, so an empty
    // ORVEL_NATS_PREFIX still gives "orvel".
    if (const char* value = std::getenv(name); value && *value) target = value;
}

}  // namespace

RoomSettings RoomSettings::FromEnvironment() {
    RoomSettings settings;
    ReadVariable("ORVEL_NATS_URL", settings.url);
    ReadVariable("ORVEL_NATS_USER", settings.user);
    ReadVariable("ORVEL_NATS_PASSWORD", settings.password);
    ReadVariable("ORVEL_NATS_PREFIX", settings.subjectPrefix);
    return settings;
}

}  // namespace engine::realtime
