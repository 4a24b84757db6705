// Media from servers and files that lie about their size, through the paths the players read
// them by: a video streamed by range requests (HttpRangeReader behind the VideoDecoder), an audio
// clip fetched into memory (AudioClipRequest) and a model's texture (the glTF importer). An https
// server on loopback plays the hostile servers; the files are made small in the test. Each input
// is refused with its message while the process's peak resident memory stays bounded, and a good
// file plays right after.

#include "tests/engine/av/MediaServer.h"
#include "tests/engine/av/MediaServerTest.h"
#include "tests/engine/gltf/GltfFixtures.h"
#include "tools/platform-sim/MediaEncoder.h"
#include "tools/platform-sim/TestCertificateAuthority.h"

#include "engine/av/AudioClipRequest.h"
#include "engine/av/HttpRangeReader.h"
#include "engine/av/MediaLimits.h"
#include "engine/av/VideoDecoder.h"
#include "engine/core/AddressSanitizer.h"
#include "engine/core/WorkerPool.h"
#include "engine/gltf/GltfImporter.h"
#include "engine/net/HttpClient.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <stb/stb_image_write.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#if defined(ENGINE_ADDRESS_SANITIZER)
// AddressSanitizer holds freed blocks back (256 MB of them by default) so that a late use is
// caught, and resident memory grows by what the process churns through rather than by what it
// holds: an endless download passes some 230 MB through blocks freed at once (the transfer's
// buffers, the demuxer's probing), for under 40 MB held at its peak. With a small quarantine the
// peak is again about what the process holds, so the bound below means the same in this build.
// ASAN_OPTIONS still overrides it.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=16";
}
#endif

namespace engine::av {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::MediaServer;
using testing::MediaServerTest;
using testing::ReadAll;

constexpr auto DEADLINE = 60s;
constexpr std::uint64_t MB = MediaLimits::MEGABYTE;
// What the endless servers send before they give up, so that a client without limits ends too.
constexpr std::size_t ENDLESS_STOP = std::size_t(1) << 30;

// The peak resident memory since the last reset, from the kernel's own count.
std::uint64_t PeakResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
}

void ResetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A grey JPEG of the given size, as stb writes it (baseline, one SOF0 header).
std::string Jpeg(int width, int height) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 3, 128);
    std::string jpeg;
    stbi_write_jpg_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<char*>(data), size);
        },
        &jpeg, width, height, 3, pixels.data(), 90);
    return jpeg;
}

// A motion-JPEG stream of ten 320 x 240 pictures, then one whose header says 16000 x 16000. The
// last one carries a megabyte of comments: a picture that large in a few bytes the decoder
// refuses on its own, one with bytes enough to claim it decodes.
std::string ResolutionChangeVideo() {
    std::string small = Jpeg(320, 240);
    std::string video;
    for (int index = 0; index < 10; ++index) video += small;
    std::string large = small;
    std::size_t frame = large.find("\xFF\xC0");
    for (std::size_t at : {frame + 5, frame + 7}) {
        large[at] = char(16000 >> 8);
        large[at + 1] = char(16000 & 0xFF);
    }
    std::string comments;
    for (int index = 0; index < 17; ++index)
        comments += std::string("\xFF\xFE\xFF\xFF", 4) + std::string(65533, '\0');
    large.insert(2, comments);
    return video + large;
}

// A PNG whose first chunk is CgBI (its data and checksum read as 2 x 2 where the header chunk
// would be) and whose real IHDR, after it, declares 23000 x 23000.
std::vector<std::uint8_t> CgbiPng() {
    std::vector<std::uint8_t> png = gltf::test::TwoByTwoPng();
    for (std::size_t at : {16u, 20u})
        png[at] = 0, png[at + 1] = 0, png[at + 2] = 0x59, png[at + 3] = 0xD8;
    const std::uint8_t cgbi[] = {0, 0, 0, 4, 'C', 'g', 'B', 'I', 0, 0, 0, 2, 0, 0, 0, 2};
    png.insert(png.begin() + 8, std::begin(cgbi), std::end(cgbi));
    return png;
}

