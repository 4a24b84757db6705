#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>

namespace engine::realtime {

// What the room client warns of about the messages it drops.
enum class RoomWarning {
    MalformedPresence,
    MalformedUnreliable,
    MalformedUpdate,
    MalformedStoredState,
    ForgedSender,
    NotTheOwner,
};

// Warnings about a room's messages, at most one line per kind, per sender and per second: the
// first at once, then one each second with the count of the others, for as long as they come.
// A peer sending garbage at full speed cannot fill the headset's log. Times are in seconds of
// the caller's clock.
class RoomWarnings {
public:
    // Senders beyond this many are counted together, as an unknown sender.
    static constexpr std::size_t MAXIMUM_SENDERS = 256;
    static constexpr double WINDOW_SECONDS = 1.0;

    // `sender` is a client id, -1 when unknown; `line` is the whole warning.
    void Warn(RoomWarning kind, int sender, const std::string& line, double now);
    // Writes the counts of the windows that have ended; called each frame.
    void Tick(double now);
    // Forgets every window without writing its count (the room was left).
    void Clear();

private:
    struct Window {
        double start = 0.0;
        std::string line;
        std::size_t more = 0;
    };
    std::map<std::pair<RoomWarning, int>, Window> windows;
};

}  // namespace engine::realtime
