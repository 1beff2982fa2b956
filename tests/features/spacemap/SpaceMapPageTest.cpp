/*
 * Clicks and hovers through the space map page with real widgets and checks the model's drill
 * stack, the charts, the breadcrumb chips and the stored chart kind. The fixture builds pages
 * whose scan returns a freshly built demo tree at once. A test shows the page, waits for the scan,
 * looks up a segment or tile by name and sends the mouse event there; the click reaches the model,
 * and model and views are then read back. Pages of one test share a settings object, which is how
 * a second page finds the chart chosen on the first. Screenshots are saved as artifacts, not
 * compared with stored images.
 */
#include "SpaceMapTree.h"
#include "design/controls/OHeaderBar.h"
#include "design/locale/Localization.h"
#include "design/motion/OFrameClock.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "features/spacemap/SpaceMapPage.h"
#include "features/spacemap/SunburstView.h"
#include "features/spacemap/TreemapView.h"
#include "platform/settings/Defaults.h"
#include "testkit/Artifacts.h"
#include "testkit/TempDir.h"
#include "testkit/Wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <cstdlib>
#include <gtest/gtest.h>

using namespace ovra;
using namespace ovra::test;

namespace {

constexpr std::int64_t GB = 1'000'000'000, MB = 1'000'000;

// A home folder as a user might have it, with the scanner's pooled entries.
std::shared_ptr<DiskNode> demoHome() {
    // Folder sizes are written by hand and have to match their children. At the top, 64 + 41 + 27
    // + 22 + 14 + 9 + 4 GB make 181, and the last two entries, 2 MB and 1 GB less 2 MB, complete
    // the 182 that the share checks divide by.
    return buildTree(
        folder("me", 182 * GB,
               {
                   folder("Videos", 64 * GB,
                          {folder("Holidays", 31 * GB,
                                  {file("iceland-2024.mov", 18 * GB), file("norway.mov", 9 * GB), file("beach.mp4", 4 * GB)}),
                           folder("Courses", 21 * GB,
                                  {folder("rust", 12 * GB, {file("week1.mkv", 7 * GB), file("week2.mkv", 5 * GB)}),
                                   file("cpp.mkv", 9 * GB)}),
                           file("wedding.mov", 12 * GB)}),
                   folder("Projects", 41 * GB,
                          {folder("ovra", 17 * GB,
                                  {folder("build", 12 * GB, {file("ccache", 9 * GB), file("objects", 3 * GB)}),
                                   file("src", 5 * GB)}),
                           folder("kernel", 14 * GB, {file(".git", 9 * GB), file("drivers", 5 * GB)}),
                           folder("其他", 10 * GB, {file("a", 6 * GB), file("b", 4 * GB)})}),
                   folder(".cache", 27 * GB,
                          {folder("thumbnails", 4 * GB, {file("large", 4 * GB)}), folder("pip", 9 * GB, {file("wheels", 9 * GB)}),
                           folder("mozilla", 14 * GB, {file("cache2", 14 * GB)})}),
                   folder("Pictures", 22 * GB,
                          {folder("2023", 12 * GB, {file("raw", 12 * GB)}), folder("2024", 10 * GB, {file("raw", 10 * GB)})}),
                   folder("Downloads", 14 * GB,
                          {file("debian-12.iso", 4 * GB), file("dataset.tar", 7 * GB), folder("其他文件", 3 * GB)}),
                   folder("Music", 9 * GB, {file("flac", 9 * GB)}),
                   folder("Documents", 4 * GB, {file("thesis.pdf", 900 * MB), file("scans", 3100 * MB)}),
                   file(".bash_history", 2 * MB),
                   folder("其他", 1 * GB - 2 * MB),
               }),
        "/home");
}

using ovra::test::waitUntil;

// The callbacks given to a page capture this fixture, and the tests hold their pages in locals, so
// a page is gone before the members it writes to.
class SpaceMapPageTest : public ::testing::Test {
protected:
    TempDir dir;
    // dir must be declared first: its path is used here, and the settings are then destroyed
    // before it.
    std::shared_ptr<Defaults> settings = std::make_shared<Defaults>(QString::fromStdString((dir / "Ovra.conf").string()));
    std::vector<std::filesystem::path> revealed, previewed;

