#include "engine/core/Log.h"
#include "engine/realtime/RoomWarnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine::realtime {
namespace {

std::vector<std::string> Lines(const LogCapture& capture) {
    std::vector<std::string> lines;
    for (const LogEntry& entry : capture.Entries()) lines.push_back(entry.message);
    return lines;
}

// A flood of one kind from one sender gives a line at once and then one a second with the
// count; other kinds and senders have windows of their own.
TEST(RoomWarningsTest, OneLinePerKindPerSenderPerSecondWithACount) {
    LogCapture capture;
    RoomWarnings warnings;
    double now = 0.0;
    // 1000 bad messages a second from client 4 for 2.5 s, at 100 frames a second.
    for (int frame = 0; frame < 250; ++frame) {
        now = frame / 100.0;
        warnings.Tick(now);
        for (int message = 0; message < 10; ++message) {
            warnings.Warn(RoomWarning::MalformedUpdate, 4, "bad " + std::to_string(frame), now);
        }
        if (frame == 5) warnings.Warn(RoomWarning::MalformedPresence, 4, "presence", now);
        if (frame == 6) warnings.Warn(RoomWarning::MalformedUpdate, 5, "other sender", now);
    }
    now = 2.5;
    std::vector<std::string> lines = Lines(capture);
    ASSERT_EQ(lines.size(), 5u) << capture.Text();
    EXPECT_EQ(lines[0], "bad 0");
    EXPECT_EQ(lines[1], "presence");
    EXPECT_EQ(lines[2], "other sender");
    EXPECT_EQ(lines[3], "bad 0 (999 more like it in the last second)");
    EXPECT_EQ(lines[4], "bad 100 (1000 more like it in the last second)");

    // Quiet for a whole window, the next one is written at once again.
    warnings.Tick(now + 1.0);
    warnings.Tick(now + 2.0);
    warnings.Warn(RoomWarning::MalformedUpdate, 4, "again", now + 2.0);
    lines = Lines(capture);
    ASSERT_EQ(lines.size(), 7u) << capture.Text();
    EXPECT_EQ(lines[5], "bad 200 (500 more like it in the last second)");
    EXPECT_EQ(lines[6], "again");
}

TEST(RoomWarningsTest, SendersBeyondTheBoundShareOneWindow) {
    LogCapture capture;
    RoomWarnings warnings;
    const int senders = static_cast<int>(RoomWarnings::MAXIMUM_SENDERS) + 100;
    for (int sender = 0; sender < senders; ++sender) {
        warnings.Warn(RoomWarning::ForgedSender, sender, "from " + std::to_string(sender), 0.0);
    }
    EXPECT_EQ(capture.Entries().size(), RoomWarnings::MAXIMUM_SENDERS + 1)
        << "and one for the rest";
}

}  // namespace
}  // namespace engine::realtime
