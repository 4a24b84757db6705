// Audio clips and sources: decoding small WAV files made here, refusing bytes that are not audio,
// playback on the manual clock, and which "file:///" addresses a clip may be read from.

#include "engine/av/AudioClip.h"
#include "engine/av/AudioClipRequest.h"
#include "engine/av/AudioOutput.h"
#include "engine/av/AudioSource.h"
#include "engine/core/Clock.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using engine::av::AudioClip;
using engine::av::AudioType;

// Appends the lowest `size` bytes of the value, low byte first, as WAV fields require. 8000 is
// 0x1F40, so with size 4 it becomes 40 1F 00 00.
void Put(std::vector<std::uint8_t>& bytes, std::uint32_t value, int size) {
    for (int index = 0; index < size; ++index) bytes.push_back((value >> (8 * index)) & 0xff);
}

// A 16-bit PCM WAV of `frames` frames of a rising ramp.
std::vector<std::uint8_t> Wav(int rate, int channels, int frames) {
    std::vector<std::uint8_t> bytes;
    // Two bytes for each sample: 4000 frames of 2 channels make 16000 bytes.
    std::uint32_t data = static_cast<std::uint32_t>(frames * channels * 2);
    for (char c : std::string("RIFF")) bytes.push_back(c);
    // The RIFF length leaves out its own tag and length field: the 44 header bytes less these 8
    // are 36, plus the samples.
    Put(bytes, 36 + data, 4);
    for (char c : std::string("WAVEfmt ")) bytes.push_back(c);
    // The format block: its length of 16 bytes, format 1 for PCM, channels, frame rate, bytes per
    // second, bytes per frame and bits per sample. The order and widths are fixed by the format.
    Put(bytes, 16, 4);
    Put(bytes, 1, 2);
    Put(bytes, channels, 2);
    Put(bytes, rate, 4);
    Put(bytes, rate * channels * 2, 4);
    Put(bytes, channels * 2, 2);
    Put(bytes, 16, 2);
    for (char c : std::string("data")) bytes.push_back(c);
    Put(bytes, data, 4);
    // Channels are interleaved and carry the same value. Put keeps the low 16 bits, so from frame
    // 2048, where 2048 * 16 is 32768, the samples read as negative and the ramp starts again from
    // the bottom.
    for (int frame = 0; frame < frames; ++frame)
        for (int channel = 0; channel < channels; ++channel) Put(bytes, frame * 16, 2);
    return bytes;
}

TEST(AudioClipTest, AWavDecodesToItsLengthAndSamples) {
    // With Unknown the decoder has to recognise the format from the bytes, and must reach the same
    // result.
    for (AudioType type : {AudioType::Wav, AudioType::Unknown}) {
        auto clip = AudioClip::Decode(Wav(8000, 2, 4000), type);
        ASSERT_TRUE(clip) << clip.ErrorText();
        EXPECT_EQ((*clip)->SampleRate(), 8000);
        EXPECT_EQ((*clip)->Channels(), 2);
        EXPECT_DOUBLE_EQ((*clip)->Length(), 0.5);
        // Frame 10 of the ramp, both channels, as floats.
        EXPECT_FLOAT_EQ((*clip)->Samples()[20], 160.0f / 32768.0f);
        // Frame 10 of two channels sits at indices 20 and 21. Its value is 10 * 16 = 160, divided
        // by 32768 to bring 16-bit samples into the range from -1 to 1.
        EXPECT_FLOAT_EQ((*clip)->Samples()[21], 160.0f / 32768.0f);
    }
}

TEST(AudioClipTest, BytesThatAreNotAudioOfTheTypeAreRefused) {
    std::vector<std::uint8_t> wav = Wav(8000, 1, 800);
    // The first 20 bytes end right after the length of the format block, before any of its fields.
    std::vector<std::uint8_t> header(wav.begin(), wav.begin() + 20);
    std::vector<std::uint8_t> noise(4096);
    // A fixed formula instead of a random source, so each run tests the same bytes.
    for (std::size_t index = 0; index < noise.size(); ++index)
        noise[index] = static_cast<std::uint8_t>(index * 2654435761u >> 13);
    // A complete header that announces 0 bytes of samples: well formed, yet refused as a clip.
    std::vector<std::uint8_t> silentWav = Wav(8000, 1, 0);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        AudioType type;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, AudioType::Unknown},
        {"a header cut short", header, AudioType::Wav},
        {"noise as WAV", noise, AudioType::Wav},
        {"noise as MPEG", noise, AudioType::Mpeg},
        {"a WAV asked for as MPEG", wav, AudioType::Mpeg},
        {"a WAV without samples", silentWav, AudioType::Wav},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        EXPECT_FALSE(AudioClip::Decode(item.bytes, item.type));
    }
}

class AudioSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Chosen before the source is created, so that the source can only meet the Null kind as
        // its default.
        engine::av::AudioOutput::SetDefaultKind(engine::av::AudioOutputKind::Null);
        source = &world.CreateObject("Source").AddComponent<engine::av::AudioSource>();
        source->onEnd.AddListener([this](engine::av::AudioSource&) { ++ends; });
        // 8000 frames at 8000 a second make a clip of exactly 1 s, on which the times in the tests
        // rest.
        auto clip = AudioClip::Decode(Wav(8000, 1, 8000), AudioType::Wav);
        ASSERT_TRUE(clip);
        source->SetClip(*clip);
    }
    void Step(double seconds, int frames) {
        for (int frame = 0; frame < frames; ++frame) {
            clock.Advance(seconds);
            world.Step(seconds);
        }
    }

    engine::ManualClock clock;
    engine::World world{clock};
    engine::av::AudioSource* source = nullptr;
    int ends = 0;
};

TEST_F(AudioSourceTest, TimeRunsWithTheFramesOnlyWhilePlaying) {
    Step(0.02, 5);
    EXPECT_EQ(source->Time(), 0.0);
    source->Play();
    Step(0.02, 10);
    EXPECT_NEAR(source->Time(), 0.2, 1e-9);
    source->Pause();
    Step(0.02, 10);
    EXPECT_NEAR(source->Time(), 0.2, 1e-9);
    source->SetTime(5.0);  // beyond the 1 s clip
    EXPECT_DOUBLE_EQ(source->Time(), 1.0);
    // Positions are clamped at both ends: 5 became the clip length of 1, and -1 becomes 0.
    source->SetTime(-1.0);
    EXPECT_DOUBLE_EQ(source->Time(), 0.0);
}

TEST_F(AudioSourceTest, TheEndStopsOnceAndPlayStartsOver) {
    // Starting at 0.9, two frames of 0.05 s reach the end at 1.0. The other two frames show that
    // the time stays there and onEnd is not raised again.
    source->SetTime(0.9);
    source->Play();
    Step(0.05, 4);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_DOUBLE_EQ(source->Time(), 1.0);
    EXPECT_EQ(ends, 1);
    Step(0.05, 4);
    EXPECT_EQ(ends, 1);
    // Play at the end goes back to 0 first, so one frame later the time is 0.05 and not beyond the
    // clip.
    source->Play();
    Step(0.05, 1);
    EXPECT_NEAR(source->Time(), 0.05, 1e-9);
}

TEST(AudioClipRequestTest, FileAddressesReadOnlyFilesOfTheCacheFolder) {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvel-av-XXXXXX").string();
    // mkdtemp replaces the X characters in place, which is why the pattern is a string that can be
    // modified.
    std::filesystem::path root = ::mkdtemp(pattern.data());
    std::filesystem::path cache = root / "cache";
    std::filesystem::create_directories(cache / "sub");
    std::ofstream(cache / "F-1.mp3") << "x";
    std::ofstream(cache / "sub" / "F-2.mp3") << "x";
    std::ofstream(root / "secret.txt") << "x";
    // The link lies in the cache folder but leads out of it, so checking the address text alone
    // would let it through.
    std::filesystem::create_symlink(root / "secret.txt", cache / "link.mp3");
    const std::string folder = cache.string();
    struct Case {
        std::string url;
        bool allowed;
    };
    // Only an existing file directly in the folder is accepted. A file in a subfolder, a missing
    // file and the folder itself are refused, as are a path that climbs out with ".." and one that
    // is not absolute.
    const Case cases[] = {
        {"file://" + folder + "/F-1.mp3", true},
        {"file:///" + folder + "/F-1.mp3", true},  // "file:///" + an absolute path
        {"file://" + folder + "/../secret.txt", false},
        {"file://" + folder + "/link.mp3", false},
        {"file://" + folder + "/sub/F-2.mp3", false},
        {"file://" + folder + "/missing.mp3", false},
        {"file://" + folder, false},
        {"file://relative/F-1.mp3", false},
        {"https://hub.acme.test/F-1.mp3", false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.url);
        EXPECT_EQ(engine::av::AudioClipRequest::CacheFileOf(item.url, cache).has_value(),
                  item.allowed);
    }
    // The checks in the loop are EXPECT, so a failed case does not return early and leave the
    // folder behind.
    std::filesystem::remove_all(root);
}

}  // namespace
