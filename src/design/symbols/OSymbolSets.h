#pragma once
// The design system's own symbols, one concern per set; OSymbolRegistry puts them together.
#include "design/symbols/OSymbolRegistry.h"

namespace ovra {

// Marks, arrows, chevrons, alerts and the app's own controls.
void addInterfaceSymbols(OSymbolRegistry::Set& set);
// Folders, documents, media, apps and bins.
void addFileSymbols(OSymbolRegistry::Set& set);
// Drives, chips, sensors, power, networks and computers.
void addDeviceSymbols(OSymbolRegistry::Set& set);
// Shields, locks and care tools.
void addCareSymbols(OSymbolRegistry::Set& set);

} // namespace ovra
