#pragma once

#include <string>

namespace platformsim {

// Opaque, unguessable text from the system's cryptographic generator, in URL-safe base64.
std::string RandomToken(std::size_t byteCount = 32);

// A code a person can type: four capital letters, a dash and four digits ("KQWT-4821").
std::string RandomUserCode();

}  // namespace platformsim
