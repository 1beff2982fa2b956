// The cleaning pages over the real environment and a temporary home: scan, clean into the
// freedesktop Trash, undo from the home page, and the idle screens of every module.
#include "../../infrastructure/SyntheticPicture.h"
#include "../AppModelFixture.h"
#include "../ReduceMotion.h"
#include "../SchemeBackdrop.h"
#include "../TrashCheck.h"
#include "../model/SessionRig.h"
#include "design/controls/OButton.h"
#include "design/controls/OLabel.h"
#include "design/controls/OMetricCard.h"
#include "design/motion/OFrameClock.h"
#include "design/motion/OMotion.h"
#include "design/tokens/AppAppearance.h"
#include "features/cleaning/CleaningPages.h"
#include "features/cleaning/DuplicatesPage.h"
#include "features/cleaning/FolderChooser.h"
#include "features/cleaning/ModuleIdleHero.h"
#include "features/cleaning/SessionScaffold.h"
#include "features/cleaning/SimilarImagesPage.h"
#include "features/cleaning/SmartScanHome.h"
#include "features/model/ModuleSessionViewModel.h"
#include "features/model/PageContext.h"
#include "features/shell/PageRoute.h"
#include "infrastructure/cleaning/HistoryStore.h"
#include "testkit/Artifacts.h"
#include "testkit/TempDir.h"

#include <QApplication>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>

using namespace ovra;
using namespace ovra::test;
using Kind = ModuleSessionViewModel::PhaseKind;
namespace fs = std::filesystem;

namespace {

// Real scans on a busy machine: turn the event loop for up to two minutes.
template <class Pred>
bool waitLong(Pred&& pred) {
    return waitUntil(pred, 120000);
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void shootSchemes(QWidget* view, const std::string& name) {
    for (const char* scheme : {"light", "dark"}) {
        setScheme(view, scheme);
        const QImage shot = view->grab().toImage();
        EXPECT_TRUE(shot.save(artifactPath(QString::fromStdString(name + "-" + scheme + ".png"))));
    }
}

PageRoute route(PageKind kind, const char* module = "", std::optional<DeleteIntent> intent = std::nullopt) {
    PageRoute r;
    r.kind = kind;
    r.module = ModuleID(module);
    r.intent = intent;
    return r;
}

template <class T>
T* named(QWidget* root, const char* name) {
    return root->findChild<T*>(QString::fromLatin1(name));
}

// A home with a few caches and partial downloads, and its own Trash.
class CleaningPagesTest : public ::testing::Test {
protected:
    ReduceMotion still;
    AppModelFixture f;
    EnvGuard home{"HOME", f.dir.path().string()};
    EnvGuard data{"XDG_DATA_HOME", (f.dir / ".local/share").string()};
    EnvGuard cache{"XDG_CACHE_HOME", (f.dir / ".cache").string()};
    EnvGuard downloads{"XDG_DOWNLOAD_DIR", (f.dir / "Downloads").string()};
    std::map<fs::path, std::string> fixture;

    void SetUp() override {
        const std::string big(300 * 1024, 'x');
        for (const auto& [rel, content] : std::vector<std::pair<std::string, std::string>>{
                 {".cache/fixture-app/blob-1.bin", "cache one " + big},
                 {".cache/fixture-app/nested/blob-2.bin", "cache two " + big},
                 {".cache/other-tool/index.dat", "index " + big},
                 {"setup/movie.mkv.part", "partial " + big},
                 {"setup/installer.crdownload", "crdownload " + big},
             })
            fixture[f.dir.write(rel, content)] = content;
        // A download counts as abandoned only after a week without a change.
        const auto weekAgo = fs::file_time_type::clock::now() - std::chrono::hours(24 * 10);
        for (const char* rel : {"setup/movie.mkv.part", "setup/installer.crdownload"}) fs::last_write_time(f.dir / rel, weekAgo);
        f.dir.mkdir(".local/share");
        f.dir.mkdir("Documents");
    }

    // The page of `kind` over `model`, shown 1000 wide and `height` tall, its first events handled.
    std::unique_ptr<QWidget> openPage(AppModel& model, PageKind kind, int height) {
        std::unique_ptr<QWidget> page(makeCleaningPage(route(kind), {.env = model.env(), .settings = f.defaults, .app = &model}));
        if (page) {
            page->resize(1000, height);
            page->show();
            QApplication::processEvents();
        }
        return page;
    }

    fs::path trash() const { return f.dir / ".local/share/Trash"; }
    fs::path trashFiles() const { return f.dir / ".local/share/Trash/files"; }
    fs::path trashInfo() const { return f.dir / ".local/share/Trash/info"; }
};

// Pictures `view` as it stands, without turning the event loop (a scan's results wait).
void shootNow(QWidget* view, const std::string& name, const char* scheme) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QImage shot = view->grab().toImage();
    EXPECT_TRUE(shot.save(artifactPath(QString::fromStdString(name + "-" + scheme + ".png"))));
}

// Keeps only the fixture's items selected, so the clean touches nothing outside the test home.
void selectOnlyUnder(ModuleSessionViewModel& s, const fs::path& root) {
    for (const auto& g : s.groups()) s.setGroup(g.id, false);
    for (const auto& g : s.groups())
        for (const auto& it : g.items)
            if (it.url.string().rfind(root.string(), 0) == 0) s.toggleItem(g.id, it.id);
}

// Leaves the scan's own choice among the test home's items (one copy of each duplicate group
// stays) and drops the rest; when it chose nothing there, chooses every item in the home.
void keepChoiceUnder(ModuleSessionViewModel& s, const fs::path& root) {
    const auto under = [&](const fs::path& p) { return p.string().rfind(root.string() + "/", 0) == 0; };
    std::vector<std::pair<std::string, Uuid>> flips;
    for (const auto& g : s.groups())
        for (const auto& it : g.items)
            if (it.isSelected && !under(it.url)) flips.emplace_back(g.id, it.id);
    for (const auto& [group, item] : flips) s.toggleItem(group, item);
    if (s.selectedCount() == 0) selectOnlyUnder(s, root);
}

} // namespace

