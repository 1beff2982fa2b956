#include "infrastructure/scanning/DuplicateSets.h"

#include "common/FolderResolver.h"
#include "common/Format.h"
#include "common/ParallelFor.h"
#include "common/Uuid.h"
#include "design/locale/OLoc.h"
#include "domain/ByteCount.h"
#include "domain/SafetyEngine.h"
#include "infrastructure/scanning/KeptCopyRank.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

namespace ovra {

namespace fs = std::filesystem;

namespace {

// Gives a container's storage back at once (clear() keeps it).
template <class T>
void release(T& storage) {
    T empty;
    std::swap(storage, empty);
}

} // namespace

std::vector<ScanResultGroup> DuplicateSets::build(DuplicateCandidates c, std::vector<HashedFile> hashed,
                                                  const SafetyEngine* safety, int maxGroups, std::size_t width) {
    // Sets of equal size and content.
    std::stable_sort(hashed.begin(), hashed.end(), [&](const HashedFile& a, const HashedFile& b) {
        const std::int64_t sa = c.sizeOf(a.candidate), sb = c.sizeOf(b.candidate);
        return sa != sb ? sa < sb : a.digest < b.digest;
    });
    struct Set {
        std::size_t begin, end; // range of `hashed`
    };
    std::vector<Set> sets;
    for (std::size_t b = 0, e; b < hashed.size(); b = e) {
        const std::int64_t size = c.sizeOf(hashed[b].candidate);
        for (e = b + 1; e < hashed.size() && hashed[e].digest == hashed[b].digest && c.sizeOf(hashed[e].candidate) == size; ++e) {
        }
        if (e - b >= 2) sets.push_back({b, e});
    }

    // The safety check, only for the files of a set: the walk never leaves the root through a
    // link, so checking the few files offered gives the verdicts checking every file would.
    // A refused name gives way to another name of the same file, if the walk met one. Only the
    // index of the name offered is kept; its path is built once, into the result. The files
    // are checked in walk order, so that each thread resolves a folder once for all its files.
    constexpr std::uint32_t refused = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> offered(hashed.size(), refused); // index into the table
    {
        std::vector<std::size_t> members;
        for (const auto& s : sets)
            for (std::size_t i = s.begin; i < s.end; ++i) members.push_back(i);
        std::sort(members.begin(), members.end(), [&](std::size_t a, std::size_t b) {
            return c.candidates[hashed[a].candidate] < c.candidates[hashed[b].candidate];
        });
        struct Scratch {
            std::string path;
            FolderResolver folders;
        };
        auto allowed = [&](std::uint32_t file, Scratch& scratch) {
            if (!safety) return true;
            c.table.pathInto(file, scratch.path);
            return safety->verifyWalkedText(scratch.path, DeleteIntent::trash, scratch.folders).isAllowed();
        };
        parallelFor(
            members.size(), batchedShape(members.size(), width), [] { return std::make_unique<Scratch>(); },
            [&](std::size_t k, Scratch& scratch) {
                const std::uint32_t k2 = hashed[members[k]].candidate;
                if (allowed(c.candidates[k2], scratch)) {
                    offered[members[k]] = c.candidates[k2];
                    return;
                }
                auto it = std::lower_bound(c.aliases.begin(), c.aliases.end(), std::make_pair(k2, std::uint32_t{0}));
                for (; it != c.aliases.end() && it->first == k2; ++it) {
                    if (allowed(c.candidates[it->second], scratch)) {
                        offered[members[k]] = c.candidates[it->second];
                        return;
                    }
                }
            });
    }

    // The sets in the order shown, largest space to free first (ties in the order found), so
    // that only the sets kept are built, each straight into its place.
    struct Planned {
        std::int64_t freed; // every copy but one
        std::size_t set;
    };
    std::vector<Planned> planned;
    planned.reserve(sets.size());
    for (std::size_t k = 0; k < sets.size(); ++k) {
        const auto n =
            std::count_if(offered.begin() + static_cast<long>(sets[k].begin), offered.begin() + static_cast<long>(sets[k].end),
                          [&](std::uint32_t f) { return f != refused; });
        if (n < 2) continue;
        planned.push_back({(n - 1) * c.sizeOf(hashed[sets[k].begin].candidate), k});
    }
    std::stable_sort(planned.begin(), planned.end(), [](const Planned& a, const Planned& b) { return a.freed > b.freed; });
    if (planned.size() > static_cast<std::size_t>(maxGroups)) planned.resize(static_cast<std::size_t>(maxGroups));

    // The paths of the sets kept, each set's copy to keep first (KeptCopyRank: the one not
    // named as a copy, the shallower, the older, the shorter); then everything else the stages
    // held is given back before the result, the largest part of what the scan keeps, is built.
    struct Outline {
        std::int64_t size;
        Sha256::Digest digest;
        bool clones;
        std::size_t firstPath, pathCount; // range of `paths`
    };
    std::vector<Outline> outlines;
    outlines.reserve(planned.size());
    std::vector<std::string> paths;
    {
        std::size_t total = 0;
        for (const Planned& plan : planned)
            total += static_cast<std::size_t>(std::count_if(offered.begin() + static_cast<long>(sets[plan.set].begin),
                                                            offered.begin() + static_cast<long>(sets[plan.set].end),
                                                            [&](std::uint32_t f) { return f != refused; }));
        paths.reserve(total);
    }
    std::vector<KeptCopyRank> ordered; // of one set
    for (const Planned& plan : planned) {
        const Set& s = sets[plan.set];
        ordered.clear();
        bool clones = false;
        for (std::size_t i = s.begin; i < s.end; ++i) {
            if (offered[i] == refused) continue;
            const FileProbe& probe = c.probes[hashed[i].candidate];
            const std::int64_t size = c.sizeOf(hashed[i].candidate);
            if (size > 0 && probe.allocated < size / 2) clones = true;
            // The date the probe read when it opened the file: another name offered for a
            // refused one is a name of the same file.
            ordered.push_back(KeptCopyRank::of(c.table.path(offered[i]),
                                               probe.modified == WallTime{} ? std::nullopt : std::optional(probe.modified)));
        }
        std::sort(ordered.begin(), ordered.end());
        outlines.push_back({c.sizeOf(hashed[s.begin].candidate), hashed[s.begin].digest, clones, paths.size(), ordered.size()});
        for (auto& entry : ordered) paths.push_back(std::move(entry.path));
    }
    release(ordered);
    release(planned);
    release(sets);
    release(offered);
    release(hashed);
    release(c);

    // The items' paths, several at a time: a path keeps a list of its components, so building
    // one costs memory and time that grow with its depth.
    std::vector<fs::path> urls(paths.size());
    parallelFor(paths.size(), batchedShape(paths.size(), width), [&](std::size_t i) { urls[i] = fs::path(paths[i]); });

    std::vector<ScanResultGroup> groups;
    groups.reserve(outlines.size());
    const std::string cloneNote = oLoc(" · 含共享数据块的副本（reflink），删除可能不释放空间");
    auto nameOf = [](const std::string& path) {
        const auto slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    };
    for (const Outline& outline : outlines) {
        const auto n = static_cast<std::int64_t>(outline.pathCount);
        ScanResultGroup& group = groups.emplace_back();
        group.id = formatInt(outline.size) + "-" + Sha256::hex(outline.digest);
        group.title = oLocF("%@ · %d 份", {nameOf(paths[outline.firstPath]), n});
        group.description = oLocF("可释放约 %@（保留 1 份）%@",
                                  {formattedBytes((n - 1) * outline.size), outline.clones ? cloneNote : std::string()});
        group.systemImage = "doc.on.doc";
        group.safety = SafetyLevel::caution;
        group.keptSize = outline.size; // one copy stays

        group.items.reserve(outline.pathCount);
        for (std::size_t i = 0; i < outline.pathCount; ++i) {
            std::string& path = paths[outline.firstPath + i];
            std::string name = nameOf(path);
            group.items.emplace_back(Uuid::random(), std::move(urls[outline.firstPath + i]), std::move(name), std::move(path),
                                     outline.size, SafetyLevel::caution, i > 0, false, std::nullopt);
        }
    }
    return groups;
}

} // namespace ovra
