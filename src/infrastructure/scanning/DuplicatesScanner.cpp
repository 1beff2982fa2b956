#include "infrastructure/scanning/DuplicatesScanner.h"

#include "common/Format.h"
#include "common/WindowedWork.h"
#include "design/locale/OLoc.h"
#include "infrastructure/scanning/ContentDigest.h"
#include "infrastructure/scanning/DuplicateCandidates.h"
#include "infrastructure/scanning/DuplicateSets.h"
#include "infrastructure/scanning/FileProbe.h"
#include "infrastructure/scanning/KeptCopyRank.h"
#include "infrastructure/scanning/Sha256Lanes.h"
#include "infrastructure/scanning/SideBySideReading.h"
#include "infrastructure/scanning/ZeroDigests.h"
#include "platform/files/FileStatus.h"
#include "platform/files/ReadOnlyFile.h"
#include "platform/files/WalkedFileOpener.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <span>

namespace ovra {

namespace fs = std::filesystem;

namespace {

// Full hashes of the units, a few runs of units at a time, each thread reading through one
// reused buffer; progress from this thread only, one report per finished file. The few files of
// one size and partial hash are read side by side and compared as they are read: the first
// one's SHA-256 is the digest of every file equal to it, so a set of n copies costs one digest,
// not n; a file equal to no other costs none. Where the lanes run in vectors, the first files of
// the sets a thread finds are hashed together, several side by side (Sha256Lanes); where they run
// one after another, each is hashed as it is read.
std::vector<HashedFile> hashUnits(const DuplicateCandidates& c, const fs::path& root, const ProgressCallback& progress,
                                  std::stop_token stop) {
    const WalkedFileTable& table = c.table;
    const std::vector<std::uint32_t>& candidates = c.candidates;
    const std::vector<FileProbe>& probes = c.probes;
    const std::vector<std::uint32_t>& toHash = c.toHash;
    const std::vector<DuplicateCandidates::Unit>& units = c.units;
    std::vector<HashedFile> hashed;
    hashed.reserve(toHash.size());
    std::size_t completed = 0;
    const double m = static_cast<double>(toHash.size());
    ZeroDigests zeros;
    using Digests = std::vector<std::optional<Sha256::Digest>>;
    static std::atomic<std::uint64_t> scans{0};
    const std::uint64_t thisScan = ++scans;
    // Per reading thread (the window's own threads, which end with it): the buffer, two halves
    // for the files read side by side, left untouched until read into; the opener, whose folders
    // are this scan's only, should a thread ever outlive its window; the lanes.
    struct Reader {
        std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(2 * DuplicatesScanner::fullHashChunk);
        std::unique_ptr<WalkedFileOpener> opener;
        std::uint64_t scan = 0;
        std::vector<SideBySide> files;
        std::vector<const FileProbe*> probes; // of the files
        std::vector<Lead> leads;
        Sha256Lanes lanes;
        std::span<char> first() { return {buffer.get(), DuplicatesScanner::fullHashChunk}; }
        std::span<char> next() { return {buffer.get() + DuplicatesScanner::fullHashChunk, DuplicatesScanner::fullHashChunk}; }
    };
    auto reader = [&]() -> Reader& {
        thread_local std::unique_ptr<Reader> r;
        if (!r) r = std::make_unique<Reader>();
        if (!r->opener || r->scan != thisScan) {
            r->opener = std::make_unique<WalkedFileOpener>(root.native());
            r->scan = thisScan;
        }
        return *r;
    };
    // The digests of unit k, those of files equal to others left to `r.leads`.
    auto settle = [&](std::size_t k, std::size_t slot, Reader& r) -> Digests {
        const DuplicateCandidates::Unit unit = units[k];
        const std::int64_t size = table.fileSize(candidates[toHash[unit.begin]]);
        Digests out(unit.end - unit.begin);
        if (unit.end - unit.begin == 1) {
            const std::uint32_t c = toHash[unit.begin];
            out[0] = contentDigest(table.open(*r.opener, candidates[c]), probes[c], size, r.first(), stop, &zeros);
            return out;
        }
        r.files.clear();
        r.probes.clear();
        for (std::uint32_t at = unit.begin; at < unit.end; ++at) {
            const std::uint32_t c = toHash[at];
            r.files.push_back({table.open(*r.opener, candidates[c]), at - unit.begin, SideBySide::reading});
            r.probes.push_back(&probes[c]);
        }
        settleUnit(r.files, r.probes, size, r.first(), r.next(), stop, zeros, out, slot, r.leads, r.lanes.used() == 1);
        r.files.clear(); // closes them, but for the leads
        return out;
    };
    // The leads' digests into their units' files; the leads are closed.
    auto hashLeadsInto = [&](Reader& r, std::vector<Digests>& out) {
        hashLeads(r.leads, r.lanes, {r.buffer.get(), 2 * DuplicatesScanner::fullHashChunk}, stop);
        for (const Lead& lead : r.leads)
            for (std::size_t i = 0; i < out[lead.unit].size(); ++i)
                if ((lead.members >> i) & 1) out[lead.unit][i] = lead.digest;
        r.leads.clear();
    };
    // Units handed to a reading thread at a time: enough to make the hand-offs between threads
    // rare and to give the lanes several leads each, few enough for the threads to end
    // together. Leads held open at most: enough to keep the lanes full.
    const std::size_t perTask = std::max<std::size_t>(1, units.size() / (DuplicatesScanner::hashingWindow * 8));
    constexpr std::size_t leadsHeld = 4 * Sha256Lanes::width;
    runWindowed((units.size() + perTask - 1) / perTask, DuplicatesScanner::hashingWindow,
                [&](std::size_t task) {
                    Reader& r = reader();
                    std::vector<Digests> out;
                    for (std::size_t k = task * perTask; k < std::min(units.size(), (task + 1) * perTask); ++k) {
                        out.push_back(settle(k, out.size(), r));
                        if (r.leads.size() >= leadsHeld) hashLeadsInto(r, out);
                    }
                    hashLeadsInto(r, out);
                    return out;
                },
                [&](std::size_t task, std::vector<Digests> batch) {
                    for (std::size_t j = 0; j < batch.size(); ++j) {
                        const DuplicateCandidates::Unit& unit = units[task * perTask + j];
                        for (std::uint32_t at = unit.begin; at < unit.end; ++at) {
                            ++completed;
                            if (progress)
                                progress(ScanProgress{static_cast<double>(completed) / m,
                                                      oLocF("校验 %@", {std::string(table.name(candidates[toHash[at]]))}),
                                                      c.scannedBytes});
                            if (const auto& digest = batch[j][at - unit.begin]) hashed.push_back({toHash[at], *digest});
                        }
                    }
                });
    return hashed;
}

} // namespace

DuplicatesScanner::DuplicatesScanner(std::shared_ptr<FileSystemService> fs, std::shared_ptr<SafetyEngine> safety, fs::path root)
    : DuplicatesScanner(std::move(fs), std::move(safety), std::move(root), Limits{}) {}

DuplicatesScanner::DuplicatesScanner(std::shared_ptr<FileSystemService> fs, std::shared_ptr<SafetyEngine> safety, fs::path root,
                                     Limits limits)
    : fs_(std::move(fs)),
      safety_(std::move(safety)),
      root_(std::move(root)),
      minSize_(limits.minSizeBytes),
      maxGroups_(std::max(0, limits.maxGroups)) {}

std::optional<std::string> DuplicatesScanner::inodeKey(const fs::path& url) {
    const auto st = fileStatus(url);
    if (!st) return std::nullopt;
    return formatInt(static_cast<std::int64_t>(st->device)) + ":" + formatInt(static_cast<std::int64_t>(st->inode));
}

std::optional<std::string> DuplicatesScanner::partialHash(const fs::path& url, std::int64_t size) {
    FileProbe probe;
    if (!FileProbe::take(ReadOnlyFile(url), size, 0, probe)) return std::nullopt;
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 0; i < 16; ++i) out[static_cast<std::size_t>(i)] = digits[(probe.partial >> (60 - 4 * i)) & 15];
    return out;
}

