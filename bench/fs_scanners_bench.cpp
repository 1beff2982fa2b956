// Wall time of the duplicates, disk tree, similar-images, large-files and deep scanners. The
// duplicates and disk tree scans run over trees that bench/compare_scanners.py generates
// (OVRA_BENCH_DUPES, OVRA_BENCH_TREE), the large-files and deep scans over the home-like tree of
// bench/compare_walk.py (OVRA_BENCH_HOME); the pictures are generated here once
// (OVRA_BENCH_IMAGES, default 2000). With OVRA_BENCH_DUMP set, the duplicate sets and the tree's
// root size are written there for the comparison script.
#include "../tests/infrastructure/SyntheticPicture.h"
#include "common/Paths.h"
#include "domain/DefaultSafetyEngine.h"
#include "infrastructure/cleaning/LocalFileSystemService.h"
#include "infrastructure/scanning/DeepScanner.h"
#include "infrastructure/scanning/DiskTreeScanner.h"
#include "infrastructure/scanning/DuplicatesScanner.h"
#include "infrastructure/scanning/LargeFilesScanner.h"
#include "infrastructure/scanning/SimilarImagesScanner.h"

#include <QImage>

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sys/resource.h>

using namespace ovra;
namespace fs = std::filesystem;

namespace {

std::shared_ptr<LocalFileSystemService> service() { return std::make_shared<LocalFileSystemService>(); }
std::shared_ptr<SafetyEngine> safety() { return std::make_shared<DefaultSafetyEngine>(homeFolder()); }

// Gives an empty path when OVRA_BENCH_DUMP is unset, which callers take as the sign to write
// nothing. The folder itself is not created here.
fs::path dumpFile(const char* name) {
    const char* dir = std::getenv("OVRA_BENCH_DUMP");
    return dir ? fs::path(dir) / name : fs::path();
}

// Linux reports ru_maxrss in KiB, so 262,144 becomes 256 MiB. It is the peak of the whole process
// so far, including benchmarks that ran earlier, and never goes down; run one benchmark alone to
// get its own figure.
double maxRssMiB() {
    struct rusage ru {};
    ::getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

void BM_Duplicates(benchmark::State& state) {
    const char* root = std::getenv("OVRA_BENCH_DUPES");
    // Without its folder the benchmark is reported as skipped with this message, and the others
    // still run.
    if (!root) return state.SkipWithError("OVRA_BENCH_DUPES is not set");
    // Every size and every set, as jdupes reports them.
    DuplicatesScanner scanner(service(), safety(), root, {.minSizeBytes = 1, .maxGroups = 1'000'000});
    // Kept outside the loop so that the counters and the dump can use the last scan's sets without
    // being timed.
    ScanResult result;
    for (auto _ : state) result = scanner.scan({});
    state.counters["sets"] = static_cast<double>(result.groups.size());
    if (const auto out = dumpFile("ovra-dupes.txt"); !out.empty()) {
        std::ofstream f(out);
        for (const auto& g : result.groups) {
            for (const auto& item : g.items) f << item.url.native() << '\n';
            // The blank line ends a set; without it neighbouring sets would run together in the
            // dump.
            f << '\n';
        }
    }
}
// One iteration means one timed scan. Real time includes waiting for the disk and work on other
// threads, which the main thread's CPU time would leave out.
BENCHMARK(BM_Duplicates)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_DiskTree(benchmark::State& state) {
    const char* root = std::getenv("OVRA_BENCH_TREE");
    if (!root) return state.SkipWithError("OVRA_BENCH_TREE is not set");
    DiskTreeScanner scanner(service());
    std::int64_t size = 0;
    for (auto _ : state) size = scanner.scan(root, {})->size;
    state.counters["rootBytes"] = static_cast<double>(size);
    if (const auto out = dumpFile("ovra-tree.txt"); !out.empty()) std::ofstream(out) << size << '\n';
}
BENCHMARK(BM_DiskTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The scanners as the app builds them, with the safety engine's home at the tree.
void BM_LargeFiles(benchmark::State& state) {
    const char* home = std::getenv("OVRA_BENCH_HOME");
    if (!home) return state.SkipWithError("OVRA_BENCH_HOME is not set");
    // The same folder is the safety engine's home and the scan's root, unlike safety(), which uses
    // the real home folder.
    LargeFilesScanner scanner(service(), std::make_shared<DefaultSafetyEngine>(home), home);
    std::vector<CleanableItem> items;
    for (auto _ : state) {
        const auto result = scanner.scan({});
        // Only the first group's items are counted and dumped; a scan without groups gives an
        // empty list, as front() must not be called on one.
        items = result.value().groups.empty() ? std::vector<CleanableItem>{} : result.value().groups.front().items;
    }
    state.counters["items"] = static_cast<double>(items.size());
    if (const auto out = dumpFile("ovra-large.txt"); !out.empty()) {
        std::ofstream f(out);
        for (const auto& item : items) f << item.url.native() << '\n';
    }
}
BENCHMARK(BM_LargeFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_DeepScan(benchmark::State& state) {
    const char* home = std::getenv("OVRA_BENCH_HOME");
    if (!home) return state.SkipWithError("OVRA_BENCH_HOME is not set");
    DeepScanner scanner(service(), std::make_shared<DefaultSafetyEngine>(home), home);
    std::map<std::string, double> found;
    for (auto _ : state) {
        // Cleared so that a group missing from a later scan does not keep its earlier count.
        found.clear();
        const auto result = scanner.scan({});
        for (const auto& g : result.value().groups) found[g.id] = static_cast<double>(g.items.size());
    }
    // Looking up an id that was not found inserts 0, so the counter reads 0 when the scan gave no
    // such group.
    state.counters["installers"] = found["leftover-installers"];
    state.counters["partials"] = found["partial-downloads"];
}
BENCHMARK(BM_DeepScan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// 2000 pictures by default: a quarter are originals (1600x1200 JPEG), the rest resized or
// re-encoded copies of them.
fs::path pictureFolder() {
    const int count = std::getenv("OVRA_BENCH_IMAGES") ? std::atoi(std::getenv("OVRA_BENCH_IMAGES")) : 2000;
    // The count is part of the folder's name, so sets of different sizes are kept side by side and
    // reused by later runs.
    const fs::path dir = fs::temp_directory_path() / ("ovra-bench-pictures-" + std::to_string(count));
    // The marker is written last, so a folder left by an interrupted run lacks it and its pictures
    // are generated again under the same names.
    if (fs::exists(dir / "done")) return dir;
    fs::create_directories(dir);
    // Each round writes four files: 2000 gives 500 rounds, while 10 gives 2 rounds and 8 pictures.
    for (int i = 0; i < count / 4; ++i) {
        const QImage small = test::makePicture(static_cast<unsigned>(i), 400, 300, 6, 0);
        const QImage original = small.scaled(1600, 1200, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const auto name = [&](const char* what) {
            return QString::fromStdString((dir / ("p" + std::to_string(i) + what)).native());
        };
        original.save(name("-a.jpg"), "JPG", 90);
        // All sizes here are 4:3, so scaling to 800 x 600 halves the original without distorting
        // it.
        original.scaled(800, 600).save(name("-b.jpg"), "JPG", 80);
        original.save(name("-c.jpg"), "JPG", 50);
        small.save(name("-d.png"), "PNG");
    }
    std::ofstream(dir / "done") << "";
    return dir;
}

void BM_SimilarImages(benchmark::State& state) {
    // Generating the pictures happens before the timed loop, but in the same process, so it can
    // raise the peak memory reported below.
    const fs::path dir = pictureFolder();
    SimilarImagesScanner scanner(service(), safety(), std::vector<fs::path>{dir},
                                 {.minSizeBytes = 1, .distanceThreshold = 0.28f});
    std::size_t pictures = 0, sets = 0;
    for (auto _ : state) {
        pictures = 0;
        // Takes each progress report as one picture. The counter is a plain integer, so the
        // reports must not overlap.
        const auto result = scanner.scan([&](const ScanProgress&) { ++pictures; });
        sets = result.groups.size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(pictures) * state.iterations());
    // The library expects the total over all iterations, while pictures holds the last scan's
    // count only, hence the product.
    state.counters["pictures"] = static_cast<double>(pictures);
    state.counters["sets"] = static_cast<double>(sets);
    state.counters["maxRssMiB"] = maxRssMiB();
}
BENCHMARK(BM_SimilarImages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
