#pragma once
// The tray of this desktop: StatusNotifierItem when a watcher runs on the session bus, else the
// system tray Qt finds (XEmbed), else none (logged). OVRA_TRAY=sni|qt|none forces one.
#include "platform/desktop/StatusItemHost.h"

#include <memory>

namespace ovra {

std::unique_ptr<StatusItemHost> makeStatusItemHost(QObject* parent = nullptr);

} // namespace ovra
