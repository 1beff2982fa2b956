#include "infrastructure/scanning/DuplicatesScanner.h"

#include "common/Format.h"
#include "common/Text.h"
#include "design/core/Localization.h"
#include "domain/ByteCount.h"
#include "infrastructure/scanning/Sha256.h"
#include "common/WindowedWork.h"
#include "platform/files/FileStatus.h"
#include "platform/files/ReadOnlyFile.h"

#include <algorithm>
#include <map>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>
#include <unordered_map>
#include <unordered_set>

namespace ovra {

namespace fs = std::filesystem;

namespace {

struct Candidate {
    fs::path url;
    std::int64_t size = 0;
};

struct Hashed {
    fs::path url;
    std::int64_t size = 0;
    std::string hash;
};

std::string lastComponent(const fs::path& p) { return p.filename().native(); }

} // namespace

DuplicatesScanner::DuplicatesScanner(std::shared_ptr<FileSystemService> fs, std::shared_ptr<SafetyEngine> safety,
                                     fs::path root, std::int64_t minSizeBytes, int maxGroups)
    : fs_(std::move(fs)),
      safety_(std::move(safety)),
      root_(std::move(root)),
      minSize_(minSizeBytes),
      maxGroups_(std::max(0, maxGroups)) {}

std::optional<std::string> DuplicatesScanner::inodeKey(const fs::path& url) {
    const auto st = fileStatus(url);
    if (!st) return std::nullopt;
    return formatInt(static_cast<std::int64_t>(st->device)) + ":" + formatInt(static_cast<std::int64_t>(st->inode));
}

std::optional<std::string> DuplicatesScanner::partialHash(const fs::path& url, std::int64_t size) {
    ReadOnlyFile file(url);
    if (!file.isOpen()) return std::nullopt;
    char buffer[headTailLength];
    Sha256 sha;
    if (const long n = file.readAt(buffer, sizeof buffer, 0); n > 0) sha.update(buffer, static_cast<size_t>(n));
    if (size > 2 * headTailLength) {
        if (const long n = file.readAt(buffer, sizeof buffer, size - headTailLength); n > 0)
            sha.update(buffer, static_cast<size_t>(n));
    }
    unsigned char le[8];
    for (int i = 0; i < 8; ++i) le[i] = static_cast<unsigned char>(static_cast<std::uint64_t>(size) >> (8 * i));
    sha.update(le, sizeof le);
    return sha.hexDigest();
}

std::optional<std::string> DuplicatesScanner::fullHash(const fs::path& url, std::size_t chunk, std::stop_token stop) {
    ReadOnlyFile file(url, true);
    if (!file.isOpen()) return std::nullopt;
    // A small file needs no full chunk; the buffer is not cleared since reads fill it.
    const std::size_t length =
        std::max<std::size_t>(1, std::min<std::size_t>(chunk, static_cast<std::size_t>(file.size()) + 1));
    const auto buffer = std::make_unique_for_overwrite<char[]>(length);
    Sha256 sha;
    for (;;) {
        if (stop.stop_requested()) return std::nullopt;
        const long n = file.read(buffer.get(), length);
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        sha.update(buffer.get(), static_cast<size_t>(n));
    }
    return sha.hexDigest();
}

bool DuplicatesScanner::anyAreClones(const std::vector<fs::path>& urls) {
    for (const auto& url : urls) {
        const auto st = fileStatus(url);
        if (!st || st->logicalSize <= 0) continue;
        if (st->allocatedSize < st->logicalSize / 2) return true;
    }
    return false;
}

std::size_t DuplicatesScanner::perceivedLength(const fs::path& url) {
    const std::string& bytes = url.native();
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\r'; }))
        return bytes.size();
    const std::string text = sanitizeUtf8(bytes);
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) return static_cast<std::size_t>(u.countChar32());
    it->setText(u);
    std::size_t count = 0;
    for (int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next()) ++count;
    return count;
}

