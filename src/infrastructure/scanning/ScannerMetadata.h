#pragma once
// How each cleaning scanner module presents itself.
#include "domain/ModuleMetadata.h"

namespace ovra::ScannerMetadata {

ModuleMetadata systemJunk();
ModuleMetadata privacy();
ModuleMetadata largeFiles();
ModuleMetadata trash();
ModuleMetadata deepScan();

} // namespace ovra::ScannerMetadata