class HostileMediaTest : public MediaServerTest {
protected:
    static void SetUpTestSuite() {
        MakeSuiteFolder("hostile-media");
        if (HasFatalFailure()) return;
        std::string error;
        ASSERT_TRUE(platformsim::EncodeTone({440.0, 1.0}, "mp3", folder / "short.mp3", error))
            << error;
        ASSERT_TRUE(platformsim::EncodeTone({440.0, 20.0}, "mp3", folder / "long.mp3", error))
            << error;
        ASSERT_TRUE(platformsim::EncodeCodedVideo({.seconds = 2.0}, folder / "good.mp4", error))
            << error;
    }
    void SetUp() override {
        server = std::make_unique<MediaServer>(certificates);
        ASSERT_TRUE(server->IsValid());
        auto endless = [](httplib::DataSink& sink, std::size_t offset) {
            if (offset >= ENDLESS_STOP) {
                sink.done();
                return true;
            }
            static const std::string chunk(64 * 1024, 'G');
            return sink.write(chunk.data(), chunk.size());
        };
        // Ignores Range: an endless 200.
        server->Routes().Get(
            "/endless-200", [endless](const httplib::Request&, httplib::Response& answer) {
                answer.set_chunked_content_provider(
                    "video/mp4", [endless](std::size_t offset, httplib::DataSink& sink) {
                        return endless(sink, offset);
                    });
            });
        // Answers the range, then sends far more than it asked for.
        server->Routes().Get(
            "/endless-206", [endless](const httplib::Request&, httplib::Response& answer) {
                answer.status = 206;
                answer.set_header("Content-Range", "bytes 0-524287/1000000000");
                answer.set_chunked_content_provider(
                    "video/mp4", [endless](std::size_t offset, httplib::DataSink& sink) {
                        return endless(sink, offset);
                    });
            });
        // Files served as they are, ranges included.
        files = {{"/resolution-change.mjpeg", ResolutionChangeVideo()},
                 {"/good.mp4", ReadAll(folder / "good.mp4")},
                 {"/long.mp3", ReadAll(folder / "long.mp3")},
                 // The short tone's header, which names its length, then twenty seconds more.
                 {"/lying.mp3", ReadAll(folder / "short.mp3") + ReadAll(folder / "long.mp3")}};
        server->Serve(files);
        ASSERT_TRUE(server->Start());

        net::HttpSettings settings = server->ClientSettings();
        settings.maxMemoryAnswerBytes = 16 * MB;
        client = std::make_unique<net::HttpClient>(settings);
        saved = MediaLimits::Current();
        MediaLimits::SetCurrent({.maxAudioBytes = 2 * MB, .maxVideoFrameBytes = 64 * MB});
    }

    void TearDown() override {
        MediaLimits::SetCurrent(saved);
        client.reset();
        server->Stop();
    }

    static std::string Url(const std::string& path) { return MediaServer::Url(path); }

    // Streams `path` as the video player does, taking each picture as it comes: the first error
    // (opening, or decoding later), or "" once the stream ended cleanly; `pictures` counts the
    // pictures shown.
    std::string StreamVideo(const std::string& path, int& pictures) {
        auto reader = std::make_shared<HttpRangeReader>(*client, Url(path));
        VideoDecoder decoder(reader);
        auto end = std::chrono::steady_clock::now() + DEADLINE;
        while (std::chrono::steady_clock::now() < end) {
            if (auto opened = decoder.Opened(); opened && !*opened) return opened->ErrorText();
            if (decoder.PopFrame()) {
                ++pictures;
                continue;
            }
            if (auto error = decoder.DecodeError()) return *error;
            if (decoder.EndReached()) return "";
            std::this_thread::sleep_for(1ms);
        }
        return "(still streaming at the deadline)";
    }

