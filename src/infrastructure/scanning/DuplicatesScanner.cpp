#include "infrastructure/scanning/DuplicatesScanner.h"

#include "common/FolderResolver.h"
#include "common/Format.h"
#include "common/Text.h"
#include "common/WindowedWork.h"
#include "design/core/OLoc.h"
#include "domain/ByteCount.h"
#include "infrastructure/scanning/FastHash.h"
#include "infrastructure/scanning/KeptCopyRank.h"
#include "infrastructure/scanning/Sha256.h"
#include "infrastructure/scanning/Sha256Lanes.h"
#include "platform/files/FileStatus.h"
#include "platform/files/ReadOnlyFile.h"
#include "platform/files/WalkedFileOpener.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <span>
#include <thread>

namespace ovra {

namespace fs = std::filesystem;

namespace {

// The files the walk admitted, stored compactly: a file is its size, the index of its folder
// and its name as a slice of one shared buffer, so it costs a few dozen bytes whatever its path.
// A file's index is its place in the walk.
class FileTable {
public:
    void add(std::string_view folder, std::string_view name, std::int64_t size) {
        // The walk hands out a folder's files one after another, so comparing with the last
        // folder finds every folder without a lookup.
        if (folders_.empty() || folders_.back() != folder) folders_.emplace_back(folder);
        files_.push_back(Record{size, static_cast<std::uint32_t>(folders_.size() - 1), static_cast<std::uint32_t>(names_.size()),
                                static_cast<std::uint32_t>(name.size())});
        names_.append(name);
    }

    std::size_t size() const { return files_.size(); }
    std::int64_t fileSize(std::uint32_t i) const { return files_[i].size; }
    std::uint32_t folderOf(std::uint32_t i) const { return files_[i].folder; }
    const std::string& folder(std::uint32_t f) const { return folders_[f]; }
    std::string_view name(std::uint32_t i) const {
        return std::string_view(names_).substr(files_[i].nameOffset, files_[i].nameLength);
    }
    // The path into `out`, reusing its storage.
    void pathInto(std::uint32_t i, std::string& out) const {
        const std::string& folder = folders_[files_[i].folder];
        out.assign(folder);
        if (!folder.empty() && folder.back() != '/') out.push_back('/');
        out.append(name(i));
    }
    std::string path(std::uint32_t i) const {
        std::string out;
        pathInto(i, out);
        return out;
    }

private:
    struct Record {
        std::int64_t size;
        std::uint32_t folder;
        std::uint32_t nameOffset;
        std::uint32_t nameLength;
    };
    std::vector<Record> files_;
    std::vector<std::string> folders_;
    std::string names_;
};

// Gives a container's storage back at once (clear() keeps it).
template <class T>
void release(T& storage) {
    T empty;
    std::swap(storage, empty);
}

// What opening a file of a shared size told: its identity, the space it takes and the hash of
// its head, tail and size.
struct Probe {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t partial = 0;
    std::int64_t allocated = 0;
    bool ok = false;
};

struct Hashed {
    std::uint32_t candidate; // index into the candidates and probes
    Sha256::Digest digest;
};

// Runs work(i, scratch) for i in [0, count) on at most `width` threads, in batches taken in
// order, about sixteen a thread, so that a batch is a long run of neighbouring items (for the
// work's scratch state to carry over) and the threads still end together. Each thread makes its
// own scratch state, *makeScratch() (a pointer: the state need not move), so the work needs no
// allocation per item.
template <class MakeScratch, class Work>
void parallelFor(std::size_t count, std::size_t width, MakeScratch makeScratch, Work work) {
    constexpr std::size_t smallest = 32;
    width = std::max<std::size_t>(1, std::min(width, (count + smallest - 1) / smallest));
    const std::size_t batch = std::max(smallest, count / (width * 16));
    std::atomic<std::size_t> next{0};
    auto run = [&] {
        auto scratch = makeScratch();
        for (std::size_t begin = next.fetch_add(batch); begin < count; begin = next.fetch_add(batch))
            for (std::size_t i = begin, end = std::min(count, begin + batch); i < end; ++i) work(i, *scratch);
    };
    std::vector<std::jthread> helpers;
    for (std::size_t w = 1; w < width; ++w) helpers.emplace_back(run);
    run();
}

// Opens the table's files relative to descriptors of their folders, no link followed below the
// walk's root: in walk order the kernel looks up each folder's name about once, at any depth.
class TableOpener {
public:
    explicit TableOpener(const std::string& root) : opener_(root) {}
    ReadOnlyFile open(const FileTable& table, std::uint32_t file) {
        return opener_.open(table.folder(table.folderOf(file)), table.name(file));
    }

private:
    WalkedFileOpener opener_;
};

// SHA-256 of `size` zero bytes, worked out once per size: the digest of a file that is one
// hole from start to end.
class ZeroDigests {
public:
    std::optional<Sha256::Digest> of(std::int64_t size, std::stop_token stop) {
        std::lock_guard lock(mutex_);
        if (const auto it = known_.find(size); it != known_.end()) return it->second;
        static const std::vector<char> zeros(DuplicatesScanner::fullHashChunk, 0);
        Sha256 sha;
        for (std::int64_t left = size; left > 0;) {
            if (stop.stop_requested()) return std::nullopt;
            const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(zeros.size())));
            sha.update(zeros.data(), n);
            left -= static_cast<std::int64_t>(n);
        }
        return known_.emplace(size, sha.digest()).first->second;
    }

private:
    std::mutex mutex_;
    std::map<std::int64_t, Sha256::Digest> known_;
};

