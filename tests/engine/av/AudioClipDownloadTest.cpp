// An audio clip fetched over https (AudioClipRequest), decoded while it downloads: the clip is
// the same as a decode of the whole file, also for a WAV that can only be read whole, and it
// never comes from part of a file (a download held half way, one that breaks off, an error
// answer). An https server on loopback serves files made in the test.

#include "tests/engine/av/MediaServer.h"
#include "tests/engine/av/MediaServerTest.h"
#include "tools/platform-sim/MediaEncoder.h"
#include "tools/platform-sim/TestCertificateAuthority.h"

#include "engine/av/AudioClip.h"
#include "engine/av/AudioClipRequest.h"
#include "engine/net/HttpClient.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

namespace engine::av {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::MediaServer;
using testing::MediaServerTest;
using testing::ReadAll;

// Bounds each wait of the tests in real time, so that a download that hangs becomes a failed check
// instead of a stuck run.
constexpr auto DEADLINE = 60s;

// Appends the low `size` bytes of the value, lowest byte first, as WAV files store numbers: 8000
// in four bytes becomes 40 1f 00 00 in hex. Higher bytes are dropped without notice, and size must
// not exceed 4, since a wider shift of a 32-bit value is undefined.
void Put(std::string& bytes, std::uint32_t value, int size) {
    for (int index = 0; index < size; ++index) bytes.push_back(char((value >> (8 * index)) & 0xff));
}

// A 16-bit mono PCM WAV of `frames` frames of a rising ramp; with `formatLast` its format chunk
// follows its samples, which a reader that cannot go back cannot take.
std::string Wav(int frames, bool formatLast) {
    // The fields must agree with each other: one channel of 16 bits makes 2 bytes a frame, and
    // 8000 frames a second make 16000 bytes a second. The leading 16 is the length of the chunk
    // body that follows it.
    std::string format = "fmt ";
    Put(format, 16, 4);
    Put(format, 1, 2);
    Put(format, 1, 2);
    Put(format, 8000, 4);
    Put(format, 16000, 4);
    Put(format, 2, 2);
    Put(format, 16, 2);
    std::string data = "data";
    Put(data, std::uint32_t(frames * 2), 4);
    // Only the low 16 bits are kept, so the ramp starts over from the bottom now and then: frame
    // 4681 stores 32767, and frame 4682 stores 32774, which reads as -32762 in a signed sample.
    for (int frame = 0; frame < frames; ++frame) Put(data, std::uint32_t(frame * 7), 2);
    std::string chunks = formatLast ? data + format : format + data;
    std::string wav = "RIFF";
    // The RIFF size counts "WAVE" and the chunks but not the first 8 bytes. For 40000 frames the
    // chunks take 24 + 80008 bytes, so the field holds 80036 and the file is 80044 bytes long.
    Put(wav, std::uint32_t(4 + chunks.size()), 4);
    return wav + "WAVE" + chunks;
}

class AudioClipDownloadTest : public MediaServerTest {
protected:
    static void SetUpTestSuite() {
        MakeSuiteFolder("audio-download");
        // A fatal failure inside MakeSuiteFolder returns only from that function, so it has to be
        // checked here before the folder is used.
        if (HasFatalFailure()) return;
        std::string error;
        ASSERT_TRUE(platformsim::EncodeTone({440.0, 3.0}, "mp3", folder / "tone.mp3", error))
            << error;
    }
    // The routes are registered before the server starts, and the client is made last from the
    // server's settings. The handlers refer to this fixture and to the strings in files, which
    // must stay unchanged while the server runs.
    void SetUp() override {
        files = {{"/ramp.wav", Wav(40000, false)},
                 {"/format-last.wav", Wav(40000, true)},
                 {"/tone.mp3", ReadAll(folder / "tone.mp3")}};
        server = std::make_unique<MediaServer>(certificates);
        ASSERT_TRUE(server->IsValid());
        server->Serve(files);
        // The first half of the ramp, then nothing until the test lets the rest go.
        server->Routes().Get(
            "/held.wav", [this](const httplib::Request&, httplib::Response& answer) {
                const std::string& wav = files.at("/ramp.wav");
                answer.set_content_provider(
                    wav.size(), "audio/wav",
                    [this, &wav](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                        const std::size_t half = wav.size() / 2;
                        // httplib calls the provider again with the offset reached so far until
                        // the promised length is sent. For the 80044-byte ramp the first call
                        // writes 40022 bytes, and the next one, at offset 40022, falls through to
                        // the wait.
                        if (offset < half) return sink.write(wav.data(), half);
                        {
                            std::unique_lock lock(mutex);
                            // Set and announced under the lock before the handler waits, so that
                            // the test can tell that the first half has been written. Both sides
                            // share one condition variable, each with its own flag as predicate.
                            // This wait has no deadline: only Release ends it.
                            held = true;
                            changed.notify_all();
                            changed.wait(lock, [this] { return released; });
                        }
                        return sink.write(wav.data() + half, wav.size() - half);
                    });
            });
        // Promises the whole ramp, sends half and drops the connection.
        server->Routes().Get(
            "/cut.wav", [this](const httplib::Request&, httplib::Response& answer) {
                const std::string& wav = files.at("/ramp.wav");
                answer.set_content_provider(
                    wav.size(), "audio/wav",
                    [&wav](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                        // Returning false makes httplib give up the answer, so the client gets
                        // 40022 of the 80044 bytes it was promised.
                        if (offset > 0) return false;
                        return sink.write(wav.data(), wav.size() / 2);
                    });
            });
        server->Routes().Get("/missing.wav",
                             [](const httplib::Request&, httplib::Response& answer) {
                                 // The body begins with the letters of a WAV file, so the error
                                 // status and not the look of the bytes must keep it from becoming
                                 // a clip.
                                 answer.status = 404;
                                 answer.set_content("RIFF no such file", "text/plain");
                             });
        ASSERT_TRUE(server->Start());
        client = std::make_unique<net::HttpClient>(server->ClientSettings());
    }

