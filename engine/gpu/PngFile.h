#pragma once

#include "engine/core/Result.h"

#include <cstdint>
#include <span>
#include <string>

namespace engine::gpu {

// Writes RGBA8 pixels (rows from the top) as a PNG at `path`, through a partial file renamed when
// whole, so that whoever waits for the file never reads half of it.
Status WritePng(const std::string& path, int width, int height, std::span<const std::uint8_t> rgba);

}  // namespace engine::gpu