// Head, tail (files above `tailFrom`, at least twice the window) and size, through a fast hash:
// a shared result only sends the files on to the full hash.
bool probeFile(ReadOnlyFile file, std::int64_t size, std::int64_t tailFrom, Probe& out) {
    if (!file.isOpen() || file.size() != size) return false;
    constexpr auto window = static_cast<std::size_t>(DuplicatesScanner::headTailLength);
    unsigned char buffer[2 * window];
    std::size_t filled = 0;
    if (const long n = file.readAt(buffer, window, 0); n > 0) filled = static_cast<std::size_t>(n);
    if (size > std::max(tailFrom, 2 * DuplicatesScanner::headTailLength)) {
        if (const long n = file.readAt(buffer + filled, window, size - DuplicatesScanner::headTailLength); n > 0)
            filled += static_cast<std::size_t>(n);
    }
    out.partial = fastHash64(buffer, filled, static_cast<std::uint64_t>(size));
    out.device = file.device();
    out.inode = file.inode();
    out.allocated = file.allocatedSize();
    out.ok = true;
    return true;
}

// Reads from `offset` until `length` bytes, the end of the file, or `expectedEnd` (the size the
// file had when opened): a read that stops there is the end, so the last piece of a file that
// kept its size costs one call instead of two. Asking for one byte more than is left sees a file
// that has grown. -1 on a failure.
long readPiece(ReadOnlyFile& file, char* into, std::size_t length, std::int64_t offset, std::int64_t expectedEnd) {
    std::size_t got = 0;
    while (got < length) {
        const long n = file.readAt(into + got, length - got, offset + static_cast<std::int64_t>(got));
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
        if (offset + static_cast<std::int64_t>(got) == expectedEnd) break;
    }
    return static_cast<long>(got);
}

// How much to ask for at `offset`: a whole buffer, or what is left and one byte more.
std::size_t pieceLength(std::size_t buffer, std::int64_t offset, std::int64_t size) {
    const std::int64_t left = size - offset;
    return left >= static_cast<std::int64_t>(buffer) ? buffer : static_cast<std::size_t>(left + 1);
}

// Only a file that takes less room than its length can be a hole from start to end.
bool mayHoldNoData(const ReadOnlyFile& file) { return file.allocatedSize() < file.size(); }

