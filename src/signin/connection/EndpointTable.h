#pragma once

#include <map>
#include <string>

// The studio's path sets, keyed by "getCode", "getToken", "usePin", "useHandoff", "getProfile"
// and "getImage". The default set is live from the start; a scene's CoreInternalAPI or
// InternalAPI component swaps in its own.
namespace EndpointTable {

using Map = std::map<std::string, std::string>;

inline constexpr const char* GET_CODE = "getCode";
inline constexpr const char* GET_TOKEN = "getToken";
inline constexpr const char* USE_PIN = "usePin";
inline constexpr const char* USE_HANDOFF = "useHandoff";
inline constexpr const char* GET_PROFILE = "getProfile";
inline constexpr const char* GET_IMAGE = "getImage";

Map DefaultSet();
Map CoreSet();
Map AlternativeSet();

}  // namespace EndpointTable