TEST_F(CleaningPagesTest, SmartScanCleansIntoTheTrashAndTheHomePageUndoesIt) {
    auto model = f.makeModel();
    auto page = openPage(*model, PageKind::smartScan, 760);
    ASSERT_TRUE(page);

    auto* dashboard = named<SmartScanDashboard>(page.get(), "smartScanDashboard");
    ASSERT_TRUE(dashboard);
    EXPECT_TRUE(named<OMetricCard>(dashboard, "healthCard"));
    EXPECT_FALSE(named<QWidget>(dashboard, "lastCleanCard")); // nothing cleaned yet
    shootSchemes(page.get(), "smartscan-idle");

    auto session = model->smartScanSession();
    named<OButton>(dashboard, "startScan")->click();
    ASSERT_TRUE(waitLong([&] { return session->phase().kind != Kind::scanning && session->phase().kind != Kind::idle; }));
    ASSERT_EQ(session->phase().kind, Kind::results);
    // The two cache folders and the two abandoned downloads are found and selected; only they
    // are cleaned (the machine's own items, and whatever else the toolkit put into the home,
    // stay where they are).
    const std::set<fs::path> expected{f.dir / ".cache/fixture-app", f.dir / ".cache/other-tool", f.dir / "setup/movie.mkv.part",
                                      f.dir / "setup/installer.crdownload"};
    std::set<fs::path> selected;
    for (const auto& g : session->groups())
        for (const auto& it : g.items)
            if (it.isSelected && expected.count(it.url)) selected.insert(it.url);
    EXPECT_EQ(selected, expected);
    std::vector<std::pair<std::string, Uuid>> flips;
    for (const auto& g : session->groups())
        for (const auto& it : g.items)
            if (it.isSelected != (expected.count(it.url) > 0)) flips.emplace_back(g.id, it.id);
    for (const auto& [group, item] : flips) session->toggleItem(group, item);
    EXPECT_EQ(session->selectedCount(), static_cast<std::int64_t>(expected.size()));
    QApplication::processEvents();
    shootSchemes(page.get(), "smartscan-results");

    session->clean();
    ASSERT_TRUE(waitLong([&] { return session->phase().kind == Kind::finished; }));
    QApplication::processEvents();
    shootSchemes(page.get(), "smartscan-done");

    // Every cleaned item lies in the Trash with a valid info file naming where it was.
    const auto entries = trashEntries(trash());
    EXPECT_EQ(entries.size(), expected.size());
    for (const auto& e : entries) EXPECT_TRUE(e.problem.empty()) << e.original << ": " << e.problem;
    for (const auto& [path, content] : fixture) {
        EXPECT_FALSE(fs::exists(path)) << path;
        const auto copy = trashedCopy(entries, path);
        ASSERT_FALSE(copy.empty()) << path << " is not in the Trash";
        EXPECT_EQ(readAll(copy), content) << copy;
    }

    // Back to idle: the home page offers the clean for undo and puts everything back.
    session->reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(waitLong([&] { return named<SmartScanDashboard>(page.get(), "smartScanDashboard") != nullptr; }));
    dashboard = named<SmartScanDashboard>(page.get(), "smartScanDashboard");
    const int readings = dashboard->readings();
    dashboard->refresh(); // read off the GUI thread
    ASSERT_TRUE(waitLong([&] { return dashboard->readings() > readings; }));
    ASSERT_TRUE(dashboard->lastUndoable());
    ASSERT_TRUE(named<OButton>(dashboard, "undoLastClean"));
    QApplication::processEvents();
    shootSchemes(page.get(), "smartscan-idle-undo");
    dashboard->undoLast();
    dashboard->undoLast(); // a second click while the first runs does nothing
    EXPECT_TRUE(dashboard->undoing());
    ASSERT_TRUE(waitLong([&] { return !dashboard->undoing(); }));
    for (const auto& [path, content] : fixture) EXPECT_EQ(readAll(path), content) << path;
    EXPECT_FALSE(dashboard->lastUndoable());
    EXPECT_FALSE(named<QWidget>(dashboard, "lastCleanCard"));
}