    std::unique_ptr<SpaceMapPage> makePage(QStringList args = {"ovra"}) {
        SpaceMapPage::Options o;
        // Ignores the path, so the tree's root is called me even when the model scans elsewhere.
        o.scan = [](const std::filesystem::path&, const ProgressCallback&, std::stop_token) { return demoHome(); };
        o.model = {.arguments = std::move(args), .home = "/home/me"};
        o.settings = settings;
        o.reveal = [this](const std::filesystem::path& p) { revealed.push_back(p); };
        o.preview = [this](const std::filesystem::path& p, QWidget*) { previewed.push_back(p); };
        auto page = std::make_unique<SpaceMapPage>(std::move(o));
        // One size for the whole suite, since segment and tile positions follow from the layout.
        page->resize(1100, 760);
        return page;
    }

    // ASSERT_TRUE leaves this helper only; after a time-out the calling test goes on.
    static void scanAndWait(SpaceMapPage& page) {
        page.model().scan();
        ASSERT_TRUE(waitUntil([&] { return !page.model().isScanning(); }));
    }

    // Returns the first arc of that name, or -1 when there is none. ringPoint(-1) is the ring's
    // centre, so an unchecked miss would turn into a click on the centre; hence the ASSERT_GE
    // before the clicks.
    static int arcIndex(const SunburstView& view, const std::string& name) {
        for (std::size_t i = 0; i < view.arcs().size(); ++i)
            if (view.arcs()[i].node->name == name) return static_cast<int>(i);
        return -1;
    }

    // Gives a point a third of the way in from the tile's top left corner, not the middle: a tile
    // at x 90 and 60 wide is hit at x 110. An unknown name gives a point outside the map.
    static QPoint tileCentre(const TreemapView& view, const std::string& name) {
        for (const auto& t : view.tiles())
            if (t.node->name == name)
                return QPoint(static_cast<int>(t.rect.x + t.rect.width / 3), static_cast<int>(t.rect.y + t.rect.height / 3));
        return {-1, -1};
    }

    // The page over the window's canvas colour, as the main window shows it.
    void shoot(SpaceMapPage& page, const QString& name, bool dark, const std::function<void()>& prepare = {}) {
        page.setProperty(OAppearance::schemeProperty, dark ? "dark" : "light");
        page.show();
        // Lets the layout settle first, as prepare may ask the view for segment positions.
        QApplication::processEvents();
        if (prepare) prepare();
        // Twice the pixels at a device pixel ratio of 2: the 1100 x 760 page gives a 2200 x 1520
        // image, still painted in the page's own coordinates.
        QImage shot(page.size() * 2, QImage::Format_ARGB32_Premultiplied);
        shot.setDevicePixelRatio(2);
        shot.fill(OColor::canvasTop.resolve(dark));
        // DrawChildren without DrawWindowBackground keeps the page from painting its own
        // background over the canvas colour filled in above.
        page.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_TRUE(shot.save(artifactPath(name)));
    }
};

} // namespace

// Follows one path down and back: me, Videos, rust, then the centre twice. The chart's node and
// the model's stack are checked together, since the click goes to the ring while the stack belongs
// to the model.
TEST_F(SpaceMapPageTest, SunburstClickDrillsAndTheCentreGoesBack) {
    auto page = makePage();
    page->show();
    EXPECT_EQ(page->content()->objectName(), "idleHero");
    EXPECT_FALSE(page->breadcrumbRow()->isVisible());
    scanAndWait(*page);
    auto* view = page->sunburst();
    ASSERT_TRUE(view->isVisible());
    EXPECT_FALSE(view->canGoUp()) << "no way up at the top";
    // The one chip is the scan root; it is there even with an empty stack.
    EXPECT_EQ(page->chips().size(), 1);
    EXPECT_EQ(page->header()->subtitleLabel()->text(), "/home/me");

    // A file segment does nothing; a folder segment drills.
    const int bash = arcIndex(*view, ".bash_history");
    EXPECT_EQ(bash, -1) << "too small for a segment";
    const int wedding = arcIndex(*view, "wedding.mov");
    ASSERT_GE(wedding, 0);
    QTest::mouseClick(view->ring(), Qt::LeftButton, {}, view->ringPoint(wedding));
    EXPECT_TRUE(page->model().stack().empty());

    const int videos = arcIndex(*view, "Videos");
    ASSERT_GE(videos, 0);
    QTest::mouseClick(view->ring(), Qt::LeftButton, {}, view->ringPoint(videos));
    ASSERT_EQ(page->model().stack().size(), 1u);
    EXPECT_EQ(view->node()->name, "Videos");
    EXPECT_TRUE(view->canGoUp());

    const int rust = arcIndex(*view, "rust"); // a second-ring segment drills straight to it
    ASSERT_GE(rust, 0);
    QTest::mouseClick(view->ring(), Qt::LeftButton, {}, view->ringPoint(rust));
    ASSERT_EQ(page->model().stack().size(), 2u);
    EXPECT_EQ(view->node()->name, "rust");
    const auto chips = page->chips();
    // rust lies in Courses, but the jump skips that folder: the chips are the root, Videos and
    // rust.
    ASSERT_EQ(chips.size(), 3);
    EXPECT_EQ(chips[1]->text(), "Videos");
    EXPECT_EQ(chips[2]->text(), "rust");

    // Hover dims the unrelated, then the centre goes back one level per click.
    QTest::mouseMove(view->ring(), view->ringPoint(-1));
    EXPECT_TRUE(view->backMode());
    QTest::mouseClick(view->ring(), Qt::LeftButton, {}, view->ringPoint(-1));
    // Back to Videos, the entry before it on the stack, and not to Courses, the parent folder.
    EXPECT_EQ(page->model().stack().size(), 1u);
    EXPECT_EQ(view->node()->name, "Videos");
    QTest::mouseClick(view->ring(), Qt::LeftButton, {}, view->ringPoint(-1));
    EXPECT_TRUE(page->model().stack().empty());
    EXPECT_FALSE(view->canGoUp());
    QTest::mouseClick(view->ring(), Qt::LeftButton, {}, view->ringPoint(-1)); // at the top: nothing
    EXPECT_TRUE(page->model().stack().empty());
}

