/*
 * Picks the tray implementation once per call: a forced choice first, then the first one whose
 * probe succeeds, and the null host when neither branch matches.
 */
#include "app/StatusItemHosts.h"

#include "app/QtTrayHost.h"
#include "common/OvraLog.h"
#include "platform/desktop/NullStatusHost.h"
#include "platform/desktop/SniHost.h"

#include <QDBusConnection>

namespace ovra {

std::unique_ptr<StatusItemHost> makeStatusItemHost(QObject* parent) {
    static const Logger log{std::string(OvraLog::subsystem), "tray"};
    const QByteArray forced = qgetenv("OVRA_TRAY");
    // The probes run only when OVRA_TRAY is empty, so "sni" is taken without looking for a
    // watcher, and "none" or an unknown word falls through to the null host.
    if (forced == "sni" || (forced.isEmpty() && SniHost::watcherPresent(QDBusConnection::sessionBus()))) {
        log.info("status items through the StatusNotifierWatcher", {});
        return std::make_unique<SniHost>(SniHost::Options{}, parent);
    }
    if (forced == "qt" || (forced.isEmpty() && QtTrayHost::available())) {
        log.info("status items through the system tray", {});
        return std::make_unique<QtTrayHost>(parent);
    }
    log.info("no tray on this desktop: the main window stays the app's only presence", {});
    return std::make_unique<NullStatusHost>(parent);
}

} // namespace ovra