ScanResult DuplicatesScanner::scan(const ProgressCallback& progress, std::stop_token stop) const {
    ScanResult result{ModuleID::duplicates, {}};

    // Stage 1: admitted files by size; of several names of one file only the first counts.
    std::unordered_set<std::string> seen;
    std::unordered_map<std::int64_t, std::vector<fs::path>> buckets;
    std::int64_t scannedBytes = 0;
    if (fs_) {
        fs_->deepEnumerate(root_, true, [&](const FileEntry& e) {
            if (e.isDirectory || e.size < minSize_) return true;
            if (safety_ && !safety_->verify(e.url, DeleteIntent::trash).isAllowed()) return true;
            if (auto key = inodeKey(e.url); key && !seen.insert(std::move(*key)).second) return true;
            buckets[e.size].push_back(e.url);
            scannedBytes += e.size;
            if (progress) progress(ScanProgress{std::nullopt, lastComponent(e.url), 0});
            return true;
        }, stop);
    }

    // Stage 2: partial hashes of every file that shares its size.
    std::vector<std::int64_t> sizes;
    for (const auto& [size, files] : buckets)
        if (files.size() >= 2) sizes.push_back(size);
    std::sort(sizes.begin(), sizes.end());
    std::vector<Candidate> toHash;
    for (auto size : sizes)
        for (const auto& url : buckets[size]) toHash.push_back({url, size});
    std::vector<std::optional<std::string>> partial(toHash.size());
    runWindowed(
        toHash.size(), hashingWindow,
        [&](std::size_t i) -> std::optional<std::string> {
            if (stop.stop_requested()) return std::nullopt;
            return partialHash(toHash[i].url, toHash[i].size);
        },
        [&](std::size_t i, std::optional<std::string> h) { partial[i] = std::move(h); });

    std::vector<Candidate> candidates;
    for (std::size_t begin = 0; begin < toHash.size();) {
        std::size_t end = begin;
        std::map<std::string, std::vector<std::size_t>> groups;
        while (end < toHash.size() && toHash[end].size == toHash[begin].size) {
            if (partial[end]) groups[*partial[end]].push_back(end);
            ++end;
        }
        for (const auto& [hash, members] : groups)
            if (members.size() >= 2)
                for (auto i : members) candidates.push_back(toHash[i]);
        begin = end;
    }

    // Stage 3: full hashes, at most four at a time; progress from this thread only.
    std::vector<Hashed> hashed;
    std::size_t completed = 0;
    const double m = static_cast<double>(candidates.size());
    runWindowed(
        candidates.size(), hashingWindow,
        [&](std::size_t i) { return fullHash(candidates[i].url, fullHashChunk, stop); },
        [&](std::size_t i, std::optional<std::string> h) {
            ++completed;
            if (progress)
                progress(ScanProgress{static_cast<double>(completed) / m,
                                      oLocF("校验 %@", {lastComponent(candidates[i].url)}), scannedBytes});
            if (h) hashed.push_back({candidates[i].url, candidates[i].size, std::move(*h)});
        });

    // Stage 4: sets by size and content; the copy with the shortest path is kept.
    std::map<std::string, std::vector<fs::path>> sets;
    std::map<std::string, std::int64_t> setSize;
    for (auto& h : hashed) {
        const std::string key = formatInt(h.size) + "-" + h.hash;
        sets[key].push_back(std::move(h.url));
        setSize[key] = h.size;
    }
    for (auto& [key, files] : sets) {
        if (files.size() < 2) continue;
        std::vector<std::pair<std::size_t, fs::path>> ordered;
        for (auto& f : files) ordered.emplace_back(perceivedLength(f), std::move(f));
        std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first : a.second.native() < b.second.native();
        });
        std::vector<fs::path> paths;
        for (auto& o : ordered) paths.push_back(std::move(o.second));
        const std::int64_t s = setSize[key];
        const auto n = static_cast<std::int64_t>(paths.size());
        const std::string cloneNote = anyAreClones(paths) ? oLoc(" · 含 APFS 克隆，删除可能不释放空间") : std::string();
        ScanResultGroup group;
        group.id = key;
        group.title = oLocF("%@ · %d 份", {lastComponent(paths.front()), n});
        group.description = oLocF("可释放约 %@（保留 1 份）%@", {formattedBytes((n - 1) * s), cloneNote});
        group.systemImage = "doc.on.doc";
        group.safety = SafetyLevel::caution;
        for (std::size_t i = 0; i < paths.size(); ++i)
            group.items.emplace_back(Uuid::random(), paths[i], lastComponent(paths[i]), paths[i].native(), s,
                                     SafetyLevel::caution, i > 0, false, std::nullopt);
        result.groups.push_back(std::move(group));
    }
    std::stable_sort(result.groups.begin(), result.groups.end(),
                     [](const ScanResultGroup& a, const ScanResultGroup& b) { return a.selectedSize() > b.selectedSize(); });
    if (result.groups.size() > static_cast<std::size_t>(maxGroups_)) result.groups.resize(static_cast<std::size_t>(maxGroups_));
    return result;
}

} // namespace ovra