// The home card's undo is announced like any other: a session whose last clean it put back
// offers no stale undo, and the history's totals no longer count the run.
TEST_F(CleaningPagesTest, TheHomeCardsUndoReachesTheSessionsAndTheTotals) {
    auto model = f.makeModel();
    const auto a = f.dir / ".cache/fixture-app/blob-1.bin", b = f.dir / ".cache/other-tool/index.dat";
    auto s = std::make_shared<ModuleSessionViewModel>("大文件", DeleteIntent::trash,
                                                      providerOf({group("g", {item(a.string(), 1000), item(b.string(), 1000)})}),
                                                      model->makeSessionServices());
    ASSERT_TRUE(scanned(*s));
    s->clean();
    ASSERT_TRUE(waitLong([&] { return s->phase().kind == Kind::finished; }));
    ASSERT_EQ(s->lastReport()->restorable.size(), 2u);
    ASSERT_FALSE(fs::exists(a));
    const auto history = model->env()->history();
    EXPECT_GT(history->totalReclaimedAllTime(), 0);

    SmartScanDashboard dashboard(*model, {});
    dashboard.refresh(); // read off the GUI thread
    ASSERT_TRUE(waitLong([&] { return dashboard.lastUndoable(); }));
    dashboard.undoLast();
    ASSERT_TRUE(waitLong([&] { return !dashboard.undoing(); }));
    EXPECT_EQ(readAll(a), fixture[a]);
    EXPECT_EQ(readAll(b), fixture[b]);

    // The announcement reaches the session: nothing is left to undo there.
    ASSERT_TRUE(waitLong([&] { return s->lastReport()->restorable.empty(); }));
    s->undo();
    EXPECT_FALSE(s->isUndoing());
    EXPECT_FALSE(s->undoFailedAlert());
    EXPECT_EQ(history->totalReclaimedAllTime(), 0);
    EXPECT_EQ(history->totalCleanups(), 0u);
    EXPECT_FALSE(dashboard.lastUndoable());
}

