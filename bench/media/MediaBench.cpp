// The media players against their bare baselines, in one run each:
// - a 1080p, 30 s video with its sound decoded through the video player (streamed with range
//   requests from a loopback server) against FFmpeg decoding the same bytes alone: every picture
//   converted to RGBA and the sound to 48 kHz stereo float on both sides, since a player must;
// - pressing play on an uncached audio listing until its first sample plays, against a plain
//   download of the same file from the same platform plus a decode of its bytes.
// Each benchmark reports its ratio as a counter; the video's is the median of pairs of runs, each
// pair timing both sides back to back.

#include "bench/common/Percentiles.h"
#include "bench/common/ThreadTimes.h"
#include "tests/harness/HeadsetHarness.h"
#include "tests/src/hub/HubSignIn.h"
#include "tools/platform-sim/MediaEncoder.h"

#include "src/hub/HubPrefabs.h"
#include "src/hub/details/UI_DetailsMain.h"
#include "src/hub/details/UI_HubDetails_V2.h"
#include "src/hub/images/UI_ImageLoader.h"
#include "src/hub/listings/UI_HubListings_V2.h"
#include "src/hub/panels/UIManager.h"
#include "src/hub/requests/HubRequests.h"
#include "src/media/UI_AudioPlayer.h"

#include "engine/av/AudioClip.h"
#include "engine/av/AudioOutput.h"
#include "engine/av/AudioSource.h"
#include "engine/av/Texture.h"
#include "engine/av/VideoDecoder.h"
#include "engine/av/VideoPlayer.h"
#include "engine/core/Clock.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/AppFolders.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Button.h"
#include "engine/xr/Camera.h"
#include "engine/xr/XROrigin.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The double-based duration keeps fractions, so 1,500 ms comes back as 1.5 rather than 1.
double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// Binary mode keeps the bytes exactly as stored. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// FFmpeg alone: demux from memory, decode every picture and convert it to RGBA, and the first
// sound track to the player's output format.
int DecodeBare(const std::string& bytes) {
    struct Reader {
        const std::string* bytes;
        std::size_t position = 0;
    } reader{&bytes};
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(64 * 1024));
    AVIOContext* io = avio_alloc_context(
        buffer, 64 * 1024, 0, &reader,
        [](void* opaque, std::uint8_t* into, int size) -> int {
            auto* source = static_cast<Reader*>(opaque);
            std::size_t left = source->bytes->size() - source->position;
            if (left == 0) return AVERROR_EOF;
            std::size_t count = std::min<std::size_t>(left, static_cast<std::size_t>(size));
            std::memcpy(into, source->bytes->data() + source->position, count);
            source->position += count;
            return static_cast<int>(count);
        },
        nullptr,
        [](void* opaque, std::int64_t offset, int whence) -> std::int64_t {
            auto* source = static_cast<Reader*>(opaque);
            if (whence == AVSEEK_SIZE) return static_cast<std::int64_t>(source->bytes->size());
            if ((whence & ~AVSEEK_FORCE) == SEEK_CUR) offset += source->position;
            if ((whence & ~AVSEEK_FORCE) == SEEK_END) offset += source->bytes->size();
            source->position = static_cast<std::size_t>(offset);
            return offset;
        });
    AVFormatContext* format = avformat_alloc_context();
    format->pb = io;
    avformat_open_input(&format, nullptr, nullptr, nullptr);
    avformat_find_stream_info(format, nullptr);
    int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, format->streams[index]->codecpar);
    avcodec_open2(decoder, codec, nullptr);
    int soundIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    AVCodecContext* sound = nullptr;
    SwrContext* resampler = nullptr;
    if (soundIndex >= 0) {
        const AVCodec* soundCodec =
            avcodec_find_decoder(format->streams[soundIndex]->codecpar->codec_id);
        sound = avcodec_alloc_context3(soundCodec);
        avcodec_parameters_to_context(sound, format->streams[soundIndex]->codecpar);
        avcodec_open2(sound, soundCodec, nullptr);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_FLT,
                            engine::av::VideoDecoder::AUDIO_RATE, &sound->ch_layout,
                            sound->sample_fmt, sound->sample_rate, 0, nullptr);
        swr_init(resampler);
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    std::vector<std::uint8_t> rgba;
    int frames = 0;
    auto drain = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            scaler = sws_getCachedContext(scaler, frame->width, frame->height,
                                          static_cast<AVPixelFormat>(frame->format), frame->width,
                                          frame->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr,
                                          nullptr, nullptr);
            rgba.resize(static_cast<std::size_t>(frame->width) * frame->height * 4);
            std::uint8_t* planes[4] = {rgba.data(), nullptr, nullptr, nullptr};
            int strides[4] = {frame->width * 4, 0, 0, 0};
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
            benchmark::DoNotOptimize(rgba.data());
            ++frames;
            av_frame_unref(frame);
        }
    };
    std::vector<float> samples;
    auto drainSound = [&] {
        while (avcodec_receive_frame(sound, frame) == 0) {
            int room = swr_get_out_samples(resampler, frame->nb_samples);
            samples.resize(static_cast<std::size_t>(room) *
                           engine::av::VideoDecoder::AUDIO_CHANNELS);
            auto* out = reinterpret_cast<std::uint8_t*>(samples.data());
            swr_convert(resampler, &out, room,
                        const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
            benchmark::DoNotOptimize(samples.data());
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index) {
            avcodec_send_packet(decoder, packet);
            drain();
        } else if (sound != nullptr && packet->stream_index == soundIndex) {
            avcodec_send_packet(sound, packet);
            drainSound();
        }
        av_packet_unref(packet);
    }
    avcodec_send_packet(decoder, nullptr);
    drain();
    swr_free(&resampler);
    avcodec_free_context(&sound);
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    av_freep(&io->buffer);
    avio_context_free(&io);
    return frames;
}

