// Scrolls the result list of a session with 5,000 items in 40 groups (every card expanded and
// showing all its items) from top to bottom, one viewport-sized frame after another, painting
// each frame as the screen would. Each iteration is one frame: it must stay under 16 ms.
#include "features/cleaning/ResultListView.h"
#include "features/cleaning/SessionScaffold.h"
#include "features/model/ModuleSessionViewModel.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>
#include <memory>

using namespace ovra;

namespace {

// Each group gets total / count items by integer division, so 5,000 in 40 groups gives 125 each,
// and a remainder would be dropped. The ids differ by group number, which lets the caller expand
// each group by its id.
std::vector<ScanResultGroup> largeResults(int count, int total) {
    std::vector<ScanResultGroup> groups;
    for (int g = 0; g < count; ++g) {
        ScanResultGroup grp;
        grp.id = "group-" + std::to_string(g);
        grp.title = g % 2 ? "浏览器缓存" : "应用缓存";
        grp.description = "可再生的缓存文件，应用会在需要时自动重建。";
        grp.systemImage = "folder.fill";
        for (int i = 0; i < total / count; ++i) {
            const std::string path = "/home/u/.cache/app" + std::to_string(g) + "/entry-" + std::to_string(i) + ".bin";
            // Sizes differ within a group and grow from group to group: group 0 runs from
            // 1,000,000 to 1,000,124 bytes, group 1 starts at 2,000,000. Of 125 items, 8 are
            // caution (0, 17 … 119) and 6 carry a note (0, 23 … 115).
            CleanableItem item(Uuid::random(), path, "entry-" + std::to_string(i) + ".bin", "", (g + 1) * 1'000'000 + i,
                               i % 17 == 0 ? SafetyLevel::caution : SafetyLevel::safe);
            if (i % 23 == 0) item.note = "正在使用";
            grp.items.push_back(item);
        }
        groups.push_back(grp);
    }
    return groups;
}

struct Session {
    // Declared before the view, so the view is destroyed first, while this pointer still holds the
    // model.
    std::shared_ptr<ModuleSessionViewModel> model;
    std::unique_ptr<SessionScaffold> view;

    Session() {
        // The scan function below captures these groups by value, so it stays valid after the
        // constructor returns.
        auto groups = largeResults(40, 5000);
        SessionServices services;
        model = std::make_shared<ModuleSessionViewModel>(
            "bench", DeleteIntent::trash,
            [groups](const ProgressCallback&, std::stop_token) -> Expected<std::vector<ScanResult>> {
                ScanResult r;
                r.groups = groups;
                return std::vector<ScanResult>{r};
            },
            services);
        view = std::make_unique<SessionScaffold>(model, "清理", nullptr);
        view->resize(1000, 760);
        view->show();
        model->start();
        // Expanding has to wait for the scan, because the group ids come from the model's results.
        // Handling events here lets the phase move on; any phase other than scanning ends the
        // loop.
        while (model->phase().kind == ModuleSessionViewModel::PhaseKind::scanning)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        for (const auto& g : model->groups()) {
            view->list()->setExpanded(g.id, true);
            view->list()->setShowAll(g.id);
        }
    }
};

void BM_ScrollLargeSession(benchmark::State& state) {
    Session session;
    auto* list = session.view->list();
    auto* bar = list->verticalScrollBar();
    QImage frame(list->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    int value = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        bar->setValue(value);
        // The image is reused, so the previous frame has to be cleared before painting. The
        // clearing is part of the measured time.
        frame.fill(Qt::transparent);
        list->viewport()->render(&frame);
        value += list->viewport()->height();
        if (value > bar->maximum()) value = 0; // top to bottom, then again
        ++frames;
    }
    state.counters["frames"] = static_cast<double>(frames);
    // By Qt's scroll area convention the maximum is the content height less one viewport, so
    // adding the viewport back gives the whole list's height.
    state.counters["listHeight"] = bar->maximum() + list->viewport()->height();
}
BENCHMARK(BM_ScrollLargeSession)->Unit(benchmark::kMillisecond);

// A smooth scroll step (40 px) rather than a page: the common case of a wheel or trackpad.
void BM_ScrollStepLargeSession(benchmark::State& state) {
    Session session;
    auto* list = session.view->list();
    auto* bar = list->verticalScrollBar();
    QImage frame(list->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    int value = 0;
    for (auto _ : state) {
        bar->setValue(value);
        frame.fill(Qt::transparent);
        list->viewport()->render(&frame);
        // The wrap is tested before stepping, so the value never passes the maximum: with a
        // maximum of 100 it goes 0, 40, 80, 0.
        value = value + 40 > bar->maximum() ? 0 : value + 40;
    }
}
BENCHMARK(BM_ScrollStepLargeSession)->Unit(benchmark::kMillisecond);

} // namespace