TEST_F(CleaningPagesTest, EveryModuleShowsItsIdleHeroWithFacts) {
    auto model = f.makeModel();
    PageContext context{.env = model->env(), .settings = f.defaults, .app = model.get()};
    struct Case {
        const char* module;
        DeleteIntent intent;
        const char* button;
        const char* fact;
    } cases[] = {
        {"system-junk", DeleteIntent::trash, "开始扫描", "仅移入废纸篓 · 一键可撤销"},
        {"privacy", DeleteIntent::trash, "开始扫描", "仅移入废纸篓 · 一键可撤销"},
        {"large-files", DeleteIntent::trash, "开始扫描", "仅移入废纸篓 · 一键可撤销"},
        {"deep-scan", DeleteIntent::trash, "开始扫描", "仅移入废纸篓 · 一键可撤销"},
        {"malware", DeleteIntent::trash, "开始扫描", "仅移入废纸篓 · 一键可撤销"},
        {"trash", DeleteIntent::permanent, "扫描废纸篓", "彻底删除 · 执行前二次确认"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        const PageRoute r = route(PageKind::moduleScan, c.module, c.intent);
        std::unique_ptr<QWidget> page(makeCleaningPage(r, context));
        ASSERT_TRUE(page);
        page->resize(1000, 700);
        page->show();
        QApplication::processEvents();
        auto* hero = named<ModuleIdleHero>(page.get(), "moduleIdle");
        ASSERT_TRUE(hero);
        EXPECT_EQ(named<OButton>(hero, "startScan")->text(), QString::fromUtf8(c.button));
        ASSERT_FALSE(hero->facts().empty());
        EXPECT_EQ(hero->facts()[0].text, QString::fromUtf8(c.fact));
        shootSchemes(page.get(), std::string("module-") + c.module + "-idle");
    }
}

namespace {
class AnsweringChooser : public FolderChooser {
public:
    std::optional<fs::path> answer;
    int asked = 0;
    std::optional<fs::path> chooseFolder(QWidget*, const fs::path&) override {
        ++asked;
        return answer;
    }
};
} // namespace

TEST_F(CleaningPagesTest, DuplicatesKeepOneCopyPerGroupAndUndoPutsTheRestBack) {
    auto model = f.makeModel();
    PageContext context{.env = model->env(), .settings = f.defaults, .app = model.get()};
    const std::string mib(1 << 20, 'd');
    std::map<fs::path, std::string> copies;
    for (const char* rel : {"Photos/a/report.bin", "Photos/b/report copy.bin", "Photos/report (2).bin"})
        copies[f.dir.write(rel, "same " + mib)] = "same " + mib;
    copies[f.dir.write("Photos/other.bin", "different " + mib)] = "different " + mib;

    auto chooser = std::make_shared<AnsweringChooser>();
    DuplicatesPage page(context, chooser);
    page.resize(1000, 720);
    page.show();
    QApplication::processEvents();
    EXPECT_EQ(named<OButton>(&page, "startScan")->text().contains(QStringLiteral("「")), true);
    // Where the scan starts, the page says what it leaves out.
    auto* hero = named<ModuleIdleHero>(&page, "moduleIdle");
    ASSERT_TRUE(hero);
    ASSERT_EQ(hero->facts().size(), 2u);
    EXPECT_EQ(hero->facts()[0].text, QStringLiteral("只比较 1 MiB 及以上的文件"));
    EXPECT_EQ(hero->facts()[1].text, QStringLiteral("最多列出 200 组"));
    auto* limits = named<OLabel>(&page, "duplicatesLimits");
    ASSERT_TRUE(limits);
    EXPECT_FALSE(limits->isVisible());
    shootSchemes(&page, "duplicates-idle");

    page.pickFolder(); // cancelled: nothing changes
    EXPECT_EQ(page.session()->phase().kind, Kind::idle);
    chooser->answer = f.dir / "Photos";
    page.pickFolder();
    EXPECT_EQ(page.root(), f.dir / "Photos");
    auto s = page.session();
    ASSERT_TRUE(waitLong([&] { return s->phase().kind != Kind::scanning && s->phase().kind != Kind::idle; }));
    ASSERT_EQ(s->phase().kind, Kind::results);
    ASSERT_EQ(s->groups().size(), 1u);
    const auto& g = s->groups()[0];
    ASSERT_EQ(g.items.size(), 3u);
    EXPECT_EQ(std::count_if(g.items.begin(), g.items.end(), [](const auto& it) { return !it.isSelected; }), 1)
        << "one copy of each group stays";
    // Clicked as a user would: the group's box clears the group, then ticks all but the kept
    // copy, and the kept copy's own box cannot be ticked.
    auto* list = named<SessionScaffold>(&page, "duplicatesScaffold")->list();
    ASSERT_TRUE(list);
    const auto unselected = [&] {
        const auto& items = s->groups()[0].items;
        return std::count_if(items.begin(), items.end(), [](const auto& it) { return !it.isSelected; });
    };
    EXPECT_EQ(s->groupCheck(s->groups()[0]), ModuleSessionViewModel::GroupCheck::mixed);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->groupCheckboxRect(0)->center());
    EXPECT_EQ(unselected(), 3);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->groupCheckboxRect(0)->center());
    EXPECT_EQ(unselected(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->expandButtonRect(0)->center());
    for (std::size_t row = 0; row < 3; ++row)
        if (!list->itemAt(0, row)->isSelected)
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowCheckboxRect(0, row)->center());
    EXPECT_EQ(unselected(), 1);
    QApplication::processEvents();
    // ...and so does what it found.
    EXPECT_TRUE(limits->isVisible());
    EXPECT_EQ(limits->text(), duplicatesLimitsText(1, 1 << 20, 200));
    shootSchemes(&page, "duplicates-results");

    s->clean();
    ASSERT_TRUE(waitLong([&] { return s->phase().kind == Kind::finished; }));
    QApplication::processEvents();
    shootSchemes(&page, "duplicates-done");
    int gone = 0;
    for (const auto& [path, content] : copies) gone += fs::exists(path) ? 0 : 1;
    EXPECT_EQ(gone, 2);
    EXPECT_EQ(std::distance(fs::directory_iterator(trashInfo()), fs::directory_iterator()), 2);

    s->undo();
    ASSERT_TRUE(waitLong([&] { return !s->isUndoing(); }));
    for (const auto& [path, content] : copies) EXPECT_EQ(readAll(path), content) << path;
}

