#pragma once
// The last stage of the duplicates scan: the files found equal in size and content form sets;
// the safety check runs for their files only; the sets that free the most are built into the
// result, each set's copy to keep first.
#include "domain/ScanResultGroup.h"
#include "infrastructure/scanning/DuplicateCandidates.h"
#include "infrastructure/scanning/Sha256.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ovra {

class SafetyEngine;

// A candidate's full digest.
struct HashedFile {
    std::uint32_t candidate; // index into the candidates and probes
    Sha256::Digest digest;
};

class DuplicateSets {
public:
    // At most `maxGroups` sets, largest space to free first. Everything the stages held is given
    // back before the groups, the largest part of what the scan keeps, are built. The safety
    // check (none without `safety`) and the items' paths run on up to `width` threads.
    static std::vector<ScanResultGroup> build(DuplicateCandidates candidates, std::vector<HashedFile> hashed,
                                              const SafetyEngine* safety, int maxGroups, std::size_t width);
};

} // namespace ovra
