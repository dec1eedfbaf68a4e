/*
 * Holds the process-wide settings object, made on the first call.
 */
#include "search/GatewaySettings.h"

TGatewaySettings& GatewaySettings() {
    static TGatewaySettings settings;
    return settings;
}