// SHA-256 of the whole file through one reused buffer; nothing when the file cannot be read,
// is no longer the file that was probed, or the scan stops. A file that holds no data at all
// reads as zeros: its digest is that of as many zero bytes, worked out once per size.
std::optional<Sha256::Digest> digestOf(ReadOnlyFile file, const Probe& probe, std::int64_t size, std::span<char> buffer,
                                       std::stop_token stop, ZeroDigests* zeros = nullptr) {
    if (!file.isOpen() || file.size() != size || file.device() != probe.device || file.inode() != probe.inode)
        return std::nullopt;
    if (zeros && mayHoldNoData(file) && file.holdsNoData()) return zeros->of(size, stop);
    Sha256 sha;
    for (std::int64_t offset = 0;;) {
        if (stop.stop_requested()) return std::nullopt;
        const std::size_t want = pieceLength(buffer.size(), offset, size);
        const long n = readPiece(file, buffer.data(), want, offset, size);
        if (n < 0 || offset + n > size) return std::nullopt; // unreadable, or grown while being read
        sha.update(buffer.data(), static_cast<std::size_t>(n));
        offset += n;
        if (static_cast<std::size_t>(n) < want) {
            if (offset != size) return std::nullopt; // shrunk while being read
            return sha.digest();
        }
    }
}

// One of the files of a unit read side by side.
struct SideBySide {
    ReadOnlyFile file;
    std::size_t index; // in the unit
    enum State { reading, equal, differs, unique, failed } state;
};

// Reads `files` side by side from the start, chunk by chunk, the first as the lead: a file equal
// to the lead to the end is marked equal (as is the lead then), one that differs is marked so,
// one that cannot be read failed. The lead is read only as far as another file still equals it:
// when every other file has turned out different, the lead is equal to none of them (unique)
// and is read no further.
void readSideBySide(std::span<SideBySide*> files, std::int64_t size, std::span<char> first, std::span<char> next,
                    std::stop_token stop) {
    SideBySide& lead = *files.front();
    auto others = files.subspan(1);
    auto leadLost = [&] {
        lead.state = SideBySide::failed;
        for (SideBySide* f : others)
            if (f->state == SideBySide::reading) f->state = SideBySide::differs;
    };
    for (std::int64_t offset = 0;;) {
        if (stop.stop_requested()) {
            for (SideBySide* f : files) f->state = SideBySide::failed;
            return;
        }
        const std::size_t want = pieceLength(first.size(), offset, size);
        const long n = readPiece(lead.file, first.data(), want, offset, size);
        if (n < 0 || offset + n > size) return leadLost();
        bool anyEqual = false;
        for (SideBySide* f : others) {
            if (f->state != SideBySide::reading) continue;
            const long got = readPiece(f->file, next.data(), want, offset, size);
            if (got < 0)
                f->state = SideBySide::failed;
            else if (got != n || std::memcmp(first.data(), next.data(), static_cast<std::size_t>(n)) != 0)
                f->state = SideBySide::differs;
            else
                anyEqual = true;
        }
        if (!anyEqual) {
            lead.state = SideBySide::unique;
            return;
        }
        offset += n;
        if (static_cast<std::size_t>(n) < want) {
            if (offset != size) return leadLost(); // shrunk while being read
            break;
        }
    }
    lead.state = SideBySide::equal;
    for (SideBySide* f : others)
        if (f->state == SideBySide::reading) f->state = SideBySide::equal;
}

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