// The centre's fade into the back mode starts from the look on screen: its first frame is the
// last frame before it, pixel for pixel, the leaving figures included; then the look changes.
TEST_F(SpaceMapPageTest, BackModeFadeStartsFromTheLookOnScreen) {
    auto page = makePage();
    page->show();
    scanAndWait(*page);
    auto* view = page->sunburst();
    const int videos = arcIndex(*view, "Videos");
    ASSERT_GE(videos, 0);
    QTest::mouseClick(view->ring(), Qt::LeftButton, {}, view->ringPoint(videos));
    ASSERT_TRUE(view->canGoUp());
    QTest::mouseMove(view->ring(), QPoint(1, 1)); // off the ring: the folder's own figures
    // Long after every motion begun so far.
    OFrameClock::pin(1e6);
    // The pinned clock stands still, so this event pass and the next two grabs share one moment.
    QApplication::processEvents();
    const QImage before = view->ring()->grab().toImage();

    QTest::mouseMove(view->ring(), view->ringPoint(-1));
    ASSERT_TRUE(view->backMode());
    // The clock has not moved since the hover began the fade, so this frame shows its very start.
    const QImage first = view->ring()->grab().toImage();
    // Moves the clock on by 5, far enough for the back mode to show in the next grab.
    OFrameClock::pin(1e6 + 5);
    const QImage settled = view->ring()->grab().toImage();
    // The pin is not tied to this page; left in place it would hold the clock still for later
    // tests too.
    OFrameClock::pin(std::nullopt);

    ASSERT_EQ(first.size(), before.size());
    int changed = 0, moved = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) {
            // A comparison adds 1 for a differing pixel. The first count must end at 0; the second
            // must pass 100, so that a fade that never runs cannot pass the test.
            changed += first.pixel(x, y) != before.pixel(x, y);
            moved += settled.pixel(x, y) != before.pixel(x, y);
        }
    EXPECT_EQ(changed, 0) << "the fade's first frame is not the look on screen";
    EXPECT_GT(moved, 100) << "the back mode never showed";
}

TEST_F(SpaceMapPageTest, HoverSharesAndLegendRows) {
    auto page = makePage();
    page->show();
    scanAndWait(*page);
    auto* view = page->sunburst();
    const int projects = arcIndex(*view, "Projects");
    QTest::mouseMove(view->ring(), view->ringPoint(projects));
    ASSERT_TRUE(view->hovered());
    EXPECT_EQ(view->hovered()->name, "Projects");
    // 41 / 182 is about 22.5 %, which rounds to 23.
    EXPECT_EQ(view->share(), 23); // 41 of 182 GB
    EXPECT_FALSE(view->backMode());

    // The legend lists every child, the smallest too; a click on a folder row drills.
    auto* rows = view->legend();
    // 17 + 36 x 1 = 53: with rows 36 pixels high, 17 falls inside the first and 53 inside the
    // second.
    QTest::mouseClick(rows, Qt::LeftButton, {}, QPoint(100, 17 + 36 * 1)); // row 2: Projects
    ASSERT_EQ(page->model().stack().size(), 1u);
    EXPECT_EQ(page->model().stack()[0]->name, "Projects");

    // Breadcrumb: the top chip returns to the root.
    page->chips().front()->click();
    EXPECT_TRUE(page->model().stack().empty());
}

