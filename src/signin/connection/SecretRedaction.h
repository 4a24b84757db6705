#pragma once

#include <string>
#include <string_view>

// Makes an answer body fit for the log: in JSON, the values of keys that carry secrets (tokens,
// codes, PINs, client secrets, download and image addresses) and every text holding an address
// with a signature in its query become "[redacted]"; text that is not JSON and names such a key
// or holds such an address is withheld whole.
std::string RedactSecrets(std::string_view body);