// The digests of `leads`, read again from the start, up to Sha256Lanes::width of them at a time
// side by side, each through its slice of `buffer`; a file that cannot be read to the end at
// the size it had, or a stop, leaves its digest out.
void hashLeads(std::span<Lead> leads, Sha256Lanes& lanes, std::span<char> buffer, std::stop_token stop) {
    constexpr std::size_t width = Sha256Lanes::width, block = Sha256Lanes::blockSize;
    const std::size_t slice = buffer.size() / width / block * block;
    struct Lane {
        Lead* lead = nullptr;
        std::int64_t offset = 0; // read so far
        std::size_t filled = 0, used = 0;
        bool ended = false; // the last piece is in the slice
    };
    // Longest first, so that the lanes run out of files at about the same time.
    std::stable_sort(leads.begin(), leads.end(), [](const Lead& a, const Lead& b) { return a.size > b.size; });
    std::array<Lane, width> lane;
    std::size_t next = 0;
    for (;;) {
        // Every lane holds a whole block of its file, or has no file left to take.
        std::uint32_t active = 0;
        std::array<const unsigned char*, width> data{};
        std::size_t blocks = std::numeric_limits<std::size_t>::max();
        for (std::size_t l = 0; l < width; ++l) {
            Lane& at = lane[l];
            auto* const into = reinterpret_cast<unsigned char*>(buffer.data() + l * slice);
            while (at.lead || next < leads.size()) {
                if (!at.lead) {
                    at = Lane{&leads[next++]};
                    lanes.start(l);
                }
                if (at.used == at.filled && !at.ended) {
                    const std::int64_t size = at.lead->size;
                    const std::size_t want = pieceLength(slice, at.offset, size);
                    const long n = stop.stop_requested()
                                       ? -1
                                       : readPiece(at.lead->file, reinterpret_cast<char*>(into), want, at.offset, size);
                    if (n < 0 || at.offset + n > size || (static_cast<std::size_t>(n) < want && at.offset + n != size)) {
                        at.lead = nullptr; // unreadable, grown or shrunk: no digest
                        continue;
                    }
                    at.offset += n;
                    at.filled = static_cast<std::size_t>(n);
                    at.used = 0;
                    at.ended = at.offset == size;
                }
                if (at.filled - at.used >= block) break;
                at.lead->digest = lanes.finish(l, into + at.used, at.filled - at.used);
                at.lead = nullptr;
            }
            if (!at.lead) continue;
            active |= 1u << l;
            data[l] = into + at.used;
            blocks = std::min(blocks, (at.filled - at.used) / block);
        }
        if (active == 0) return;
        lanes.update(data, active, blocks);
        for (std::size_t l = 0; l < width; ++l)
            if ((active >> l) & 1) lane[l].used += blocks * block;
    }
}

// Settles a unit, the files of one size and partial hash, all of them: files equal to each
// other share one digest, their lead's, which is left to be worked out (`leads`, for the unit
// `slot`); a file equal to none of the unit needs none, for no file outside the unit can equal
// it. Files that differ from the lead are read side by side again among themselves, without
// opening them again. A file that holds no data at all reads as zeros (its digest is worked out
// once per size, without reading); beside such a file, every file equal to no other gets a
// digest of its own, for it may hold stored zeros.
void settleUnit(std::vector<SideBySide>& files, const std::vector<Probe>& probes, const std::vector<std::uint32_t>& toHash,
                std::uint32_t unitBegin, std::int64_t size, std::span<char> first, std::span<char> next, std::stop_token stop,
                ZeroDigests& zeros, std::vector<std::optional<Sha256::Digest>>& out, std::size_t slot, std::vector<Lead>& leads) {
    std::vector<SideBySide*> pending;
    bool holes = false;
    for (SideBySide& f : files) {
        const Probe& probe = probes[toHash[unitBegin + f.index]];
        if (!f.file.isOpen() || f.file.size() != size || f.file.device() != probe.device || f.file.inode() != probe.inode) {
            f.state = SideBySide::failed;
        } else if (mayHoldNoData(f.file) && f.file.holdsNoData()) {
            holes = true;
            if (const auto digest = zeros.of(size, stop)) {
                f.state = SideBySide::equal;
                out[f.index] = *digest;
            } else {
                f.state = SideBySide::failed;
            }
        } else {
            pending.push_back(&f);
        }
    }
    std::vector<SideBySide*> unique;
    while (pending.size() >= 2) {
        readSideBySide(pending, size, first, next, stop);
        std::uint32_t members = 0;
        for (SideBySide* f : pending) {
            if (f->state == SideBySide::unique) unique.push_back(f);
            if (f->state == SideBySide::equal) members |= 1u << f->index;
        }
        if (members != 0) leads.push_back({std::move(pending.front()->file), size, slot, members, std::nullopt});
        std::erase_if(pending, [](const SideBySide* f) { return f->state != SideBySide::differs; });
        for (SideBySide* f : pending) f->state = SideBySide::reading;
    }
    if (!holes) return;
    unique.insert(unique.end(), pending.begin(), pending.end());
    for (SideBySide* f : unique) {
        const Probe& probe = probes[toHash[unitBegin + f->index]];
        out[f->index] = digestOf(std::move(f->file), probe, size, first, stop);
    }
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
    Probe probe;
    if (!probeFile(ReadOnlyFile(url), size, 0, probe)) return std::nullopt;
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 0; i < 16; ++i) out[static_cast<std::size_t>(i)] = digits[(probe.partial >> (60 - 4 * i)) & 15];
    return out;
}

