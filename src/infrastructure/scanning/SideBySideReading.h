#pragma once
// The full comparison of the duplicates scan: the files of one size and partial hash (a unit)
// are read side by side and compared as they are read, so a set of equal files needs one digest,
// their lead's, and a file equal to none of them needs none. The leads' digests are worked out
// several side by side (Sha256Lanes) where the lanes run in vectors, and as the leads are read
// where they run one after another.
#include "infrastructure/scanning/DuplicatesScanner.h"
#include "infrastructure/scanning/FileProbe.h"
#include "infrastructure/scanning/Sha256.h"
#include "platform/files/ReadOnlyFile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace ovra {

class Sha256Lanes;
class ZeroDigests;

// One of the files of a unit read side by side.
struct SideBySide {
    ReadOnlyFile file;
    std::size_t index; // in the unit
    enum State { reading, equal, differs, unique, failed } state;
};

// The first file of files found equal to each other, still open, whose digest is theirs: the
// digests of many such files are worked out together (hashLeads).
struct Lead {
    ReadOnlyFile file;
    std::int64_t size;
    std::size_t unit;      // the unit's place in the reading thread's batch
    std::uint32_t members; // the unit's files it stands for, one bit each, itself included
    std::optional<Sha256::Digest> digest;
};
static_assert(DuplicatesScanner::comparedTogether <= 32, "a lead's members are bits of 32");

// Reads `files` side by side from the start, chunk by chunk, the first as the lead: a file equal
// to the lead to the end is marked equal (as is the lead then), one that differs is marked so,
// one that cannot be read failed. The lead is read only as far as another file still equals it:
// when every other file has turned out different, the lead is equal to none of them (unique)
// and is read no further. With `leadHash`, each piece of the lead that another file still equals
// is added to it, so that the hash of a lead found equal holds its whole content.
void readSideBySide(std::span<SideBySide*> files, std::int64_t size, std::span<char> first, std::span<char> next,
                    std::stop_token stop, Sha256* leadHash = nullptr);

// The digests of `leads`, read again from the start, as many at a time as the lanes use side by
// side, each through its slice of `buffer`; a file that cannot be read to the end at
// the size it had, or a stop, leaves its digest out.
void hashLeads(std::span<Lead> leads, Sha256Lanes& lanes, std::span<char> buffer, std::stop_token stop);

// Settles a unit, the files of one size and partial hash, all of them: files equal to each
// other share one digest, their lead's, which is left to be worked out (`leads`, for the unit
// `slot`); a file equal to none of the unit needs none, for no file outside the unit can equal
// it. Files that differ from the lead are read side by side again among themselves, without
// opening them again. A file that holds no data at all reads as zeros (its digest is worked out
// once per size, without reading); beside such a file, every file equal to no other gets a
// digest of its own, for it may hold stored zeros. `probes[i]` is what probing file `files[i]`
// told. With `hashWhileReading` (for lanes that run one message at a time, which gain nothing by
// gathering leads) a lead's digest is worked out as it is read and given to its files at once,
// so that it is not read a second time; no lead is left then.
void settleUnit(std::vector<SideBySide>& files, std::span<const FileProbe* const> probes, std::int64_t size,
                std::span<char> first, std::span<char> next, std::stop_token stop, ZeroDigests& zeros,
                std::vector<std::optional<Sha256::Digest>>& out, std::size_t slot, std::vector<Lead>& leads,
                bool hashWhileReading);

} // namespace ovra
