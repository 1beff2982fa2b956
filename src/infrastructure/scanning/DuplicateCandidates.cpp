#include "infrastructure/scanning/DuplicateCandidates.h"

#include "common/ParallelFor.h"
#include "domain/FileSystemService.h"
#include "infrastructure/scanning/DuplicatesScanner.h"
#include "platform/files/ReadOnlyFile.h"
#include "platform/files/WalkedFileOpener.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <numeric>

namespace ovra {

DuplicateCandidates DuplicateCandidates::gather(FileSystemService* fs, const std::filesystem::path& root, std::int64_t minSize,
                                                std::size_t width, const ProgressCallback& progress, std::stop_token stop) {
    DuplicateCandidates c;
    if (fs) c.walk(*fs, root, minSize, progress, stop);
    c.keepSharedSizes();
    c.probe(root, width, stop);
    c.formUnits();
    return c;
}

// Every file of at least the minimum size, compactly. Nothing is opened or checked yet: most
// files have a size no other file shares and are never looked at again.
void DuplicateCandidates::walk(FileSystemService& fs, const std::filesystem::path& root, std::int64_t minSize,
                               const ProgressCallback& progress, std::stop_token stop) {
    fs.deepEnumerateNames(
        root, true,
        [&](const WalkedEntry& e) {
            if (e.isDirectory || e.size < minSize) return true;
            if (table.size() >= std::numeric_limits<std::uint32_t>::max()) return false;
            table.add(e.folder, e.name, e.size);
            scannedBytes += e.size;
            if (progress) progress(ScanProgress{std::nullopt, std::string(e.name), 0});
            return true;
        },
        stop);
}

// The files of shared sizes, by size and then walk order.
void DuplicateCandidates::keepSharedSizes() {
    std::vector<std::uint32_t> order(table.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return table.fileSize(a) != table.fileSize(b) ? table.fileSize(a) < table.fileSize(b) : a < b;
    });
    for (std::size_t begin = 0, end; begin < order.size(); begin = end) {
        for (end = begin + 1; end < order.size() && table.fileSize(order[end]) == table.fileSize(order[begin]); ++end) {
        }
        if (end - begin >= 2)
            candidates.insert(candidates.end(), order.begin() + static_cast<long>(begin), order.begin() + static_cast<long>(end));
    }
}

// Each file of a shared size is opened once for its identity and the hash of its head and tail,
// several at a time.
void DuplicateCandidates::probe(const std::filesystem::path& root, std::size_t width, std::stop_token stop) {
    // Probed in walk order, so that the files of a folder come one after another.
    probes.assign(candidates.size(), FileProbe{});
    {
        std::vector<std::uint32_t> byWalk(candidates.size());
        std::iota(byWalk.begin(), byWalk.end(), 0u);
        std::sort(byWalk.begin(), byWalk.end(), [&](std::uint32_t a, std::uint32_t b) { return candidates[a] < candidates[b]; });
        parallelFor(
            byWalk.size(), batchedShape(byWalk.size(), width), [&] { return std::make_unique<WalkedFileOpener>(root.native()); },
            [&](std::size_t k, WalkedFileOpener& opener) {
                if (stop.stop_requested()) return;
                const std::uint32_t i = byWalk[k];
                FileProbe::take(table.open(opener, candidates[i]), table.fileSize(candidates[i]), DuplicatesScanner::tailsFrom,
                                probes[i]);
            });
    }
}

// Of several names of one file only the first in the walk counts; the others are kept as
// stand-ins in case the safety check refuses the first. Names of one file always share a size,
// so this is settled within each size. Then the files whose size and partial hash are both
// shared go on to the full hash.
void DuplicateCandidates::formUnits() {
    {
        std::vector<std::uint32_t> run;
        for (std::size_t begin = 0, end; begin < candidates.size(); begin = end) {
            const std::int64_t size = table.fileSize(candidates[begin]);
            for (end = begin + 1; end < candidates.size() && table.fileSize(candidates[end]) == size; ++end) {
            }
            run.clear();
            for (auto i = static_cast<std::uint32_t>(begin); i < end; ++i)
                if (probes[i].ok) run.push_back(i);
            std::sort(run.begin(), run.end(), [&](std::uint32_t a, std::uint32_t b) {
                const FileProbe &pa = probes[a], &pb = probes[b];
                if (pa.device != pb.device) return pa.device < pb.device;
                if (pa.inode != pb.inode) return pa.inode < pb.inode;
                return a < b;
            });
            std::size_t kept = 0;
            for (std::size_t k = 0; k < run.size(); ++k) {
                if (kept > 0 && probes[run[kept - 1]].device == probes[run[k]].device &&
                    probes[run[kept - 1]].inode == probes[run[k]].inode) {
                    aliases.emplace_back(run[kept - 1], run[k]);
                    scannedBytes -= size;
                    continue;
                }
                run[kept++] = run[k];
            }
            run.resize(kept);
            std::sort(run.begin(), run.end(), [&](std::uint32_t a, std::uint32_t b) {
                return probes[a].partial != probes[b].partial ? probes[a].partial < probes[b].partial : a < b;
            });
            for (std::size_t b = 0, e; b < run.size(); b = e) {
                for (e = b + 1; e < run.size() && probes[run[e]].partial == probes[run[b]].partial; ++e) {
                }
                if (e - b < 2) continue;
                const auto first = static_cast<std::uint32_t>(toHash.size());
                toHash.insert(toHash.end(), run.begin() + static_cast<long>(b), run.begin() + static_cast<long>(e));
                const auto last = static_cast<std::uint32_t>(toHash.size());
                if (e - b <= DuplicatesScanner::comparedTogether)
                    units.push_back({first, last});
                else
                    for (std::uint32_t i = first; i < last; ++i) units.push_back({i, i + 1});
            }
        }
    }
    std::sort(aliases.begin(), aliases.end());
    // Read in walk order too, by the first file of each unit (the sets do not depend on the
    // order the hashes finish in).
    std::sort(units.begin(), units.end(),
              [&](const Unit& a, const Unit& b) { return candidates[toHash[a.begin]] < candidates[toHash[b.begin]]; });
}

} // namespace ovra