void VideoDecodeThroughThePlayer(benchmark::State& state) {
    std::filesystem::path file = std::filesystem::temp_directory_path() / "orvel-bench-1080p.mp4";
    if (!std::filesystem::exists(file)) {
        platformsim::VideoSpec spec;
        spec.width = 1920;
        spec.height = 1080;
        spec.frameRate = 30;
        spec.seconds = 30.0;
        spec.bitRate = 8'000'000;
        std::string error;
        if (!platformsim::EncodeCodedVideo(spec, file, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    const std::string bytes = ReadAll(file);
    // A plain-http loopback server: the client allows it for loopback in development, and the
    // range requests are the same as over https. Each answer is written from the file's bytes
    // themselves, as a file server would: a copy of the whole file into every answer was the
    // server's own work, and its memory traffic slowed the decoder beside it.
    httplib::Server server;
    server.Get("/video.mp4", [&](const httplib::Request& request, httplib::Response& response) {
        response.status = request.ranges.empty() ? 200 : 206;
        response.set_content_provider(
            bytes.size(), "video/mp4",
            [&](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                return sink.write(bytes.data() + offset, length);
            });
    });
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    engine::net::HttpSettings settings;
    settings.allowPlainHttpToLoopback = true;
    engine::net::HttpClient client(settings);

    // One pair a benchmark iteration: FFmpeg alone and the player back to back, the one that
    // goes first taking turns, so that a load that drifts during the run weighs on both sides
    // alike; each pair's ratio is its own, and the run reports their median and spread.
    std::vector<double> bares, players, ratios, cpuRatios, playerCpuRatios, bareWaits, decoderWaits,
        decoderBlocks;
    int bareFrames = 0, shownFrames = 0;
    bool failed = false;
    auto decodeBare = [&] {
        const bench::common::ThreadTimes before = bench::common::ThisThreadTimes();
        const auto started = Clock::now();
        bareFrames = DecodeBare(bytes);
        bares.push_back(Seconds(Clock::now() - started));
        const bench::common::ThreadTimes used = bench::common::ThisThreadTimes() - before;
        bareWaits.push_back(used.waitSeconds);
        return used.cpuSeconds;
    };
    // The decoding thread's times, and the frame loop's (its steps of the world, which take the
    // pictures into the texture and the sound to the output).
    struct PlayerTimes {
        bench::common::ThreadTimes decoder;
        bench::common::ThreadTimes frameLoop;
    };
    auto playThrough = [&]() -> std::optional<PlayerTimes> {
        const bench::common::ThreadTimes loopBefore = bench::common::ThisThreadTimes();
        engine::ManualClock clock;
        engine::World world(clock);
        auto& video = world.CreateObject("Player").AddComponent<engine::av::VideoPlayer>();
        video.client = &client;
        auto texture = std::make_shared<engine::av::Texture>(0, 0);
        video.targetTexture = texture;
        int ended = 0;
        video.loopPointReached.AddListener([&](engine::av::VideoPlayer&) { ++ended; });
        const auto started = Clock::now();
        video.SetUrl("http://127.0.0.1:" + std::to_string(port) + "/video.mp4");
        video.Play();
        // Each step moves the clock on by as many frames as the decoder may hold ready, so a step
        // takes all of them and the clock never holds the player back. Between steps the loop
        // gives its core away, as the headset's frame loop does until the next display: one that
        // spun took the CPU from the decoder beside it and, preempted as a busy thread, left the
        // decoder waiting with a full queue.
        const double step = static_cast<double>(engine::av::VideoDecoder::FRAMES_AHEAD) / 30.0;
        while (ended == 0 && Clock::now() - started < std::chrono::seconds(300)) {
            clock.Advance(step);
            world.Step(step);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        players.push_back(Seconds(Clock::now() - started));
        // Every picture went into the texture, whether or not a step showed it for long.
        shownFrames = static_cast<int>(texture->Revision());
        // The decoding thread waits for the player's end once the file is done: its counts are
        // read before the world goes.
        std::optional<bench::common::ThreadTimes> decoder =
            bench::common::NamedThreadTimes(engine::av::VideoDecoder::THREAD_NAME);
        if (!decoder) return std::nullopt;
        return PlayerTimes{*decoder, bench::common::ThisThreadTimes() - loopBefore};
    };
    for (auto _ : state) {
        const bool bareFirst = bares.size() % 2 == 0;
        double bareCpu = bareFirst ? decodeBare() : 0.0;
        std::optional<PlayerTimes> player = playThrough();
        if (!bareFirst) bareCpu = decodeBare();
        if (!player) {
            failed = true;
            break;
        }
        const bench::common::ThreadTimes& decoder = player->decoder;
        ratios.push_back(players.back() / bares.back());
        cpuRatios.push_back(decoder.cpuSeconds / bareCpu);
        playerCpuRatios.push_back((decoder.cpuSeconds + player->frameLoop.cpuSeconds) / bareCpu);
        decoderWaits.push_back(decoder.waitSeconds);
        // Neither on a core nor waiting for one: waiting for a piece of the stream or for room
        // in the queue.
        decoderBlocks.push_back(players.back() - decoder.cpuSeconds - decoder.waitSeconds);
        std::fprintf(stderr,
                     "pair %zu (%s first): FFmpeg alone %.3f s (%.3f s on a core, %.0f ms waiting "
                     "for one), the player %.3f s (its decoding thread %.3f s on a core, %.0f ms "
                     "waiting for one, %.0f ms blocked; its frame loop %.3f s on a core): %.3f\n",
                     ratios.size(), bareFirst ? "FFmpeg alone" : "the player", bares.back(),
                     bareCpu, bareWaits.back() * 1e3, players.back(), decoder.cpuSeconds,
                     decoder.waitSeconds * 1e3, decoderBlocks.back() * 1e3,
                     player->frameLoop.cpuSeconds, ratios.back());
    }
    server.stop();
    serving.join();
    if (failed) {
        state.SkipWithError("the player's decoding thread was not found");
        return;
    }
    using bench::common::Percentile;
    state.counters["bare_s"] = Percentile(bares, 0.5);
    state.counters["player_s"] = Percentile(players, 0.5);
    // The goal's figure: the median of the pairs' ratios, their spread beside it.
    bench::common::CountMedianAndSpread(state, "player_to_bare", ratios);
    // The work: the decoding thread's processor time against FFmpeg alone's, and with the frame
    // loop's added, the other thread a player needs.
    state.counters["decoder_cpu_to_bare_cpu"] = Percentile(cpuRatios, 0.5);
    state.counters["player_cpu_to_bare_cpu"] = Percentile(playerCpuRatios, 0.5);
    state.counters["bare_core_wait_ms"] = Percentile(bareWaits, 0.5) * 1e3;
    state.counters["decoder_core_wait_ms"] = Percentile(decoderWaits, 0.5) * 1e3;
    state.counters["decoder_blocked_ms"] = Percentile(decoderBlocks, 0.5) * 1e3;
    state.counters["frames"] = bareFrames;
    state.counters["frames_shown"] = shownFrames;
}

void AudioPlayToFirstSample(benchmark::State& state) {
    engine::av::AudioOutput::SetDefaultKind(engine::av::AudioOutputKind::Null);
    test_support::PlatformSim& simulator = test_harness::SharedSimulator();
    test_harness::HeadsetHarness headset(simulator);
    hub_test::SignIn(headset, simulator);
    RegisterHubPrefabs();
    engine::SceneObject& origin = headset.World().CreateObject("XR Origin");
    origin.AddComponent<engine::xr::XROrigin>();
    engine::SceneObject& head = headset.World().CreateObject("Main Camera", &origin);
    head.tag = engine::xr::Camera::MAIN_CAMERA_TAG;
    head.AddComponent<engine::xr::Camera>();
    auto launch = UIManager::instance().LaunchUI("UI_ORVEL_Hub", false);
    if (!headset.RunUntil([&] { return launch.IsDone() && UI_HubListings_V2::fullyPopulated; })) {
        state.SkipWithError("the hub did not open");
        return;
    }
    std::filesystem::path cache =
        engine::platform::AppFolders::FromSettings(*engine::platform::Settings::Current())
            .CacheFolder();
    // The audio listing's page, so its pane is live.
    UI_AudioPlayer& pane = *UI_HubDetails_V2::uiDetailsMain->audioPlayer;
    if (!UI_HubDetails_V2::GetHubDetails("L-1003", false) ||
        !headset.RunUntil([&] { return pane.playButton->interactable; })) {
        state.SkipWithError("the audio listing did not open");
        return;
    }
    // The hub's pictures load one after another for a while after it opens; both roads are
    // timed once they are in, so that neither shares the platform with them.
    if (!headset.RunUntil(
            [] {
                return UI_ImageLoader::Instance &&
                       UI_ImageLoader::Instance->FetchesInFlight() == 0 &&
                       UI_ImageLoader::Instance->RequestsWaiting() == 0;
            },
            std::chrono::seconds(120))) {
        state.SkipWithError("the hub's pictures did not load");
        return;
    }
    engine::av::AudioSource& source = *pane.audioPlayer;
    const std::string fileId = "F-1008";  // the 75 s WAV

    double plain = 0.0, played = 0.0, lookup = 0.0, prepared = 0.0;
    for (auto _ : state) {
        // (a) A plain download of the same file plus a decode of its bytes. The address lookup
        // before it is timed apart: the pane's road includes one.
        auto lookupStart = Clock::now();
        std::optional<std::string> url =
            headset
                .Value(HubRequests::DownloadUrl(
                    HubRequests::MediaDownloadUrl(fileId, HubRequests::DownloadExpiry::OneHour)))
                .value_or(std::nullopt);
        if (!url) {
            state.SkipWithError("no download address");
            return;
        }
        lookup += Seconds(Clock::now() - lookupStart);
        auto started = Clock::now();
        engine::net::HttpOperation operation =
            engine::net::HttpClient::Shared().Send(engine::net::HttpRequest::Get(*url));
        operation.Wait(std::chrono::seconds(60));
        auto clip =
            engine::av::AudioClip::Decode(operation.Response().Bytes(), engine::av::AudioType::Wav);
        plain += Seconds(Clock::now() - started);
        if (!clip) {
            state.SkipWithError("the plain download failed");
            return;
        }

        // (b) The pane: address lookup, download, decode on a worker, play, first sample.
        std::filesystem::remove_all(cache);
        std::filesystem::create_directories(cache);
        // The load enables the controls again once its clip is in.
        pane.playButton->interactable = false;
        started = Clock::now();
        pane.PopulateAudio(fileId, "bench");
        bool ok = headset.RunUntil([&] { return pane.playButton->interactable; },
                                   std::chrono::seconds(60));
        prepared += Seconds(Clock::now() - started);
        pane.PlayAudio();
        ok = ok && headset.RunUntil([&] { return source.Time() > 0.0; });
        played += Seconds(Clock::now() - started);
        pane.PauseAudio();
        // The next load enables the controls again once its clip is in.
        for (auto* button : {&pane.playButton, &pane.pauseButton}) (*button)->interactable = false;
        if (!ok) {
            state.SkipWithError("the pane did not play");
            return;
        }
    }
    double count = static_cast<double>(state.iterations());
    state.counters["plain_download_decode_s"] = plain / count;
    state.counters["play_to_first_sample_s"] = played / count;
    state.counters["play_to_plain"] = played / plain;
    // Of the pane's road: the address lookup alone, and the road up to the clip being ready.
    state.counters["lookup_s"] = lookup / count;
    state.counters["prepared_s"] = prepared / count;
}

}  // namespace

// An odd number of pairs, for a median that is one of them; enough of them that a few pairs in
// which one side waited for a core, or ran on a slower core, move the median little.
BENCHMARK(VideoDecodeThroughThePlayer)->Unit(benchmark::kMillisecond)->Iterations(21);
BENCHMARK(AudioPlayToFirstSample)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
