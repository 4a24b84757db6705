#pragma once

#include <string>

namespace platformsim {

// A binary glTF file: the 12-byte header, then `json` as the JSON chunk (padded with spaces) and
// `binary` as the BIN chunk (padded with zeros), each chunk aligned to four bytes as the format
// requires.
std::string PackGlb(std::string json, std::string binary);

}  // namespace platformsim
