/*
 * Builds the endpoints from the settings; texts are trimmed before the empty check, so a value of
 * blanks alone keeps the default, and port and timeouts are not configurable here.
 */
#include "infrastructure/network/NetworkEndpoints.h"

#include "platform/settings/Defaults.h"

namespace ovra {

NetworkEndpoints NetworkEndpoints::fromDefaults(const Defaults& defaults) {
    NetworkEndpoints e;
    const QString host = defaults.stringValue(QString::fromLatin1(pingHostKey)).trimmed();
    if (!host.isEmpty()) e.pingHost = host.toStdString();
    const QString url = defaults.stringValue(QString::fromLatin1(publicIPURLKey)).trimmed();
    if (!url.isEmpty()) e.publicIPURL = url.toStdString();
    return e;
}

} // namespace ovra
