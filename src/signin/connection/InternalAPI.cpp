/*
 * Constructing the component replaces the shared path table that request addresses read.
 */
#include "src/signin/connection/InternalAPI.h"

#include "src/signin/authentication/ORVELSyncDevice.h"
#include "src/signin/connection/EndpointTable.h"

InternalAPI::InternalAPI() {
    ORVELSyncDevice::apiReference = EndpointTable::AlternativeSet();
}