TEST(DuplicatesLimits, FloorAndCapBeforeAndAfterAScan) {
    struct Case {
        std::optional<std::size_t> found;
        std::int64_t floor;
        int cap;
        const char* text;
    } cases[] = {
        {std::nullopt, 1 << 20, 200, "只比较 1 MiB 及以上的文件，最多列出可释放空间最多的 200 组。"},
        {0, 1 << 20, 200, "小于 1 MiB 的文件未比较；结果未达 200 组上限，已全部列出。"},
        {199, 1 << 20, 200, "小于 1 MiB 的文件未比较；结果未达 200 组上限，已全部列出。"},
        {200, 1 << 20, 200, "已达上限：只列出可释放空间最多的 200 组，其余未列出；小于 1 MiB 的文件未比较。"},
        {3, 4096, 3, "已达上限：只列出可释放空间最多的 3 组，其余未列出；小于 4 KiB 的文件未比较。"},
        {std::nullopt, 1000, 5, "只比较 1000 B 及以上的文件，最多列出可释放空间最多的 5 组。"},
        {std::nullopt, 3 << 20, 5, "只比较 3 MiB 及以上的文件，最多列出可释放空间最多的 5 组。"},
    };
    for (const auto& c : cases) EXPECT_EQ(duplicatesLimitsText(c.found, c.floor, c.cap), QString::fromUtf8(c.text)) << c.text;
}

