/*
 * Tests ShredderPage as a user meets it: files are dropped on it, the request is confirmed in a
 * dialog, and the page moves between its idle, list, working, completion and result views. Most
 * tests put the fake services under the page's model, using gates to freeze a run while the
 * working view is examined. The last one uses the live services on real files, to check what is
 * destroyed and what must survive.
 */
#include "ShredderFakes.h"
#include "design/controls/OButton.h"
#include "design/controls/OLabel.h"
#include "design/locale/Localization.h"
#include "domain/ByteCount.h"
#include "features/files/ShredderPage.h"
#include "features/kit/ConfirmationDialog.h"
#include "features/kit/TaskCompletionView.h"
#include "hardware/HardwareShots.h"
#include "infrastructure/OvraEnvironment.h"
#include "infrastructure/cleaning/HistoryStore.h"
#include "platform/settings/Defaults.h"
#include "testkit/TempDir.h"

#include <QAbstractButton>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

using namespace ovra;
using namespace ovra::test;
namespace fs = std::filesystem;

namespace {

// Returns the bytes unchanged, or an empty string if the file can't be opened. Comparing with
// non-empty text therefore also proves that the file still exists.
std::string readText(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Drags the locations onto the widget and drops them; returns whether the drag was taken.
bool dropOnto(QWidget* w, const QList<QUrl>& urls) {
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint at = w->rect().center();
    // Both events are delivered directly with sendEvent, which returns after they are handled, so
    // the local mime data outlives their use.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
    // A refused drag ends here without a drop, as it would in a real drag.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &drop);
    return drop.isAccepted();
}

QUrl url(const fs::path& p) { return QUrl::fromLocalFile(QString::fromStdString(p.string())); }

// Reads the names from the row widgets rather than from the model, so it checks what the page
// displays and in which order.
QStringList listedNames(const ShredderPage& page) {
    QStringList out;
    for (auto* r : page.rows()) out << r->accessibleName();
    return out;
}

struct ShredderPageTest : ::testing::Test {
    std::shared_ptr<FakeShredder> fake = std::make_shared<FakeShredder>();
    std::unique_ptr<ShredderPage> page;

    void SetUp() override {
        fake->sizes = {{"/d/a.txt", 1'048'576}, {"/d/b.txt", 524'288}};
        // The page and the tests share this one model through model(), so a test can add files
        // directly and watch the page follow.
        page = std::make_unique<ShredderPage>(std::make_shared<ShredderModel>(fake->services()));
        page->resize(820, 600);
        // The page has to be shown, because isVisible() is false for a child of a hidden window.
        page->show();
    }
    ShredderModel& model() { return *page->model(); }
};

TEST_F(ShredderPageTest, DropsListEachFileOnceAndBringUpTheBar) {
    EXPECT_EQ(page->content()->objectName(), "idleView");
    EXPECT_FALSE(page->actionBar());
    EXPECT_TRUE(page->notice()->isVisible());

    EXPECT_FALSE(dropOnto(page.get(), {QUrl("https://example.com/a.txt")})); // not a file: refused
    EXPECT_TRUE(dropOnto(page.get(), {QUrl::fromLocalFile("/d/a.txt"), QUrl::fromLocalFile("/d/folder/")}));
    EXPECT_TRUE(dropOnto(page.get(), {QUrl::fromLocalFile("/d/a.txt"), QUrl::fromLocalFile("/d/b.txt")}));
    EXPECT_EQ(listedNames(*page), (QStringList{"a.txt", "folder", "b.txt"}));
    EXPECT_EQ(page->content()->objectName(), "fileList");
    ASSERT_TRUE(page->actionBar());
    ASSERT_TRUE(page->shredButton());
    // The listed folder adds nothing to the total.
    EXPECT_EQ(page->shredButton()->text(), oLocF(QStringLiteral("粉碎 · %@"), formattedBytes(1'572'864)));
    EXPECT_TRUE(page->notice()->isVisible());

    // Row 1 is the folder, so removing it must leave the two files in their order.
    page->rows()[1]->findChild<QAbstractButton*>("removeRow")->click();
    EXPECT_EQ(listedNames(*page), (QStringList{"a.txt", "b.txt"}));
}

// Pressing the button may only open the dialog. The run is checked both before and after the
// dialog is cancelled, and the file must still be listed.
TEST_F(ShredderPageTest, TheButtonOnlyAsksAndCancelLeavesEverything) {
    model().add("/d/a.txt");
    QTest::mouseClick(page->shredButton(), Qt::LeftButton);
    ASSERT_TRUE(page->confirmDialog());
    EXPECT_EQ(page->confirmDialog()->title(), oLocF(QStringLiteral("确认粉碎 %d 项？"), 1));
    EXPECT_FALSE(model().working());
    page->confirmDialog()->findChild<QAbstractButton*>("cancelButton")->click();
    settle();
    EXPECT_FALSE(model().working());
    EXPECT_TRUE(fake->shredded.empty());
    EXPECT_EQ(model().files().size(), 1u);
}

TEST_F(ShredderPageTest, RunShowsProgressAndStopThenFailuresThenTheResultText) {
    std::promise<void> release;
    // The gate on b.txt holds the run at its second item, after a.txt has failed, which gives the
    // label a steady 2/3 to show.
    fake->gates["/d/b.txt"] = release.get_future().share();
    fake->failing = {"/d/a.txt"};
    model().add("/d/a.txt");
    model().add("/d/b.txt");
    model().add("/d/c.txt");
    page->requestShred();
    page->confirmDialog()->findChild<QAbstractButton*>("confirmButton")->click();
    ASSERT_TRUE(waitUntil([&] { return model().itemsStarted() == 2; }));
    EXPECT_FALSE(page->shredButton());
    ASSERT_TRUE(page->workingSpinner());
    ASSERT_TRUE(page->progressLabel());
    EXPECT_EQ(page->progressLabel()->text(), QStringLiteral("b.txt · 2/3"));
    EXPECT_EQ(shootLightAndDark(page.get(), {820, 600}, QStringLiteral("shredder-working")).size(), 2);
    // Shown again so that the stop button is on screen for the click, whatever state the
    // screenshots left the page in.
    page->show();
    QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
    // Released only after the stop was clicked, so b.txt is given up and c.txt is never started.
    // With a.txt failed, nothing is shredded and all three rows remain.
    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return !model().working(); }));
    // The failed item and the ones the stop kept stay listed; the text waits for an empty list.
    EXPECT_EQ(listedNames(*page), (QStringList{"a.txt", "b.txt", "c.txt"}));
    // The button is back because the run is over and rows are still listed.
    ASSERT_TRUE(page->shredButton());
    while (!page->rows().isEmpty()) page->rows()[0]->findChild<QAbstractButton*>("removeRow")->click();
    // Taking the rows off one by one must not discard the outcome: once the list is empty, the
    // page shows the result of the failed item instead of going back to idle.
    EXPECT_EQ(page->content()->objectName(), "resultView");
    EXPECT_FALSE(page->actionBar());
}

TEST_F(ShredderPageTest, IdleListAndCompletionScreenshots) {
    EXPECT_EQ(shootLightAndDark(page.get(), {820, 600}, QStringLiteral("shredder-idle")).size(), 2);
    page->show();
    // The folder has no size set in the fake, so it counts as 0 bytes.
    for (const char* p : {"/d/a.txt", "/d/b.txt", "/d/old-tax-returns-2019-scanned-copies/"}) model().add(p);
    EXPECT_EQ(shootLightAndDark(page.get(), {820, 600}, QStringLiteral("shredder-list")).size(), 2);
    page->show();
    model().shred();
    ASSERT_TRUE(waitUntil([&] { return !model().working(); }));
    // Every item went, so the completion view takes the place of the list. The name is asserted
    // before the cast, which gives null for any other type of view.
    ASSERT_EQ(page->content()->objectName(), "completionView");
    auto* done = qobject_cast<TaskCompletionView*>(page->content());
    ASSERT_TRUE(done && done->doneButton());
    EXPECT_FALSE(done->secondaryButton());
    EXPECT_EQ(shootLightAndDark(page.get(), {820, 600}, QStringLiteral("shredder-done")).size(), 2);
    page->show();
    done->doneButton()->click();
    // The content is asked for again, since pressing the done button replaces the view that done
    // points to.
    EXPECT_EQ(page->content()->objectName(), "idleView");
}

// The real shredder, in the test's home folder.
TEST(ShredderRealTest, ShredsADroppedTreeAndLeavesHardLinksAndLinkTargetsAlone) {
    // HOME has to be set, and anything in its shred-test folder is lost.
    const fs::path home = std::getenv("HOME");
    const fs::path root = home / "shred-test";
    // Clears what an earlier run may have left, since a failed ASSERT returns before the cleanup
    // at the end.
    fs::remove_all(root);
    // Only tree and items directly under root are dropped; keep holds the other ends of the links
    // and must come through whole.
    const fs::path tree = root / "tree", keep = root / "keep";
    writeFile(tree / "notes.txt", std::string(4096, 'a'));
    writeFile(tree / "sub/deep.bin", std::string(10000, 'b'));
    writeFile(keep / "target.txt", "link target");
    writeFile(keep / "shared.txt", "shared content");
    fs::create_symlink(keep / "target.txt", tree / "link");
    // Both names lead to the same data, so overwriting the file through the tree would also
    // destroy shared.txt in keep.
    fs::create_hard_link(keep / "shared.txt", tree / "hard.txt");
    writeFile(root / "plain.txt", std::string(2048, 'p'));
    writeFile(keep / "shared2.txt", "also shared");
    // The same situation for an item dropped by itself, where no folder stands above the refused
    // file.
    fs::create_hard_link(keep / "shared2.txt", root / "hardlinked.txt");
    fs::create_symlink(keep / "target.txt", root / "toplink");

    // Settings and history live in a temporary folder, so the history starts empty and its one
    // entry must come from this run. Being declared first, the folder is removed after the page
    // and environment are gone.
    QTemporaryDir settings;
    OvraEnvironment::Components components;
    components.defaults = std::make_shared<Defaults>(settings.path() + "/Ovra.conf");
    components.home = home;
    components.historyDirectory = settings.path().toStdString();
    auto env = std::make_shared<OvraEnvironment>(std::move(components));
    ShredderPage page(std::make_shared<ShredderModel>(ShredderServices::live(env)));
    page.show();
    ASSERT_TRUE(dropOnto(&page, {url(tree), url(root / "plain.txt"), url(root / "hardlinked.txt"), url(root / "toplink")}));
    ASSERT_EQ(page.rows().size(), 4);
    page.requestShred();
    page.confirmDialog()->findChild<QAbstractButton*>("confirmButton")->click();
    ASSERT_TRUE(waitUntil([&] { return !page.model()->working(); }));

    // Everything in the tree that can be shredded goes, even though the tree itself can't be
    // removed while hard.txt remains in it.
    EXPECT_FALSE(fs::exists(tree / "notes.txt"));
    EXPECT_FALSE(fs::exists(tree / "sub"));
    EXPECT_FALSE(fs::exists(root / "plain.txt"));
    // A file with other names is refused and kept whole, under every name.
    EXPECT_EQ(readText(tree / "hard.txt"), "shared content");
    EXPECT_EQ(readText(keep / "shared.txt"), "shared content");
    EXPECT_EQ(readText(root / "hardlinked.txt"), "also shared");
    // Links are never followed: what they point at is untouched.
    EXPECT_EQ(readText(keep / "target.txt"), "link target");
    // The folder holding the refused file stays listed, as does the refused file.
    const auto& left = page.model()->files();
    EXPECT_NE(std::find(left.begin(), left.end(), tree), left.end());
    EXPECT_NE(std::find(left.begin(), left.end(), root / "hardlinked.txt"), left.end());
    // Since some items were refused, the run must end with a result text.
    ASSERT_TRUE(page.model()->resultText());
    const auto history = env->history()->recent(1);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].module, "文件粉碎");
    // Only a lower bound: plain.txt alone accounts for 2048 bytes, and the test leaves open how
    // much of the partly shredded tree is counted.
    EXPECT_GE(history[0].reclaimedBytes, 2048);
    EXPECT_TRUE(history[0].restorable.empty());
    fs::remove_all(root);
}

} // namespace
