#pragma once

// ENGINE_ADDRESS_SANITIZER is defined in a build under AddressSanitizer (gcc and clang say so
// their own ways), where memory kept or reused by hand would hide the faults it is there to catch.
#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_ADDRESS_SANITIZER 1
#endif
#endif
