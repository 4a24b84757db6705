#pragma once

#include <cstdint>
#include <string>

namespace platformsim {

// A small RGB PNG whose colours derive from `seed`, so different image ids give visibly
// different pictures. Written without compression (stored deflate blocks).
std::string MakePlaceholderPng(std::uint32_t seed, int width = 16, int height = 16);

}  // namespace platformsim
