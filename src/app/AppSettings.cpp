/*
 * Checks a settings object through the sign-in configuration, and separately spreads it over the
 * shared https client, the data folder, the audio output and the media limits before making it
 * current.
 */
#include "src/app/AppSettings.h"

#include "src/signin/connection/ORVELConfiguration.h"

#include "engine/av/AudioOutput.h"
#include "engine/av/MediaLimits.h"
#include "engine/core/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/AppStorage.h"

engine::Status CheckAppSettings(const engine::platform::Settings& settings) {
    return ORVELConfiguration::Check(settings);
}

bool ApplyAppSettings(engine::platform::Settings settings) {
    // A failure here or in opening the data folder is logged and remembered for the result; the
    // later steps still run.
    bool configured = engine::net::HttpClient::Shared().Configure(settings.Http());
    if (!configured) engine::log::Error("The CA file of the settings could not be read");
    engine::Status opened = engine::platform::AppStorage::Open(settings);
    if (!opened) engine::log::Error("The data folder cannot be used: " + opened.ErrorText());
    // A name that matches no kind leaves the default output unchanged.
    if (auto output = engine::av::AudioOutput::KindNamed(settings.AudioOutput()))
        engine::av::AudioOutput::SetDefaultKind(*output);
    const engine::platform::MediaSettings& media = settings.Media();
    constexpr std::uint64_t MEGABYTE = engine::av::MediaLimits::MEGABYTE;
    engine::av::MediaLimits::SetCurrent({
        .maxAudioBytes = static_cast<std::uint64_t>(media.maxAudioMegabytes) * MEGABYTE,
        .maxVideoFrameBytes = static_cast<std::uint64_t>(media.maxVideoFrameMegabytes) * MEGABYTE,
        .maxImageBytes = static_cast<std::uint64_t>(media.maxImageMegabytes) * MEGABYTE,
    });
    // Must stay last: the steps above read `settings`, which this move gives away.
    engine::platform::Settings::SetCurrent(std::move(settings));
    return configured && static_cast<bool>(opened);
}
