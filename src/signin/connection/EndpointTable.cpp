/*
 * Builds three maps that give the same six keys their own paths, so a lookup by key works
 * whichever set is installed. Each call returns a new map, and a key added to one set must be
 * added to the others as well.
 */
#include "src/signin/connection/EndpointTable.h"

namespace EndpointTable {

Map DefaultSet() {
    return {
        {GET_CODE, "/orvel2-api/device/authorize"},
        {GET_TOKEN, "/orvel2-api/device/token"},
        {USE_PIN, "/orvel2-api/device/token/refresh"},
        {USE_HANDOFF, "/orvel2-api/device/handoff/complete"},
        {GET_PROFILE, "/orvel2-api/device/user/publicProfile"},
        {GET_IMAGE, "/orvel2-api/image/static"},
    };
}

// Differs from the default set in the handoff and profile paths alone. The handoff path already
// carries a query, so a further parameter would have to follow "&", not "?".
Map CoreSet() {
    return {
        {GET_CODE, "/orvel2-api/device/authorize"},
        {GET_TOKEN, "/orvel2-api/device/token"},
        {USE_PIN, "/orvel2-api/device/token/refresh"},
        {USE_HANDOFF, "/orvel2-api/token?grant_type=authorization_code"},
        {GET_PROFILE, "/orvel2-api/device/user/profile"},
        {GET_IMAGE, "/orvel2-api/image/static"},
    };
}

Map AlternativeSet() {
    return {
        {GET_CODE, "/qvz/v1/auth/device/authorize"},
        {GET_TOKEN, "/qvz/v1/auth/device/token"},
        {USE_PIN, "/qvz/v1/auth/device/token/refresh"},
        {USE_HANDOFF, "/oauth/token?grant_type=authorization_code"},
        {GET_PROFILE, "/qvz/v1/user"},
        {GET_IMAGE, "/qvz/v1/image/static"},
    };
}

}  // namespace EndpointTable