    void TearDown() override {
        // Release comes first: a test may end with the held handler still waiting, and nothing
        // else would wake it before the server is stopped.
        Release();
        client.reset();
        server->Stop();
    }

    void Release() {
        std::lock_guard lock(mutex);
        // Changed under the lock, so a handler that has just checked the flag and is about to
        // sleep cannot miss the notification.
        released = true;
        changed.notify_all();
    }

    static std::string Url(const std::string& path) { return MediaServer::Url(path); }

    // Polls IsDone every millisecond and gives false once the deadline has passed, so callers
    // assert on the result before they read the clip.
    static bool Finish(const AudioClipRequest& request) {
        auto end = std::chrono::steady_clock::now() + DEADLINE;
        while (!request.IsDone()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    static void ExpectSameClip(const AudioClip& clip, const AudioClip& whole) {
        EXPECT_EQ(clip.SampleRate(), whole.SampleRate());
        EXPECT_EQ(clip.Channels(), whole.Channels());
        EXPECT_EQ(clip.FrameCount(), whole.FrameCount());
        // Compared as a plain truth value, so a mismatch does not print the samples of both clips.
        EXPECT_TRUE(clip.Samples() == whole.Samples());
    }

    std::map<std::string, std::string> files;
    std::unique_ptr<MediaServer> server;
    std::unique_ptr<net::HttpClient> client;
    std::mutex mutex;
    std::condition_variable changed;
    // Both flags are guarded by the mutex. googletest builds a new fixture for each test, so they
    // start out false every time.
    bool held = false;
    bool released = false;
};

TEST_F(AudioClipDownloadTest, TheClipIsTheWholeFilesDecode) {
    struct Case {
        const char* path;
        AudioType type;
    };
    // The ramp runs twice, once with its type given and once as Unknown, so the type must also be
    // found from the data while it is still arriving.
    for (const Case& c :
         {Case{"/ramp.wav", AudioType::Wav}, Case{"/ramp.wav", AudioType::Unknown},
          Case{"/format-last.wav", AudioType::Wav}, Case{"/tone.mp3", AudioType::Mpeg}}) {
        SCOPED_TRACE(c.path);
        const std::string& bytes = files.at(c.path);
        auto whole = AudioClip::Decode(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), c.type);
        ASSERT_TRUE(whole) << whole.ErrorText();
        AudioClipRequest request(*client, Url(c.path), c.type, folder);
        ASSERT_TRUE(Finish(request));
        ASSERT_TRUE(request.Clip()) << request.Clip().ErrorText();
        ExpectSameClip(**request.Clip(), **whole);
    }
}

TEST_F(AudioClipDownloadTest, ADownloadHeldHalfWayGivesNoClipUntilTheRestIsIn) {
    AudioClipRequest request(*client, Url("/held.wav"), AudioType::Wav, folder);
    {
        // The inner scope gives the lock back before Release below, which takes the same mutex and
        // would otherwise block this thread for good.
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, DEADLINE, [this] { return held; }));
    }
    // Half of the file is on its way and the server is blocked, so a request that is done here
    // would have made its clip from a part.
    EXPECT_FALSE(request.IsDone());
    Release();
    ASSERT_TRUE(Finish(request));
    ASSERT_TRUE(request.Clip()) << request.Clip().ErrorText();
    const std::string& bytes = files.at("/ramp.wav");
    auto whole = AudioClip::Decode(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
        AudioType::Wav);
    ASSERT_TRUE(whole) << whole.ErrorText();
    // Checked against the number the file was made with as well, so that two decodes cut short in
    // the same way would not pass as equal.
    EXPECT_EQ((*request.Clip())->FrameCount(), 40000u);
    ExpectSameClip(**request.Clip(), **whole);
}

TEST_F(AudioClipDownloadTest, AFailedDownloadGivesTheClientsErrorAndNoClip) {
    for (const char* path : {"/cut.wav", "/missing.wav"}) {
        SCOPED_TRACE(path);
        // The same address is first fetched directly, and its error text is the expected one. The
        // test thus requires the clip request to pass the client's error on, without fixing the
        // wording.
        net::HttpOperation plain = client->Send(net::HttpRequest::Get(Url(path)));
        ASSERT_TRUE(plain.Wait(DEADLINE));
        ASSERT_FALSE(plain.Response().Succeeded());
        AudioClipRequest request(*client, Url(path), AudioType::Wav, folder);
        ASSERT_TRUE(Finish(request));
        ASSERT_FALSE(request.Clip());
        EXPECT_EQ(request.Clip().ErrorText(), plain.Response().error);
    }
}

TEST_F(AudioClipDownloadTest, DroppingARequestWhileItsDownloadIsHeldDoesNotWaitForTheRest) {
    {
        AudioClipRequest request(*client, Url("/held.wav"), AudioType::Wav, folder);
        // Declared after the request, the lock is released before the request is destroyed at the
        // end of the scope. The handler is still waiting at that point, because released stays
        // false until TearDown.
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, DEADLINE, [this] { return held; }));
    }
    // Reaching here means the decode waiting for the rest was ended and joined; the server's
    // answer is let go in TearDown.
    SUCCEED();
}

}  // namespace
}  // namespace engine::av