std::optional<std::string> DuplicatesScanner::fullHash(const fs::path& url, std::size_t chunk, std::stop_token stop) {
    ReadOnlyFile file(url);
    if (!file.isOpen()) return std::nullopt;
    Probe probe{file.device(), file.inode(), 0, 0, true};
    std::vector<char> buffer(std::max<std::size_t>(1, std::min<std::size_t>(chunk, static_cast<std::size_t>(file.size()) + 1)));
    const auto digest = digestOf(ReadOnlyFile(url), probe, file.size(), std::span<char>(buffer), stop);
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
    ScanResult result{ModuleID::duplicates, {}};

    // Stage 1: every file of at least the minimum size, compactly. Nothing is opened or
    // checked yet: most files have a size no other file shares and are never looked at again.
    FileTable table;
    std::int64_t scannedBytes = 0;
    if (fs_) {
        fs_->deepEnumerateNames(
            root_, true,
            [&](const WalkedEntry& e) {
                if (e.isDirectory || e.size < minSize_) return true;
                if (table.size() >= std::numeric_limits<std::uint32_t>::max()) return false;
                table.add(e.folder, e.name, e.size);
                scannedBytes += e.size;
                if (progress) progress(ScanProgress{std::nullopt, std::string(e.name), 0});
                return true;
            },
            stop);
    }

    // Stage 2: the files of shared sizes, by size and then walk order; each is opened once
    // for its identity and the hash of its head and tail, several at a time.
    std::vector<std::uint32_t> candidates;
    {
        std::vector<std::uint32_t> order(table.size());
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            return table.fileSize(a) != table.fileSize(b) ? table.fileSize(a) < table.fileSize(b) : a < b;
        });
        for (std::size_t begin = 0, end; begin < order.size(); begin = end) {
            for (end = begin + 1; end < order.size() && table.fileSize(order[end]) == table.fileSize(order[begin]); ++end) {
            }
            if (end - begin >= 2)
                candidates.insert(candidates.end(), order.begin() + static_cast<long>(begin),
                                  order.begin() + static_cast<long>(end));
        }
    }
    // Probed in walk order, so that the files of a folder come one after another.
    std::vector<Probe> probes(candidates.size());
    {
        std::vector<std::uint32_t> byWalk(candidates.size());
        std::iota(byWalk.begin(), byWalk.end(), 0u);
        std::sort(byWalk.begin(), byWalk.end(), [&](std::uint32_t a, std::uint32_t b) { return candidates[a] < candidates[b]; });
        parallelFor(
            byWalk.size(), hashingWindow, [&] { return std::make_unique<TableOpener>(root_.native()); },
            [&](std::size_t k, TableOpener& opener) {
                if (stop.stop_requested()) return;
                const std::uint32_t i = byWalk[k];
                probeFile(opener.open(table, candidates[i]), table.fileSize(candidates[i]), tailsFrom, probes[i]);
            });
    }

    // Of several names of one file only the first in the walk counts; the others are kept as
    // stand-ins in case the safety check refuses the first. Names of one file always share a
    // size, so this is settled within each size. Then the files whose size and partial hash
    // are both shared go on to the full hash.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> aliases; // (candidate kept, other name)
    std::vector<std::uint32_t> toHash;                            // indices into candidates
    struct Unit {
        std::uint32_t begin, end; // range of `toHash`: one file, or files read side by side
    };
    std::vector<Unit> units;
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
                const Probe &pa = probes[a], &pb = probes[b];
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
                if (e - b <= comparedTogether)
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

    // Stage 3: full hashes, a few runs of units at a time, each thread reading through one
    // reused buffer; progress from this thread only, one report per finished file. The few
    // files of one size and partial hash are read side by side and compared as they are read:
    // the first one's SHA-256 is the digest of every file equal to it, so a set of n copies
    // costs one digest, not n; a file equal to no other costs none. The first files of the sets
    // a thread finds are hashed together, several side by side (Sha256Lanes).
    std::vector<Hashed> hashed;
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
        std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(2 * fullHashChunk);
        std::unique_ptr<TableOpener> opener;
        std::uint64_t scan = 0;
        std::vector<SideBySide> files;
        std::vector<Lead> leads;
        Sha256Lanes lanes;
        std::span<char> first() { return {buffer.get(), fullHashChunk}; }
        std::span<char> next() { return {buffer.get() + fullHashChunk, fullHashChunk}; }
    };
    auto reader = [&]() -> Reader& {
        thread_local std::unique_ptr<Reader> r;
        if (!r) r = std::make_unique<Reader>();
        if (!r->opener || r->scan != thisScan) {
            r->opener = std::make_unique<TableOpener>(root_.native());
            r->scan = thisScan;
        }
        return *r;
    };
    // The digests of unit k, those of files equal to others left to `r.leads`.
    auto settle = [&](std::size_t k, std::size_t slot, Reader& r) -> Digests {
        const Unit unit = units[k];
        const std::int64_t size = table.fileSize(candidates[toHash[unit.begin]]);
        Digests out(unit.end - unit.begin);
        if (unit.end - unit.begin == 1) {
            const std::uint32_t c = toHash[unit.begin];
            out[0] = digestOf(r.opener->open(table, candidates[c]), probes[c], size, r.first(), stop, &zeros);
            return out;
        }
        r.files.clear();
        for (std::uint32_t at = unit.begin; at < unit.end; ++at) {
            const std::uint32_t c = toHash[at];
            r.files.push_back({r.opener->open(table, candidates[c]), at - unit.begin, SideBySide::reading});
        }
        settleUnit(r.files, probes, toHash, unit.begin, size, r.first(), r.next(), stop, zeros, out, slot, r.leads);
        r.files.clear(); // closes them, but for the leads
        return out;
    };
    // The leads' digests into their units' files; the leads are closed.
    auto hashLeadsInto = [&](Reader& r, std::vector<Digests>& out) {
        hashLeads(r.leads, r.lanes, {r.buffer.get(), 2 * fullHashChunk}, stop);
        for (const Lead& lead : r.leads)
            for (std::size_t i = 0; i < out[lead.unit].size(); ++i)
                if ((lead.members >> i) & 1) out[lead.unit][i] = lead.digest;
        r.leads.clear();
    };
    // Units handed to a reading thread at a time: enough to make the hand-offs between threads
    // rare and to give the lanes several leads each, few enough for the threads to end
    // together. Leads held open at most: enough to keep the lanes full.
    const std::size_t perTask = std::max<std::size_t>(1, units.size() / (hashingWindow * 8));
    constexpr std::size_t leadsHeld = 4 * Sha256Lanes::width;
    runWindowed((units.size() + perTask - 1) / perTask, hashingWindow,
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
                        const Unit& unit = units[task * perTask + j];
                        for (std::uint32_t at = unit.begin; at < unit.end; ++at) {
                            ++completed;
                            if (progress)
                                progress(ScanProgress{static_cast<double>(completed) / m,
                                                      oLocF("校验 %@", {std::string(table.name(candidates[toHash[at]]))}),
                                                      scannedBytes});
                            if (const auto& digest = batch[j][at - unit.begin]) hashed.push_back({toHash[at], *digest});
                        }
                    }
                });

    // Stage 4: sets of equal size and content.
    std::stable_sort(hashed.begin(), hashed.end(), [&](const Hashed& a, const Hashed& b) {
        const std::int64_t sa = table.fileSize(candidates[a.candidate]), sb = table.fileSize(candidates[b.candidate]);
        return sa != sb ? sa < sb : a.digest < b.digest;
    });
    struct Set {
        std::size_t begin, end; // range of `hashed`
    };
    std::vector<Set> sets;
    for (std::size_t b = 0, e; b < hashed.size(); b = e) {
        const std::int64_t size = table.fileSize(candidates[hashed[b].candidate]);
        for (e = b + 1;
             e < hashed.size() && hashed[e].digest == hashed[b].digest && table.fileSize(candidates[hashed[e].candidate]) == size;
             ++e) {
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
            return candidates[hashed[a].candidate] < candidates[hashed[b].candidate];
        });
        struct Scratch {
            std::string path;
            FolderResolver folders;
        };
        auto allowed = [&](std::uint32_t file, Scratch& scratch) {
            if (!safety_) return true;
            table.pathInto(file, scratch.path);
            return safety_->verifyWalkedText(scratch.path, DeleteIntent::trash, scratch.folders).isAllowed();
        };
        parallelFor(
            members.size(), hashingWindow, [] { return std::make_unique<Scratch>(); },
            [&](std::size_t k, Scratch& scratch) {
                const std::uint32_t c = hashed[members[k]].candidate;
                if (allowed(candidates[c], scratch)) {
                    offered[members[k]] = candidates[c];
                    return;
                }
                auto it = std::lower_bound(aliases.begin(), aliases.end(), std::make_pair(c, std::uint32_t{0}));
                for (; it != aliases.end() && it->first == c; ++it) {
                    if (allowed(candidates[it->second], scratch)) {
                        offered[members[k]] = candidates[it->second];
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
        planned.push_back({(n - 1) * table.fileSize(candidates[hashed[sets[k].begin].candidate]), k});
    }
    std::stable_sort(planned.begin(), planned.end(), [](const Planned& a, const Planned& b) { return a.freed > b.freed; });
    if (planned.size() > static_cast<std::size_t>(maxGroups_)) planned.resize(static_cast<std::size_t>(maxGroups_));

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
            const Probe& probe = probes[hashed[i].candidate];
            const std::int64_t size = table.fileSize(candidates[hashed[i].candidate]);
            if (size > 0 && probe.allocated < size / 2) clones = true;
            std::string path = table.path(offered[i]);
            // Read for the sets kept only: the walk keeps no dates.
            const auto status = fileStatus(path);
            ordered.push_back(KeptCopyRank::of(std::move(path), status ? status->modificationDate : std::nullopt));
        }
        std::sort(ordered.begin(), ordered.end());
        outlines.push_back({table.fileSize(candidates[hashed[s.begin].candidate]), hashed[s.begin].digest, clones, paths.size(),
                            ordered.size()});
        for (auto& entry : ordered) paths.push_back(std::move(entry.path));
    }
    release(ordered);
    release(planned);
    release(sets);
    release(offered);
    release(hashed);
    release(aliases);
    release(toHash);
    release(units);
    release(probes);
    release(candidates);
    release(table);

    // The items' paths, several at a time: a path keeps a list of its components, so building
    // one costs memory and time that grow with its depth.
    std::vector<fs::path> urls(paths.size());
    parallelFor(
        paths.size(), hashingWindow, [] { return std::make_unique<bool>(); },
        [&](std::size_t i, bool&) { urls[i] = fs::path(paths[i]); });

    result.groups.reserve(outlines.size());
    const std::string cloneNote = oLoc(" · 含 APFS 克隆，删除可能不释放空间");
    auto nameOf = [](const std::string& path) {
        const auto slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    };
    for (const Outline& outline : outlines) {
        const auto n = static_cast<std::int64_t>(outline.pathCount);
        ScanResultGroup& group = result.groups.emplace_back();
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
    return result;
}

} // namespace ovra
