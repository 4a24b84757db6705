#pragma once

#include "engine/platform/Settings.h"

// Makes `settings` the headset's settings: the current settings asset source, service labels and
// folders, and the https client's trust and loopback mapping. Returns false (logged) when the
// client could not take them.
bool ApplyAppSettings(engine::platform::Settings settings);