TEST_F(CleaningPagesTest, SimilarImagesIdleHero) {
    auto model = f.makeModel();
    auto page = openPage(*model, PageKind::similarImages, 700);
    ASSERT_TRUE(page);
    auto* hero = named<ModuleIdleHero>(page.get(), "moduleIdle");
    ASSERT_TRUE(hero);
    EXPECT_TRUE(hero->facts().empty());
    EXPECT_EQ(named<OButton>(hero, "startScan")->text(), QStringLiteral("开始扫描"));
    // Like duplicates, every group of similar pictures keeps one.
    auto* similar = qobject_cast<SimilarImagesPage*>(page.get());
    ASSERT_TRUE(similar);
    EXPECT_TRUE(similar->session()->keepsOneCopy());
    shootSchemes(page.get(), "similarimages-idle");
}

// Every cleaning screen over the real environment through its phases, pictured light and dark:
// idle, scanning, what the scan found (or the empty state) and the finished clean.
TEST_F(CleaningPagesTest, EveryScreenThroughItsPhases) {
    auto model = f.makeModel();
    PageContext context{.env = model->env(), .settings = f.defaults, .app = model.get()};
    // Something for every module: an item in the Trash, a large file, copies and look-alikes.
    const std::string mib(3 << 19, 'd');
    for (const char* rel : {"Downloads/report.pdf", "Downloads/report (1).pdf", "Downloads/old/report.pdf"})
        f.dir.write(rel, "same " + mib);
    f.dir.write(".local/share/Trash/files/old-notes.txt", "old notes " + std::string(40000, 'n'));
    f.dir.write(".local/share/Trash/info/old-notes.txt.trashinfo",
                "[Trash Info]\nPath=" + (f.dir / "Documents/old-notes.txt").string() + "\nDeletionDate=2026-01-02T03:04:05\n");
    {
        std::ofstream big(f.dir / "Documents/backup.img");
        big.close();
        fs::resize_file(f.dir / "Documents/backup.img", 150ll << 20); // sparse
    }
    const QImage picture = makePicture(7, 640, 480);
    fs::create_directories(f.dir / "Pictures");
    ASSERT_TRUE(picture.save(QString::fromStdString((f.dir / "Pictures/beach.png").string()), "PNG"));
    ASSERT_TRUE(picture.save(QString::fromStdString((f.dir / "Pictures/beach-edit.jpg").string()), "JPG", 95));

    struct Screen {
        const char* name;
        PageRoute route;
        const char* title; // the idle title, empty for the dashboard
    } screens[] = {
        {"system-junk", route(PageKind::moduleScan, "system-junk", DeleteIntent::trash), "系统垃圾"},
        {"privacy", route(PageKind::moduleScan, "privacy", DeleteIntent::trash), "隐私"},
        {"large-files", route(PageKind::moduleScan, "large-files", DeleteIntent::trash), "大文件与旧文件"},
        {"malware", route(PageKind::moduleScan, "malware", DeleteIntent::trash), ""},
        {"duplicates", route(PageKind::duplicates, "duplicates"), "重复文件"},
        {"similar-images", route(PageKind::similarImages, "similar-images"), "相似图片"},
        {"smartscan", route(PageKind::smartScan, "smart-scan"), ""},
        {"trash", route(PageKind::moduleScan, "trash", DeleteIntent::permanent), "废纸篓"},
    };
    for (const auto& sc : screens) {
        SCOPED_TRACE(sc.name);
        std::unique_ptr<QWidget> page(makeCleaningPage(sc.route, context));
        ASSERT_TRUE(page);
        page->resize(1000, 720);
        page->show();
        QApplication::processEvents();
        std::shared_ptr<ModuleSessionViewModel> session;
        if (auto* d = dynamic_cast<DuplicatesPage*>(page.get()))
            session = d->session();
        else if (auto* s = dynamic_cast<SimilarImagesPage*>(page.get()))
            session = s->session();
        else if (sc.route.kind == PageKind::smartScan)
            session = model->smartScanSession();
        else
            session = model->moduleSession(sc.route.module, *sc.route.intent, "");
        ASSERT_TRUE(session);
        if (*sc.title) {
            auto* hero = named<ModuleIdleHero>(page.get(), "moduleIdle");
            ASSERT_TRUE(hero);
            bool titled = false;
            for (auto* label : hero->findChildren<OLabel*>()) titled |= label->text() == QString::fromUtf8(sc.title);
            EXPECT_TRUE(titled) << sc.title;
        }
        const std::string base = std::string("screen-") + sc.name;
        shootSchemes(page.get(), base + "-1-idle");

        // Scanning, pictured at once after the start so the scan's end cannot come in between.
        for (const char* scheme : {"light", "dark"}) {
            setScheme(page.get(), scheme);
            session->start();
            ASSERT_EQ(session->phase().kind, Kind::scanning);
            shootNow(page.get(), base + "-2-scanning", scheme);
            session->cancel();
            QApplication::processEvents();
        }

        session->start();
        ASSERT_TRUE(waitLong([&] { return session->phase().kind != Kind::scanning; }));
        QApplication::processEvents();
        // Without full disk access a scan that finds nothing fails and offers the permission.
        const auto kind = session->phase().kind;
        if (kind == Kind::failed) {
            EXPECT_TRUE(session->permissionIssue()) << session->phase().message;
        }
        shootSchemes(page.get(), base + (kind == Kind::results ? "-3-results" : kind == Kind::failed ? "-3-failed" : "-3-empty"));
        if (kind != Kind::results) continue;
        keepChoiceUnder(*session, f.dir.path());
        if (session->selectedCount() == 0) continue;
        session->clean();
        ASSERT_TRUE(waitLong([&] { return session->phase().kind == Kind::finished; }));
        QApplication::processEvents();
        shootSchemes(page.get(), base + "-4-done");
    }
}

