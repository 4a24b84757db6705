#pragma once

#include <string>
#include <string_view>

// Makes an answer body fit for the log: in JSON, the values of keys that carry secrets (tokens,
// codes, PINs, client secrets, signed addresses) become "[redacted]"; text that is not JSON and
// names such a key is withheld whole.
std::string RedactSecrets(std::string_view body);
