// The cleaning pages over the real environment and a temporary home: scan, clean into the
// freedesktop Trash, undo from the home page, and the idle screens of every module.
#include "../AppModelFixture.h"

#include "design/AppAppearance.h"
#include "design/OButton.h"
#include "design/OMetricCard.h"
#include "design/OMotion.h"
#include "features/cleaning/CleaningPages.h"
#include "features/cleaning/DuplicatesPage.h"
#include "features/cleaning/FolderChooser.h"
#include "features/cleaning/SimilarImagesPage.h"
#include "features/cleaning/ModuleIdleHero.h"
#include "features/cleaning/SmartScanHome.h"
#include "features/kit/FeatureLabel.h"
#include "features/model/ModuleSessionViewModel.h"
#include "features/model/PageContext.h"
#include "features/shell/PageRoute.h"
#include "infrastructure/cleaning/HistoryStore.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace ovra;
using namespace ovra::test;
using Kind = ModuleSessionViewModel::PhaseKind;
namespace fs = std::filesystem;

namespace {

struct ReduceMotion {
    ReduceMotion() { OMotion::setReduceMotion(true); }
    ~ReduceMotion() { OMotion::setReduceMotion(false); }
};

// Real scans on a busy machine: turn the event loop for up to two minutes.
template <class Pred>
bool waitLong(Pred pred) {
    QDeadlineTimer deadline(120000);
    while (!pred()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

fs::path artifacts() {
    const char* dirEnv = std::getenv("OVRA_ARTIFACTS");
    const fs::path out = dirEnv && *dirEnv ? dirEnv : ".";
    fs::create_directories(out);
    return out;
}

void shoot(QWidget* view, const std::string& name) {
    for (const char* scheme : {"light", "dark"}) {
        view->setProperty(OAppearance::schemeProperty, QString::fromLatin1(scheme));
        view->setAutoFillBackground(true);
        QPalette pal = view->palette();
        pal.setColor(QPalette::Window, std::string(scheme) == "dark" ? QColor(0x10121E) : QColor(0xF6F7FC));
        view->setPalette(pal);
        view->update();
        QApplication::processEvents();
        const QImage shot = view->grab().toImage();
        EXPECT_TRUE(shot.save(QString::fromStdString((artifacts() / (name + "-" + scheme + ".png")).string())));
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
T* find(QWidget* root, const char* name) {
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
                 {"Downloads/movie.mkv.part", "partial " + big},
                 {"Downloads/installer.crdownload", "crdownload " + big},
             })
            fixture[f.dir.write(rel, content)] = content;
        f.dir.mkdir(".local/share");
        f.dir.mkdir("Documents");
    }

    fs::path trashFiles() const { return f.dir / ".local/share/Trash/files"; }
    fs::path trashInfo() const { return f.dir / ".local/share/Trash/info"; }
};

// Keeps only the fixture's items selected, so the clean touches nothing outside the test home.
void selectOnlyUnder(ModuleSessionViewModel& s, const fs::path& root) {
    for (const auto& g : s.groups()) s.setGroup(g.id, false);
    for (const auto& g : s.groups())
        for (const auto& it : g.items)
            if (it.url.string().rfind(root.string(), 0) == 0) s.toggleItem(g.id, it.id);
}

} // namespace

TEST_F(CleaningPagesTest, SmartScanCleansIntoTheTrashAndTheHomePageUndoesIt) {
    auto model = f.makeModel();
    PageContext context{.env = model->env(), .settings = f.defaults, .app = model.get()};
    std::unique_ptr<QWidget> page(makeCleaningPage(route(PageKind::smartScan), context));
    ASSERT_TRUE(page);
    page->resize(1000, 760);
    page->show();
    QApplication::processEvents();

    auto* dashboard = find<SmartScanDashboard>(page.get(), "smartScanDashboard");
    ASSERT_TRUE(dashboard);
    EXPECT_TRUE(find<OMetricCard>(dashboard, "healthCard"));
    EXPECT_FALSE(find<QWidget>(dashboard, "lastCleanCard"));  // nothing cleaned yet
    shoot(page.get(), "smartscan-idle");

    auto session = model->smartScanSession();
    find<OButton>(dashboard, "startScan")->click();
    ASSERT_TRUE(waitLong([&] { return session->phase().kind != Kind::scanning && session->phase().kind != Kind::idle; }));
    ASSERT_EQ(session->phase().kind, Kind::results);
    selectOnlyUnder(*session, f.dir.path());
    std::size_t selected = 0;
    for (const auto& g : session->groups())
        for (const auto& it : g.items)
            if (it.isSelected) {
                ++selected;
                EXPECT_TRUE(fixture.count(it.url) || it.url.string().find("/.cache/") != std::string::npos) << it.url;
            }
    ASSERT_GE(selected, 4u) << "the caches and partial downloads are found";
    QApplication::processEvents();
    shoot(page.get(), "smartscan-results");

    session->clean();
    ASSERT_TRUE(waitLong([&] { return session->phase().kind == Kind::finished; }));
    QApplication::processEvents();
    shoot(page.get(), "smartscan-done");

    // Every cleaned fixture file lies in the Trash with its info file naming where it was.
    std::size_t trashed = 0;
    for (const auto& [path, content] : fixture) {
        if (fs::exists(path)) continue;
        ++trashed;
        bool found = false;
        for (const auto& e : fs::directory_iterator(trashInfo())) {
            const std::string info = readAll(e.path());
            if (info.find("Path=" + path.string()) == std::string::npos &&
                info.find("Path=" + QUrl::toPercentEncoding(QString::fromStdString(path.string()), "/").toStdString()) ==
                    std::string::npos)
                continue;
            found = true;
            EXPECT_EQ(info.rfind("[Trash Info]\n", 0), 0u) << info;
            EXPECT_NE(info.find("\nDeletionDate="), std::string::npos) << info;
            const auto name = e.path().stem();
            EXPECT_EQ(readAll(trashFiles() / name), content);
        }
        EXPECT_TRUE(found) << path;
    }
    EXPECT_GE(trashed, 4u);

    // Back to idle: the home page offers the clean for undo and puts everything back.
    session->reset();
    ASSERT_TRUE(waitLong([&] { return find<SmartScanDashboard>(page.get(), "smartScanDashboard") != nullptr; }));
    dashboard = find<SmartScanDashboard>(page.get(), "smartScanDashboard");
    dashboard->refresh();
    ASSERT_TRUE(dashboard->lastUndoable());
    ASSERT_TRUE(find<OButton>(dashboard, "undoLastClean"));
    QApplication::processEvents();
    shoot(page.get(), "smartscan-idle-undo");
    dashboard->undoLast();
    dashboard->undoLast();  // a second click while the first runs does nothing
    EXPECT_TRUE(dashboard->undoing());
    ASSERT_TRUE(waitLong([&] { return !dashboard->undoing(); }));
    for (const auto& [path, content] : fixture) EXPECT_EQ(readAll(path), content) << path;
    EXPECT_FALSE(dashboard->lastUndoable());
    EXPECT_FALSE(find<QWidget>(dashboard, "lastCleanCard"));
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
        auto* hero = find<ModuleIdleHero>(page.get(), "moduleIdle");
        ASSERT_TRUE(hero);
        EXPECT_EQ(find<OButton>(hero, "startScan")->text(), QString::fromUtf8(c.button));
        ASSERT_FALSE(hero->facts().empty());
        EXPECT_EQ(hero->facts()[0].text, QString::fromUtf8(c.fact));
        shoot(page.get(), std::string("module-") + c.module + "-idle");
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
    EXPECT_EQ(find<OButton>(&page, "startScan")->text().contains(QStringLiteral("「")), true);
    shoot(&page, "duplicates-idle");

    page.pickFolder();  // cancelled: nothing changes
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
    QApplication::processEvents();
    shoot(&page, "duplicates-results");

    s->clean();
    ASSERT_TRUE(waitLong([&] { return s->phase().kind == Kind::finished; }));
    QApplication::processEvents();
    shoot(&page, "duplicates-done");
    int gone = 0;
    for (const auto& [path, content] : copies) gone += fs::exists(path) ? 0 : 1;
    EXPECT_EQ(gone, 2);
    EXPECT_EQ(std::distance(fs::directory_iterator(trashInfo()), fs::directory_iterator()), 2);

    s->undo();
    ASSERT_TRUE(waitLong([&] { return !s->isUndoing(); }));
    for (const auto& [path, content] : copies) EXPECT_EQ(readAll(path), content) << path;
}

TEST_F(CleaningPagesTest, SimilarImagesIdleHero) {
    auto model = f.makeModel();
    PageContext context{.env = model->env(), .settings = f.defaults, .app = model.get()};
    std::unique_ptr<QWidget> page(makeCleaningPage(route(PageKind::similarImages), context));
    ASSERT_TRUE(page);
    page->resize(1000, 700);
    page->show();
    QApplication::processEvents();
    auto* hero = find<ModuleIdleHero>(page.get(), "moduleIdle");
    ASSERT_TRUE(hero);
    EXPECT_TRUE(hero->facts().empty());
    EXPECT_EQ(find<OButton>(hero, "startScan")->text(), QStringLiteral("开始扫描"));
    shoot(page.get(), "similarimages-idle");
}
