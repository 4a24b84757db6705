/*
 * Keeps a single process-wide set of limits under a mutex; readers get a whole copy, so values
 * never mix.
 */
#include "engine/av/MediaLimits.h"

#include <mutex>

namespace engine::av {
namespace {

std::mutex currentMutex;
MediaLimits current;

}  // namespace

MediaLimits MediaLimits::Current() {
    std::lock_guard lock(currentMutex);
    return current;
}

void MediaLimits::SetCurrent(const MediaLimits& limits) {
    std::lock_guard lock(currentMutex);
    current = limits;
}

}  // namespace engine::av
