/*
 * Finds sets of similar pictures and proposes which of each set to keep. The scan walks the roots
 * for candidates, has their perceptual hashes worked out in a small window of parallel decodes,
 * compares the hashes pair by pair and builds sets from the matches. Candidates and hashes share
 * an index until the pictures without a hash are dropped; from then on the match lists and sets
 * refer to places in the shorter list. A stop before the sets are built gives an empty result, and
 * one while they are built keeps those already complete.
 */
#include "infrastructure/scanning/SimilarImagesScanner.h"

#include "common/FolderResolver.h"
#include "common/OvraLog.h"
#include "common/Text.h"
#include "common/WindowedWork.h"
#include "design/locale/Localization.h"
#include "domain/ByteCount.h"
#include "infrastructure/scanning/KeptCopyRank.h"
#include "platform/files/FileStatus.h"
#include "platform/files/PerceptualHash.h"
#include "shared/XdgUserDirs.h"

#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>

namespace ovra {

namespace fs = std::filesystem;

namespace {

// Entries must be lower case and without the dot, the form hasImageExtension compares with; any
// other would never match.
constexpr std::array<std::string_view, 10> kImageExtensions = {"jpg", "jpeg", "png", "heic", "heif",
                                                               "gif", "tiff", "tif", "bmp",  "webp"};
constexpr std::size_t kDecodeWindow = 4;

// A candidate whose hash could be worked out; the others take no part in the comparison.
struct Picture {
    fs::path url;
    std::int64_t size = 0;
    PerceptualHash print;
    std::optional<WallTime> modified;
};

// The user's folder of `key` ("XDG_PICTURES_DIR"), read by our own reader (the toolkit's would
// block on a FIFO at the file's place), else the usual name in the home.
fs::path standardFolder(std::string_view key, const char* fallback) {
    const fs::path home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation).toStdString();
    if (auto folder = XdgUserDirs::named(home, key)) return *folder;
    return home / fallback;
}

} // namespace

// The length test refuses a name without extension and one ending in a bare dot. "photo.JPG" gives
// ".JPG", then "jpg", and is found; a file named just ".png" has no extension for std::filesystem
// and is refused.
bool SimilarImagesScanner::hasImageExtension(const fs::path& url) {
    const std::string ext = url.extension().native();
    if (ext.size() < 2) return false;
    const std::string lower = asciiLower(std::string_view(ext).substr(1));
    return std::find(kImageExtensions.begin(), kImageExtensions.end(), lower) != kImageExtensions.end();
}

SimilarImagesScanner::SimilarImagesScanner(std::shared_ptr<FileSystemService> fs, std::shared_ptr<SafetyEngine> safety,
                                           std::optional<std::vector<fs::path>> roots)
    : SimilarImagesScanner(std::move(fs), std::move(safety), std::move(roots), Limits{}) {}

SimilarImagesScanner::SimilarImagesScanner(std::shared_ptr<FileSystemService> fs, std::shared_ptr<SafetyEngine> safety,
                                           std::optional<std::vector<fs::path>> roots, Limits limits)
    : fs_(std::move(fs)),
      safety_(std::move(safety)),
      minSize_(limits.minSizeBytes),
      distanceThreshold_(limits.distanceThreshold) {
    // A list that is given is taken as it stands, even an empty one, which then scans nothing; the
    // standard folders stand in only when there is no list.
    if (roots) {
        roots_ = std::move(*roots);
    } else {
        roots_ = {standardFolder("XDG_PICTURES_DIR", "Pictures"), standardFolder("XDG_DESKTOP_DIR", "Desktop"),
                  standardFolder("XDG_DOWNLOAD_DIR", "Downloads")};
    }
}

// Both limits are strict, so at the default threshold a distance of exactly 0.28 is no match, and
// neither is NaN. The colours are compared only once the hashes are close enough.
bool SimilarImagesScanner::alike(const PerceptualHash& a, const PerceptualHash& b) const {
    const float d = a.distance(b);
    return !std::isnan(d) && d < distanceThreshold_ && a.colourDistance(b) < colourThreshold;
}

