#pragma once
#include "domain/ScanResult.h"

#include <vector>

namespace ovra {

// Merges the results of several modules so that no two remaining items overlap: the deepest
// location wins and everything enclosing it goes; at equal locations the riskier item wins,
// then the one met first. Results, groups and items otherwise stay as the modules made them;
// emptied groups and results are dropped. Pure apart from resolving the items' parent links.
namespace ScanResultDeduper {
std::vector<ScanResult> deduplicate(const std::vector<ScanResult>& results);
}

} // namespace ovra
