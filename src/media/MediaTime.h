#pragma once

#include <string>

// The time labels of the audio and video players.
namespace MediaTime {
// `seconds` rounded to the millisecond: "hh:mm:ss" from an hour on; else "ss.mmm" when the
// media is shorter than 10 s; else "mm:ss". The hour test looks at the (rounded) value shown, the
// 10 s test at the media's length, so one label can mix forms. Negative or non-finite values show
// as 0.
std::string Format(double seconds, double length);
}  // namespace MediaTime