// The home page's dashboard springs into view the first time the page is shown, and only then:
// a dashboard built again when the session comes back to idle stands at once.
TEST_F(CleaningPagesTest, TheDashboardSpringsIntoViewOnceAPage) {
    OMotion::setReduceMotion(false);
    OFrameClock::pin(100);
    auto model = f.makeModel();
    PageContext context{.env = model->env(), .settings = f.defaults, .app = model.get()};
    std::unique_ptr<QWidget> page(makeCleaningPage(route(PageKind::smartScan), context));
    ASSERT_TRUE(page);
    page->resize(1000, 760);
    auto* dashboard = named<SmartScanDashboard>(page.get(), "smartScanDashboard");
    ASSERT_TRUE(dashboard);
    EXPECT_EQ(dashboard->entrance(), 0);
    page->show();
    QApplication::processEvents();
    EXPECT_NEAR(dashboard->entrance(), 0, 1e-9);
    OFrameClock::pin(100.2);
    const double mid = dashboard->entrance();
    EXPECT_GT(mid, 0.3);
    EXPECT_LT(mid, 1);
    OFrameClock::pin(103);
    EXPECT_NEAR(dashboard->entrance(), 1, 1e-3);

    auto session = model->smartScanSession();
    session->start();
    session->cancel();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* again = named<SmartScanDashboard>(page.get(), "smartScanDashboard");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->entrance(), 1);
    OFrameClock::pin(std::nullopt);
    OMotion::setReduceMotion(true);
}

// A dashboard about to spring into view draws none of its content in its first frame, so it
// builds that content right after the frame, not before it: the window's first frame at start-up
// waits for none of it. With reduce motion on it stands whole from the start.
TEST_F(CleaningPagesTest, TheDashboardBuildsItsContentAfterItsFirstFrame) {
    auto model = f.makeModel();
    SmartScanDashboard settled(*model, {});
    EXPECT_TRUE(named<QWidget>(&settled, "dashboardContent"));

    OMotion::setReduceMotion(false);
    SmartScanDashboard dashboard(*model, {});
    dashboard.resize(1000, 760);
    EXPECT_FALSE(named<QWidget>(&dashboard, "dashboardContent"));
    dashboard.show();
    EXPECT_FALSE(named<QWidget>(&dashboard, "dashboardContent")) << "built before its first frame";
    EXPECT_TRUE(waitLong([&] { return named<QWidget>(&dashboard, "dashboardContent") != nullptr; }));
    EXPECT_TRUE(named<OButton>(&dashboard, "startScan"));
    OMotion::setReduceMotion(true);
}