    // Fetches and decodes `path` as the audio pane does: the clip's error, or "".
    std::string FetchClip(const std::string& path) {
        AudioClipRequest request(*client, Url(path), AudioType::Mpeg, folder);
        auto end = std::chrono::steady_clock::now() + DEADLINE;
        while (!request.IsDone()) {
            if (std::chrono::steady_clock::now() > end) return "(still fetching at the deadline)";
            std::this_thread::sleep_for(1ms);
        }
        return request.Clip() ? "" : request.Clip().ErrorText();
    }

    std::map<std::string, std::string> files;
    std::unique_ptr<MediaServer> server;
    std::unique_ptr<net::HttpClient> client;
    MediaLimits saved;
};

TEST_F(HostileMediaTest, EachHostileInputIsRefusedWithItsMessageWithinBoundedMemory) {
    struct Case {
        const char* name;
        std::function<std::string()> read;
        const char* message;
    };
    int pictures = 0;
    const Case cases[] = {
        {"a server that ignores Range and never ends",
         [&] { return StreamVideo("/endless-200", pictures); }, "Answer larger than allowed"},
        {"a range answer that never ends", [&] { return StreamVideo("/endless-206", pictures); },
         "Answer larger than allowed"},
        {"an audio download that never ends", [&] { return FetchClip("/endless-200"); },
         "Answer larger than allowed"},
        {"a video whose pictures grow to 16000 x 16000 mid-stream",
         [&] { return StreamVideo("/resolution-change.mjpeg", pictures); },
         "A video picture of 16000 x 16000 is larger than media.maxVideoFrameMegabytes allows "
         "(64 MB)."},
        {"a clip that declares more sound than the budget", [&] { return FetchClip("/long.mp3"); },
         "The audio clip is too long: it decodes to more than media.maxAudioMegabytes allows "
         "(2 MB)."},
        {"a clip that declares one second and holds twenty-one",
         [&] { return FetchClip("/lying.mp3"); },
         "The audio clip is too long: it decodes to more than media.maxAudioMegabytes allows "
         "(2 MB)."},
        {"a model whose PNG has a CgBI chunk before its header",
         [] {
             gltf::test::GltfBuilder model = gltf::test::BoxModel();
             std::vector<std::uint8_t> png = CgbiPng();
             const int view = model.AddView(png.data(), png.size());
             model.Add("images", {{"bufferView", view}, {"mimeType", "image/png"}});
             model.Add("textures", {{"source", 0}});
             model.json["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"] = {
                 {"index", 0}};
             auto parsed = gltf::GltfImporter::ParseGlb(model.Glb());
             if (!parsed) return parsed.ErrorText();
             return parsed->warnings.empty() ? std::string() : parsed->warnings.front();
         },
         "Image 0 does not decode: The PNG is in the CgBI form, which is not decoded."},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        ResetPeakResident();
        const std::uint64_t before = PeakResidentBytes();
        const std::string error = item.read();
        EXPECT_NE(error.find(item.message), std::string::npos) << error << " pictures " << pictures;
        const std::uint64_t peak = PeakResidentBytes();
        std::printf("%s: peak resident %.1f MB (%.1f MB before)\n", item.name,
                    double(peak) / double(MB), double(before) / double(MB));
        // Far below what the inputs would take unchecked (gigabytes), with room for the test's
        // own files, the decoders and the client's buffers.
        EXPECT_LT(peak, before + 200 * MB);
    }
    // The pictures before the oversized one were shown.
    EXPECT_EQ(pictures, 10);

    // Nothing else was harmed: a good video plays to its end, a good clip decodes.
    int good = 0;
    EXPECT_EQ(StreamVideo("/good.mp4", good), "");
    EXPECT_EQ(good, 50);
    MediaLimits::SetCurrent(saved);
    EXPECT_EQ(FetchClip("/long.mp3"), "");
}

}  // namespace
}  // namespace engine::av
