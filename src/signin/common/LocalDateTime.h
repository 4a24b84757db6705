#pragma once

#include "engine/core/Clock.h"

#include <optional>
#include <string>
#include <string_view>

// Local date and time as the sign-in stores it: ISO 8601 with the UTC offset in force
// ("2025-03-04T09:15:02+01:00"), which reads back to the same instant on any machine.
namespace LocalDateTime {

enum class Fraction { Omit, WhenNotZero };

// The text of `time`; with Fraction::WhenNotZero, fractional seconds (up to seven digits,
// trailing zeros dropped) follow the seconds when there are any.
std::string Format(const engine::WallTime& time, Fraction fraction = Fraction::Omit);
// Reads "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)" for the years 1900 to 2200; none for
// anything else.
std::optional<engine::WallTime> Parse(std::string_view text);
// `time` moved by whole seconds, keeping its offset.
engine::WallTime AddSeconds(const engine::WallTime& time, long long seconds);
// True when `time`, to the whole second, is at or after `now` to the whole second.
bool AtOrAfter(const engine::WallTime& time, const engine::WallTime& now);

}  // namespace LocalDateTime