ScanResult SimilarImagesScanner::scan(const ProgressCallback& progress, std::stop_token stop) const {
    ScanResult result{ModuleID::similarImages, {}};

    // Stage 1: candidates. One file met through overlapping roots or several hard links is
    // taken once, so no picture is grouped with itself.
    struct Candidate {
        fs::path url;
        std::int64_t size;
        std::optional<WallTime> modified;
    };
    std::vector<Candidate> candidates;
    // Device and inode of the files taken so far, kept across all roots, since the same file may
    // be reached from two of them.
    std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
    for (const auto& root : roots_) {
        if (!fs_ || stop.stop_requested()) break;
        FolderResolver folders;
        fs_->deepEnumerate(
            root, true,
            [&](const FileEntry& e) {
                if (e.isDirectory || e.size < minSize_ || !hasImageExtension(e.url)) return true;
                if (safety_ && !safety_->verifyWalked(e.url, DeleteIntent::trash, folders).isAllowed()) return true;
                // Comes after the safety check, so that a refused path does not mark its file as
                // seen and another, allowed path to it can still be taken. A file whose status
                // cannot be read is taken without this test.
                if (const auto st = fileStatus(e.url); st && !seen.emplace(st->device, st->inode).second) return true;
                candidates.push_back({e.url, e.size, e.modificationDate});
                return true;
            },
            stop);
    }

    // Stage 2: prints, in candidate order; the scan thread reports each as it finishes.
    std::vector<std::optional<PerceptualHash>> prints(candidates.size());
    // Changed, like `prints`, only in the second callback, which runs on the scan's own thread, so
    // neither needs a lock. The decoding callback only reads `candidates`, which no longer
    // changes.
    std::size_t done = 0;
    const double total = static_cast<double>(candidates.size());
    runWindowed(
        candidates.size(), kDecodeWindow,
        [&](std::size_t i) -> std::optional<PerceptualHash> {
            // After a stop the decodes still to come return at once, so the window drains quickly.
            if (stop.stop_requested()) return std::nullopt;
            std::string error;
            auto print = PerceptualHash::ofFile(candidates[i].url, &error);
            if (!print)
                OvraLog::scan().debug("图片指纹失败 %{public}s: %{public}s", {candidates[i].url.filename().native(), error});
            return print;
        },
        [&](std::size_t i, std::optional<PerceptualHash> print) {
            // Pictures that failed to decode count too, so the fraction still reaches 1: with 40
            // candidates, 3 of them unreadable, the last report is 40/40.
            ++done;
            if (progress && !stop.stop_requested())
                progress(ScanProgress{static_cast<double>(done) / total, candidates[i].url.filename().native(), 0});
            prints[i] = print;
        });
    if (stop.stop_requested()) return result;

    std::vector<Picture> pictures;
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (prints[i]) pictures.push_back({candidates[i].url, candidates[i].size, *prints[i], candidates[i].modified});

    // Stage 3: sets in which every picture matches every other (never chains of pairs, which
    // would join pictures that only resemble a common third). Two pictures match when their
    // hashes are close and their colour thumbnails agree too. Each picture, in walk order,
    // opens a set unless it already belongs to one; its matches join, closest first, when
    // they match every picture already in the set.
    const std::size_t n = pictures.size();
    // For each picture the places of those it matches, entered on both sides though each pair is
    // compared once. The work grows with the square of the count: 1000 pictures make 499500 pairs.
    // A stop leaves the lists incomplete, but the loop that builds the sets then ends before using
    // them.
    std::vector<std::vector<std::uint32_t>> matches(n);
    for (std::size_t i = 0; i < n && !stop.stop_requested(); ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if (alike(pictures[i].print, pictures[j].print)) {
                matches[i].push_back(static_cast<std::uint32_t>(j));
                matches[j].push_back(static_cast<std::uint32_t>(i));
            }
    auto matching = [&](std::uint32_t a, std::uint32_t b) { return std::binary_search(matches[a].begin(), matches[a].end(), b); };
    // The binary search in `matching` needs each list in ascending order, so this has to stand
    // before its first call.
    for (auto& list : matches) std::sort(list.begin(), list.end());
    std::vector<bool> placed(n, false);
    std::vector<std::vector<Picture>> clusters;
    for (std::size_t i = 0; i < n; ++i) {
        if (stop.stop_requested()) break;
        if (placed[i]) continue;
        placed[i] = true;
        // Pictures before i have all been placed by now, so only later ones can be open.
        std::vector<std::uint32_t> open;
        for (auto j : matches[i])
            if (!placed[j]) open.push_back(j);
        if (open.empty()) continue;
        const auto& first = pictures[i].print;
        // The order decides who gets in when two matches exclude each other: the closer hash goes
        // first, then the closer colours, then walk order.
        std::stable_sort(open.begin(), open.end(), [&](std::uint32_t a, std::uint32_t b) {
            const float da = first.distance(pictures[a].print), db = first.distance(pictures[b].print);
            if (da != db) return da < db;
            return first.colourDistance(pictures[a].print) < first.colourDistance(pictures[b].print);
        });
        std::vector<std::uint32_t> members{static_cast<std::uint32_t>(i)};
        // The first member is skipped, as all of `open` match it already. If 0 matches 1, 2 and 3,
        // and 1 matches 2 but not 3, the set becomes 0, 1, 2; picture 3 stays unplaced and may
        // open a set of its own later.
        for (auto j : open)
            if (std::all_of(members.begin() + 1, members.end(), [&](std::uint32_t m) { return matching(m, j); }))
                members.push_back(j);
        if (members.size() < 2) continue;
        std::vector<Picture> cluster;
        for (auto m : members) {
            placed[m] = true;
            cluster.push_back(pictures[m]);
        }
        clusters.push_back(std::move(cluster));
    }

    // Stage 4: the largest picture of each set is kept; of equally large ones, the one a user
    // keeps of equal files (not named as a copy, shallower, older), as the duplicates scan does.
    for (auto& cluster : clusters) {
        if (cluster.size() < 2) continue;
        std::vector<std::pair<KeptCopyRank, Picture>> ranked;
        // The rank can still read `p` here: std::move is only a cast, and the picture is moved
        // inside emplace_back, after the arguments have been worked out.
        for (auto& p : cluster) ranked.emplace_back(KeptCopyRank::of(p.url.native(), p.modified), std::move(p));
        // Size means bytes on disk, not pixels: a strongly compressed picture of larger dimensions
        // can lose to a smaller one that takes more space.
        std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
            return a.second.size != b.second.size ? a.second.size > b.second.size : a.first < b.first;
        });
        cluster.clear();
        for (auto& [rank, p] : ranked) cluster.push_back(std::move(p));
        std::int64_t freed = 0;
        // Starts at 1 because the first picture is kept: sizes of 5, 3 and 2 MB free 5 MB.
        for (std::size_t i = 1; i < cluster.size(); ++i) freed += cluster[i].size;
        ScanResultGroup group;
        // A picture belongs to one set at most, so the path of the kept one tells the groups
        // apart.
        group.id = "sim-" + cluster.front().url.native();
        group.title =
            oLocF("%@ · %d 张相似", {cluster.front().url.filename().native(), static_cast<std::int64_t>(cluster.size())});
        group.description = oLocF("可释放约 %@（保留最大的一张）", {formattedBytes(freed)});
        group.systemImage = "photo.on.rectangle.angled";
        group.safety = SafetyLevel::caution;
        // Relies on the order made above: index 0 is the picture to keep, which gets the note
        // saying so and false where the others get true.
        for (std::size_t i = 0; i < cluster.size(); ++i) {
            const auto& p = cluster[i];
            group.items.emplace_back(Uuid::random(), p.url, p.url.filename().native(), p.url.native(), p.size,
                                     SafetyLevel::caution, i > 0, false,
                                     i == 0 ? std::optional<std::string>("建议保留（最大）") : std::nullopt);
        }
        result.groups.push_back(std::move(group));
    }
    // Groups that free the most come first; equal ones stay in the order in which their sets were
    // opened.
    std::stable_sort(result.groups.begin(), result.groups.end(),
                     [](const ScanResultGroup& a, const ScanResultGroup& b) { return a.selectedSize() > b.selectedSize(); });
    return result;
}

} // namespace ovra