// Goes through the same drill and return as the ring, but on tiles, and checks that the choice of
// chart carries over to another page.
TEST_F(SpaceMapPageTest, TreemapClickDrillsAndChipsGoBack) {
    auto page = makePage();
    page->show();
    scanAndWait(*page);
    EXPECT_EQ(page->viz(), "ring");
    auto* blocks = page->findChild<QAbstractButton*>("vizBlocks");
    ASSERT_TRUE(blocks);
    blocks->click();
    // The tiles are read after this pass, once the map has been shown and laid out.
    QApplication::processEvents();
    EXPECT_EQ(settings->stringValue("ovra.spacemap.viz"), "blocks");
    auto* map = page->treemap();
    ASSERT_TRUE(map->isVisible());
    ASSERT_FALSE(map->tiles().empty());

    QTest::mouseClick(map, Qt::LeftButton, {}, tileCentre(*map, "Documents"));
    ASSERT_EQ(page->model().stack().size(), 1u);
    EXPECT_EQ(map->node()->name, "Documents");
    QTest::mouseClick(map, Qt::LeftButton, {}, tileCentre(*map, "thesis.pdf")); // a file: nothing
    EXPECT_EQ(page->model().stack().size(), 1u);
    page->chips().front()->click();
    EXPECT_TRUE(page->model().stack().empty());
    EXPECT_EQ(map->node()->name, "me");

    // The kind is stored: a new page shows the treemap at once.
    auto again = makePage();
    again->show();
    scanAndWait(*again);
    // makePage() passes the same settings object, so this page reads the value stored by the click
    // above.
    EXPECT_TRUE(again->treemap()->isVisible());
    EXPECT_FALSE(again->sunburst()->isVisible());
}

// With --autoscan, showing the page starts a scan. The page is then hidden and shown again to
// prove that a tree already held is kept.
TEST_F(SpaceMapPageTest, AutoscanStartsOnlyWithoutTreeOrScan) {
    auto plain = makePage();
    plain->show();
    EXPECT_FALSE(plain->model().isScanning());

    auto page = makePage({"ovra", "--autoscan", "--scanpath=/srv/media"});
    EXPECT_EQ(page->model().scanRoot(), "/srv/media");
    page->show();
    EXPECT_TRUE(page->model().isScanning());
    EXPECT_EQ(page->content()->objectName(), "scanningView");
    EXPECT_EQ(page->header()->subtitleLabel()->text(), oLoc(QStringLiteral("正在分析空间")));
    ASSERT_TRUE(waitUntil([&] { return !page->model().isScanning(); }));
    const auto tree = page->model().root();
    page->hide();
    page->show();
    EXPECT_FALSE(page->model().isScanning()) << "a page that holds a tree is left alone";
    // A scan builds a new tree, so the same pointer means that no second scan replaced it; holding
    // tree also keeps its address from being reused.
    EXPECT_EQ(page->model().root(), tree);
    // The scanned tree's root is called me, so this label has to come from the scan root,
    // /srv/media.
    EXPECT_EQ(page->chips().front()->text(), "media");
}

TEST_F(SpaceMapPageTest, ScreenshotsOfBothChartsLightAndDark) {
    auto page = makePage();
    page->show();
    shoot(*page, "spacemap-idle-light.png", false);
    scanAndWait(*page);
    // Hover one wedge so the shots show the dimming and the centre's share.
    auto* view = page->sunburst();
    // Passed to shoot() as prepare, so it runs after the page is shown in the new scheme and just
    // before rendering.
    const auto hover = [&] {
        QTest::mouseMove(view->ring(), QPoint(1, 1)); // a move to where the pointer is already sends nothing
        QTest::mouseMove(view->ring(), view->ringPoint(arcIndex(*view, "Projects")));
        // Fails when the hover did not land on the wedge, which would leave the shot without the
        // dimming it is meant to show.
        EXPECT_EQ(view->share(), 23);
    };
    shoot(*page, "spacemap-sunburst-light.png", false, hover);
    shoot(*page, "spacemap-sunburst-dark.png", true, hover);
    // Ends the hover before the switch to the treemap.
    QTest::mouseMove(view->ring(), QPoint(1, 1));
    page->findChild<QAbstractButton*>("vizBlocks")->click();
    QApplication::processEvents();
    shoot(*page, "spacemap-treemap-light.png", false);
    shoot(*page, "spacemap-treemap-dark.png", true);
}
