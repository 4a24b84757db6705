/*
 * Converts between an instant with its UTC offset and ISO 8601 text, and shifts and compares such
 * times. Format adds the offset to the UTC instant to get the local fields, and Parse subtracts it
 * again. Parse reads from left to right with one position that its helpers move forward only on
 * success. Each field must match in turn and nothing may be left over, so a partly readable text
 * gives no time at all.
 */
#include "src/signin/common/LocalDateTime.h"

#include <charconv>
#include <chrono>
#include <cstdio>

namespace LocalDateTime {
namespace {

using namespace std::chrono;

// Reads exactly `digits` decimal digits at `position`.
std::optional<int> Digits(std::string_view text, std::size_t& position, std::size_t digits) {
    if (position + digits > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t index = 0; index < digits; ++index) {
        char character = text[position + index];
        if (character < '0' || character > '9') return std::nullopt;
        value = value * 10 + (character - '0');
    }
    position += digits;
    return value;
}

bool Expect(std::string_view text, std::size_t& position, char wanted) {
    if (position >= text.size() || text[position] != wanted) return false;
    ++position;
    return true;
}

// Floors instead of truncating, so instants before 1970 also go to the earlier second: -0.5 s
// gives -1, not 0.
long long WholeSeconds(const engine::WallTime& time) {
    return floor<seconds>(time.utc.time_since_epoch()).count();
}

}  // namespace

std::string Format(const engine::WallTime& time, Fraction fraction) {
    auto local = time.utc + time.utcOffset;
    // Flooring to the day keeps the remaining time of day from going negative for dates before
    // 1970.
    auto day = floor<days>(local);
    year_month_day date{day};
    hh_mm_ss clock{floor<nanoseconds>(local - day)};
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lld",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<long long>(clock.hours().count()),
                  static_cast<long long>(clock.minutes().count()),
                  static_cast<long long>(clock.seconds().count()));
    std::string result = text;
    // 5,000,000 ns make 50,000 ticks, padded to "0050000" and trimmed to ".005"; without the
    // padding to seven digits the value would read as ".5". Anything below 100 ns is cut off.
    long long ticks = clock.subseconds().count() / 100;  // units of 100 ns
    if (fraction == Fraction::WhenNotZero && ticks != 0) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%07lld", ticks);
        std::string part = digits;
        while (!part.empty() && part.back() == '0') part.pop_back();
        result += "." + part;
    }
    long long offset = time.utcOffset.count();
    char sign = offset < 0 ? '-' : '+';
    // The sign is held apart so that the division works on a positive number: -12600 gives '-', 3
    // and 30, written "-03:30".
    if (offset < 0) offset = -offset;
    // The buffer can be used again because result already holds its own copy of the date and time.
    std::snprintf(text, sizeof text, "%c%02lld:%02lld", sign, offset / 3600, (offset % 3600) / 60);
    return result + text;
}

std::optional<engine::WallTime> Parse(std::string_view text) {
    std::size_t position = 0;
    auto year = Digits(text, position, 4);
    if (!year || !Expect(text, position, '-')) return std::nullopt;
    auto month = Digits(text, position, 2);
    if (!month || !Expect(text, position, '-')) return std::nullopt;
    auto day = Digits(text, position, 2);
    if (!day || !Expect(text, position, 'T')) return std::nullopt;
    auto hour = Digits(text, position, 2);
    if (!hour || !Expect(text, position, ':')) return std::nullopt;
    auto minute = Digits(text, position, 2);
    if (!minute || !Expect(text, position, ':')) return std::nullopt;
    auto second = Digits(text, position, 2);
    if (!second) return std::nullopt;
    nanoseconds fraction{0};
    if (position < text.size() && text[position] == '.') {
        ++position;
        std::size_t start = position;
        long long value = 0;
        long long scale = 1'000'000'000;
        while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
            // Each digit is worth a tenth of the one before: ".25" adds 2 x 100,000,000 and 5 x
            // 10,000,000 ns. After nine digits scale is 1, and further digits are skipped without
            // effect.
            if (scale > 1) {
                scale /= 10;
                value += (text[position] - '0') * scale;
            }
            ++position;
        }
        // A "." must be followed by at least one digit.
        if (position == start) return std::nullopt;
        fraction = nanoseconds{value};
    }
    seconds offset{0};
    // The empty branch is deliberate: Expect has already moved past the 'Z', and the offset stays
    // zero.
    if (Expect(text, position, 'Z')) {
    } else if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        int sign = text[position] == '-' ? -1 : 1;
        ++position;
        auto offsetHours = Digits(text, position, 2);
        if (!offsetHours || !Expect(text, position, ':')) return std::nullopt;
        auto offsetMinutes = Digits(text, position, 2);
        // Hours and minutes are limited separately, so offsets up to 18:59 pass in either
        // direction.
        if (!offsetMinutes || *offsetHours > 18 || *offsetMinutes > 59) return std::nullopt;
        offset = seconds{sign * (*offsetHours * 3600 + *offsetMinutes * 60)};
    } else {
        return std::nullopt;
    }
    if (position != text.size()) return std::nullopt;
    year_month_day date{std::chrono::year{*year}, std::chrono::month{static_cast<unsigned>(*month)},
                        std::chrono::day{static_cast<unsigned>(*day)}};
    // The clock counts nanoseconds in 64 bits: years far outside its range cannot be kept.
    if (*year < 1900 || *year > 2200) return std::nullopt;
    // Digits checks only the count of digits, so ranges are checked here. ok() refuses days the
    // month lacks, such as 30 February, and a leap second written as 60 is refused too.
    if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    auto local = sys_days{date} + hours{*hour} + minutes{*minute} + seconds{*second} + fraction;
    engine::WallTime time;
    // Local time less the offset is UTC: 09:15:02+01:00 is kept as 08:15:02. The cast drops what
    // is finer than the system clock's tick.
    time.utc = time_point_cast<system_clock::duration>(local - offset);
    time.utcOffset = offset;
    return time;
}

engine::WallTime AddSeconds(const engine::WallTime& time, long long secondsToAdd) {
    engine::WallTime moved = time;
    moved.utc += seconds{secondsToAdd};
    return moved;
}

// Fractions are dropped on both sides, so 10:00:00.2 still counts as at or after 10:00:00.9.
bool AtOrAfter(const engine::WallTime& time, const engine::WallTime& now) {
    return WholeSeconds(time) >= WholeSeconds(now);
}

}  // namespace LocalDateTime
