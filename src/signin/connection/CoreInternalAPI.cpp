/*
 * Constructing the component replaces the whole path table held by ORVELSyncDevice, keeping none
 * of its earlier entries.
 */
#include "src/signin/connection/CoreInternalAPI.h"

#include "src/signin/authentication/ORVELSyncDevice.h"
#include "src/signin/connection/EndpointTable.h"

CoreInternalAPI::CoreInternalAPI() {
    ORVELSyncDevice::apiReference = EndpointTable::CoreSet();
}