std::optional<std::string> DuplicatesScanner::fullHash(const fs::path& url, std::size_t chunk, std::stop_token stop) {
    ReadOnlyFile file(url);
    if (!file.isOpen()) return std::nullopt;
    FileProbe probe{.device = file.device(), .inode = file.inode(), .ok = true};
    std::vector<char> buffer(std::max<std::size_t>(1, std::min<std::size_t>(chunk, static_cast<std::size_t>(file.size()) + 1)));
    const auto digest = contentDigest(ReadOnlyFile(url), probe, file.size(), std::span<char>(buffer), stop);
    if (!digest) return std::nullopt;
    return Sha256::hex(*digest);
}

bool DuplicatesScanner::anyAreClones(const std::vector<fs::path>& urls) {
    for (const auto& url : urls) {
        const auto st = fileStatus(url);
        if (!st || st->logicalSize <= 0) continue;
        if (st->allocatedSize < st->logicalSize / 2) return true;
    }
    return false;
}

std::size_t DuplicatesScanner::perceivedLength(const fs::path& url) { return KeptCopyRank::perceivedLength(url.native()); }

ScanResult DuplicatesScanner::scan(const ProgressCallback& progress, std::stop_token stop) const {
    DuplicateCandidates candidates = DuplicateCandidates::gather(fs_.get(), root_, minSize_, hashingWindow, progress, stop);
    std::vector<HashedFile> hashed = hashUnits(candidates, root_, progress, stop);
    return ScanResult{ModuleID::duplicates,
                      DuplicateSets::build(std::move(candidates), std::move(hashed), safety_.get(), maxGroups_, hashingWindow)};
}

} // namespace ovra
