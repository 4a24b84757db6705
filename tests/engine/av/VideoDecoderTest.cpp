// The video decoder on its own, read from memory: every picture arrives once, in order, as RGBA
// showing its own frame number, whichever way the taker and the decoder's queue interleave; a
// seek, taken while pictures wait in the queue, starts at its target with nothing of before.

#include "tools/platform-sim/MediaEncoder.h"

#include "engine/av/MemoryByteSource.h"
#include "engine/av/VideoDecoder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace engine::av {
namespace {

using namespace std::chrono_literals;

constexpr auto DEADLINE = 60s;
constexpr int FRAME_RATE = 25;
constexpr int FRAMES = 50;  // two seconds

// The frame number the test video carries in its top band, read from the RGBA pixels.
int FrameCodeOf(const DecodedFrame& frame) {
    int band = frame.height / platformsim::FrameCode::BAND_DIVISOR;
    int block = frame.width / platformsim::FrameCode::BITS;
    if (band == 0 || block == 0) return -1;
    int number = 0;
    for (int bit = 0; bit < platformsim::FrameCode::BITS; ++bit) {
        std::size_t x = static_cast<std::size_t>(bit * block + block / 2);
        std::size_t y = static_cast<std::size_t>(band / 2);
        std::uint8_t red = frame.rgba[(y * static_cast<std::size_t>(frame.width) + x) * 4];
        number = number * 2 + (red > 128 ? 1 : 0);
    }
    return number;
}

std::vector<std::uint8_t> EncodedVideo(const std::string& codec, const std::string& name) {
    platformsim::VideoSpec spec;
    spec.codec = codec;
    spec.seconds = static_cast<double>(FRAMES) / FRAME_RATE;
    spec.frameRate = FRAME_RATE;
    std::filesystem::path file =
        std::filesystem::path(::testing::TempDir()) /
        ("orvel-video-decoder-" + name + "-" + std::to_string(::getpid()) + ".mp4");
    std::string error;
    if (!platformsim::EncodeCodedVideo(spec, file, error)) {
        ADD_FAILURE() << error;
        return {};
    }
    std::ifstream stream(file, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(stream),
                                    std::istreambuf_iterator<char>()};
    std::filesystem::remove(file);
    return bytes;
}

struct Case {
    const char* name;
    std::string codec;
    // Frames taken before the seek; none when there is no seek.
    int takenBeforeSeek = 0;
    std::optional<double> seekTo;
    // The frame numbers expected after the seek (or from the start): [first, last].
    int first = 0;
    int last = FRAMES - 1;
    // Whether the taker lets the decoder's queue fill before each frame, instead of taking each
    // one as soon as it is there.
    bool slowTaker = false;
};

// Test names show the case's name, not its bytes.
void PrintTo(const Case& test, std::ostream* out) {
    *out << test.name;
}

class VideoDecoderTest : public ::testing::TestWithParam<Case> {};

// Waits until the decoder's queue is full, or holds all of the `left` frames still to come.
void LetTheQueueFill(VideoDecoder& decoder, int left) {
    const std::size_t full = std::min<std::size_t>(VideoDecoder::FRAMES_AHEAD, left);
    auto end = std::chrono::steady_clock::now() + DEADLINE;
    while (decoder.FramesWaiting() < full && !decoder.DecodeError() &&
           std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(decoder.FramesWaiting(), full);
}

// Takes frames until the end (or `most` of them, of the `left` still to come), checking each
// against its number; a slow taker lets the queue fill before each one.
std::vector<int> TakeFrames(VideoDecoder& decoder, bool slow, int left, int most = FRAMES + 1) {
    std::vector<int> numbers;
    auto end = std::chrono::steady_clock::now() + DEADLINE;
    while (static_cast<int>(numbers.size()) < most && std::chrono::steady_clock::now() < end) {
        if (slow && left > 0) LetTheQueueFill(decoder, left);
        if (std::optional<DecodedFrame> frame = decoder.PopFrame()) {
            EXPECT_EQ(frame->rgba.size(), std::size_t(frame->width) * frame->height * 4);
            EXPECT_EQ(FrameCodeOf(*frame), frame->index) << "the picture is its frame's";
            numbers.push_back(static_cast<int>(frame->index));
            --left;
            continue;
        }
        if (auto error = decoder.DecodeError()) {
            ADD_FAILURE() << *error;
            break;
        }
        if (decoder.EndReached()) break;
        std::this_thread::sleep_for(1ms);
    }
    return numbers;
}

TEST_P(VideoDecoderTest, EveryPictureComesOnceInOrderAsItsOwnRgba) {
    const Case& test = GetParam();
    const std::vector<std::uint8_t> bytes = EncodedVideo(test.codec, test.name);
    ASSERT_FALSE(bytes.empty());
    VideoDecoder decoder(std::make_shared<MemoryByteSource>(bytes));
    if (test.seekTo) {
        std::vector<int> before = TakeFrames(decoder, test.slowTaker, FRAMES, test.takenBeforeSeek);
        ASSERT_EQ(static_cast<int>(before.size()), test.takenBeforeSeek);
        // The seek drops the frames that wait: with the queue full of the frames before it,
        // the frames taken after it must start at its target. (How many wait right after the
        // seek is the decoding thread's race: it may have decoded the target's frames already.)
        if (test.slowTaker) LetTheQueueFill(decoder, FRAMES - test.takenBeforeSeek);
        decoder.Seek(*test.seekTo);
    }
    std::vector<int> numbers = TakeFrames(decoder, test.slowTaker, test.last - test.first + 1);
    std::vector<int> expected;
    for (int number = test.first; number <= test.last; ++number) expected.push_back(number);
    EXPECT_EQ(numbers, expected);
    EXPECT_TRUE(decoder.EndReached());
    EXPECT_FALSE(decoder.PopFrame()) << "nothing after the end";
}

INSTANTIATE_TEST_SUITE_P(
    Takers, VideoDecoderTest,
    ::testing::Values(Case{.name = "Mpeg4AsTheyCome", .codec = "mpeg4"},
                      Case{.name = "H264AsTheyCome", .codec = "libx264"},
                      Case{.name = "Mpeg4AfterTheQueueFills", .codec = "mpeg4", .slowTaker = true},
                      Case{.name = "H264SeekWhileFramesWait",
                           .codec = "libx264",
                           .takenBeforeSeek = 3,
                           .seekTo = 1.0,
                           .first = FRAME_RATE,
                           .slowTaker = true},
                      Case{.name = "Mpeg4SeekBackWhileFramesWait",
                           .codec = "mpeg4",
                           .takenBeforeSeek = 30,
                           .seekTo = 0.4,
                           .first = 10,
                           .slowTaker = true},
                      Case{.name = "SeekPastTheEndGivesTheLastPicture",
                           .codec = "mpeg4",
                           .takenBeforeSeek = 2,
                           .seekTo = 60.0,
                           .first = FRAMES - 1}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine::av
