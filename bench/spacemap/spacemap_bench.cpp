// The space map at 900 x 900 on a tree of 100,000 nodes: building the sunburst's arcs and painting
// the rings, laying out and painting the treemap (the folder's children, and a stress case of one
// folder holding all 100,000 nodes); and a scan of $OVRA_BENCH_TREE through the page model.
#include "features/spacemap/SpaceMapModel.h"
#include "features/spacemap/SunburstPaint.h"
#include "features/spacemap/TreemapView.h"
#include "infrastructure/OvraEnvironment.h"
#include "infrastructure/scanning/DiskTreeScanner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <random>

using namespace ovra;

namespace {

constexpr int side = 900;

// A tree of `count` nodes shaped like a scanned home folder: up to 12 children per folder,
// heavy-tailed sizes, folders eight levels deep.
std::shared_ptr<DiskNode> bigTree(int count) {
    std::mt19937_64 rng(42);
    std::lognormal_distribution<double> size(14.0, 2.5);
    int made = 1;
    std::function<std::shared_ptr<DiskNode>(const std::filesystem::path&, int)> grow =
        [&](const std::filesystem::path& url, int depth) -> std::shared_ptr<DiskNode> {
        std::vector<std::shared_ptr<DiskNode>> kids;
        const int want = depth < 8 ? 12 : 0;
        for (int i = 0; i < want && made < count; ++i) {
            ++made;
            const auto child = url / ("n" + std::to_string(made));
            if (i % 3 == 0 && depth < 8)
                kids.push_back(grow(child, depth + 1));
            else
                kids.push_back(DiskNode::make(child, child.filename().string(), false, static_cast<std::int64_t>(size(rng))));
        }
        std::int64_t total = 4096;
        for (const auto& k : kids) total += k->size;
        std::stable_sort(kids.begin(), kids.end(), [](auto& a, auto& b) { return a->size > b->size; });
        return DiskNode::make(url, url.filename().string(), true, total, std::move(kids));
    };
    auto root = grow("/home/bench", 0);
    // Top up breadth-first until the count is reached.
    std::vector<std::shared_ptr<DiskNode>> queue{root};
    for (std::size_t q = 0; made < count && q < queue.size(); ++q) {
        for (auto& k : queue[q]->children) {
            if (k->isDirectory) queue.push_back(k);
        }
        while (queue[q]->isDirectory && queue[q]->children.size() < 24 && made < count) {
            ++made;
            queue[q]->children.push_back(DiskNode::make(queue[q]->url / std::to_string(made), "x", false, 1));
        }
    }
    return root;
}

int countNodes(const DiskNode& n) {
    int c = 1;
    for (const auto& k : n.children) c += countNodes(*k);
    return c;
}

const std::shared_ptr<DiskNode>& tree() {
    static const auto t = bigTree(100000);
    return t;
}

void BM_SunburstLayoutAndPaint(benchmark::State& state) {
    const auto& root = tree();
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    std::size_t arcs = 0;
    for (auto _ : state) {
        const auto list = buildSunburstArcs(*root);
        arcs = list.size();
        img.fill(Qt::transparent);
        QPainter p(&img);
        const DiskNode* hovered = state.range(0) ? root->children[0].get() : nullptr;
        paintSunburst(p, QRectF(0, 0, side, side), list, {root.get(), hovered, false, false});
    }
    state.counters["nodes"] = countNodes(*root);
    state.counters["arcs"] = static_cast<double>(arcs);
}
BENCHMARK(BM_SunburstLayoutAndPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond); // 1: a wedge hovered

void BM_TreemapLayoutAndPaint(benchmark::State& state) {
    const auto& root = tree();
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const auto tiles = squarify(root->children, TreemapRect{0, 0, side, side});
        img.fill(Qt::transparent);
        QPainter p(&img);
        paintTreemap(p, tiles, 0, QColor(0xf4, 0xf5, 0xf7));
    }
    state.counters["nodes"] = countNodes(*root);
}
BENCHMARK(BM_TreemapLayoutAndPaint)->Unit(benchmark::kMillisecond);

// Stress: one folder holding all 100,000 nodes as children (the scanner never keeps that many).
void BM_TreemapFlat100k(benchmark::State& state) {
    std::vector<std::shared_ptr<DiskNode>> kids;
    std::mt19937_64 rng(7);
    std::lognormal_distribution<double> size(14.0, 2.5);
    for (int i = 0; i < 100000; ++i)
        kids.push_back(
            DiskNode::make("/flat/" + std::to_string(i), std::to_string(i), false, static_cast<std::int64_t>(size(rng))));
    std::stable_sort(kids.begin(), kids.end(), [](auto& a, auto& b) { return a->size > b->size; });
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const auto tiles = squarify(kids, TreemapRect{0, 0, side, side});
        img.fill(Qt::transparent);
        QPainter p(&img);
        paintTreemap(p, tiles, -1, QColor(0xf4, 0xf5, 0xf7));
    }
}
BENCHMARK(BM_TreemapFlat100k)->Unit(benchmark::kMillisecond);

// The page model's scan of $OVRA_BENCH_TREE: the app's scanner on a worker, progress and the
// result delivered to the GUI thread. Skipped without the variable.
void BM_SpaceMapModelScan(benchmark::State& state) {
    const char* dir = std::getenv("OVRA_BENCH_TREE");
    if (!dir || !*dir) {
        state.SkipWithError("OVRA_BENCH_TREE not set");
        return;
    }
    auto env = OvraEnvironment::live();
    for (auto _ : state) {
        SpaceMapModel model(SpaceMapModel::scannerFunction(env->diskTreeScanner()), {.home = dir});
        model.scan();
        while (model.isScanning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        benchmark::DoNotOptimize(model.root());
    }
}
BENCHMARK(BM_SpaceMapModelScan)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
