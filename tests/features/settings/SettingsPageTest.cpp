#include "../AppModelFixture.h"
#include "SettingsPageFixture.h"
#include "app/TrayStylePreviews.h"
#include "design/controls/OCard.h"
#include "design/controls/OSwitch.h"
#include "design/locale/Localization.h"
#include "design/locale/OLang.h"
#include "design/locale/OLocale.h"
#include "design/tokens/AppAppearance.h"
#include "domain/FileSystemService.h"
#include "features/kit/NoticeDialog.h"
#include "features/model/SettingsKeys.h"
#include "features/settings/SettingsPage.h"
#include "features/settings/SettingsStylePreview.h"
#include "features/settings/SettingsWidgets.h"
#include "infrastructure/cleaning/HistoryStore.h"
#include "infrastructure/cleaning/IgnoreListStore.h"
#include "infrastructure/updates/UpdateChecker.h"
#include "platform/settings/Defaults.h"
#include "testkit/Artifacts.h"
#include "testkit/Wait.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace ovra {
namespace {

QString k(std::string_view s) { return QString::fromLatin1(s.data(), static_cast<int>(s.size())); }

class SettingsPageTest : public test::SettingsPageFixture {
protected:
    std::filesystem::path makeFile(const std::string& name, const std::string& body) {
        const auto path = fx.dir / name;
        std::ofstream(path) << body;
        return path;
    }
};

TEST_F(SettingsPageTest, MenuBarKeysReadTheirDefaultsAndWriteOnChange) {
    using namespace SettingsKeys;
    auto page = makePage();
    // Creating the page writes nothing.
    for (const auto name : {mbCPU.name, mbStyle.name, mbInterval.name, cpuStyle.name, gpuStyle.name, cpuBorder.name})
        EXPECT_FALSE(fx.defaults->contains(k(name))) << name;

    for (const auto key : {mbCPU, mbMemory, mbNetwork, mbTemp, mbGPU, mbDisk, mbCombined, mbColored}) {
        SCOPED_TRACE(std::string(key.name));
        auto* sw = page->findChild<OSwitch*>(QStringLiteral("switch-") + k(key.name));
        ASSERT_NE(sw, nullptr);
        EXPECT_EQ(sw->isChecked(), key.fallback);
        sw->click();
        ASSERT_TRUE(fx.defaults->contains(k(key.name)));
        EXPECT_EQ(fx.defaults->boolValue(k(key.name), key.fallback), !key.fallback);
        sw->click();
        EXPECT_EQ(fx.defaults->boolValue(k(key.name), !key.fallback), key.fallback); // stored false stays stored
    }

    // Show every item so that every style line is on screen.
    for (const auto key : {mbCPU, mbMemory, mbNetwork, mbTemp, mbGPU, mbDisk}) fx.defaults->setValue(k(key.name), true);
    struct StyleCase {
        Key<std::string_view> key;
        const char* pick;
    };
    for (const auto& c : {StyleCase{cpuStyle, "ring"}, StyleCase{memStyle, "valueOnly"}, StyleCase{netStyle, "rich"},
                          StyleCase{tempStyle, "graph"}, StyleCase{gpuStyle, "iconValue"}, StyleCase{diskStyle, "ring"}}) {
        SCOPED_TRACE(std::string(c.key.name));
        const auto tile = [&](std::string_view style) {
            return page->findChild<SettingsStyleTile*>(QStringLiteral("tile-") + k(c.key.name) + QLatin1Char('-') + k(style));
        };
        ASSERT_NE(tile(c.key.fallback), nullptr);
        EXPECT_TRUE(tile(c.key.fallback)->isSelected());
        // The short title on the tile, the long one as its hover help.
        EXPECT_EQ(tile(c.pick)->text(), QString::fromStdString(oLoc(SettingsStylePreview::shortTitle(c.pick))));
        EXPECT_EQ(tile(c.pick)->toolTip().toStdString(), oLoc(SettingsStylePreview::longTitle(c.pick)));
        EXPECT_TRUE(tile(c.pick)->toolTip().contains(QStringLiteral(" + ")) || std::string_view(c.pick) == "valueOnly");
        tile(c.pick)->click();
        EXPECT_EQ(fx.defaults->stringValue(k(c.key.name)), QString::fromLatin1(c.pick));
        EXPECT_TRUE(tile(c.pick)->isSelected());
        EXPECT_FALSE(tile(c.key.fallback)->isSelected());
    }
    // The temperature item has no ring tile, the network item neither.
    EXPECT_EQ(page->findChild<SettingsStyleTile*>(QStringLiteral("tile-ovra.mb.temp.style-ring")), nullptr);
    EXPECT_EQ(page->findChild<SettingsStyleTile*>(QStringLiteral("tile-ovra.mb.network.style-ring")), nullptr);
    // A style line is hidden while its item is off.
    fx.defaults->setValue(k(mbCPU.name), false);
    EXPECT_FALSE(page->findChild<SettingsStyleTile*>(QStringLiteral("tile-ovra.mb.cpu.style-ring"))->isVisibleTo(page.get()));
}

TEST_F(SettingsPageTest, IntervalIsStoredAndRestartsARunningTimer) {
    auto page = makePage();
    auto* picker = page->findChild<QComboBox*>(QStringLiteral("intervalPicker"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->currentData().toDouble(), 2.0);

    // Without a timer only the value is stored.
    ASSERT_EQ(model->metricsTimer(), nullptr);
    emit picker->activated(2);
    EXPECT_EQ(fx.defaults->doubleValue(k(SettingsKeys::mbInterval.name)), 3.0);
    EXPECT_EQ(model->metricsTimer(), nullptr);

    model->startMetricsTimer();
    ASSERT_NE(model->metricsTimer(), nullptr);
    EXPECT_EQ(model->metricsTimer()->interval(), 3000);
    emit picker->activated(0);
    EXPECT_EQ(fx.defaults->doubleValue(k(SettingsKeys::mbInterval.name)), 1.0);
    EXPECT_EQ(model->metricsTimer()->interval(), 1000);

    // An outside write moves the picker too.
    fx.defaults->setValue(k(SettingsKeys::mbInterval.name), 2.0);
    EXPECT_EQ(picker->currentData().toDouble(), 2.0);
}

TEST_F(SettingsPageTest, UndoFromHistoryPutsItemsBackFullyOrPartly) {
    auto& fs = *model->env()->fs();
    const auto a = makeFile("a.log", "aaaa");
    const auto b = makeFile("b.log", "bbbbbb");
    const auto c = makeFile("c.log", "cc");
    const auto ta = fs.trash(a), tb = fs.trash(b), tc = fs.trash(c);
    ASSERT_TRUE(ta && tb && tc);
    const auto& history = model->env()->history();
    const auto full = history->record("系统垃圾", 4, 1, {{a, ta.value()}});
    const auto partial = history->record("用户日志", 8, 2, {{b, tb.value()}, {c, tc.value()}});
    ASSERT_TRUE(full && partial);
    // The second item of the partial record has left the Trash meanwhile.
    std::filesystem::remove(tc.value());

    auto page = makePage();
    page->load();
    ASSERT_EQ(page->history().size(), 2u);
    EXPECT_EQ(page->totalCleanups(), 2);
    EXPECT_EQ(page->totalReclaimed(), 12);
    EXPECT_EQ(page->findChildren<SettingsLinkButton*>(QStringLiteral("undoButton")).size(), 2);

    const auto recordOf = [&](const Uuid& id) {
        for (const auto& r : page->history())
            if (r.id == id) return r;
        return CleaningRecord{};
    };
    const auto outcome = [&] { return page->findChild<NoticeDialog*>(QStringLiteral("undoOutcomeAlert")); };
    page->undoRecord(recordOf(*partial));
    ASSERT_TRUE(page->undoingID().has_value());
    page->undoRecord(recordOf(*full)); // one undo at a time
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->undoingID(); }));
    EXPECT_TRUE(std::filesystem::exists(b));
    EXPECT_FALSE(std::filesystem::exists(c));
    // The record stays (not everything came back) with nothing left to put back: the item gone
    // from the Trash is not offered again. Its row no longer shows the size the total leaves out.
    const auto kept = recordOf(*partial);
    EXPECT_TRUE(kept.restorable.empty());
    EXPECT_TRUE(kept.partlyUndone);
    EXPECT_EQ(kept.reclaimedBytes, 8);
    EXPECT_EQ(page->totalReclaimed(), 4);
    // The undo tells what became of each item.
    ASSERT_NE(outcome(), nullptr);
    EXPECT_EQ(outcome()->title(), QStringLiteral("部分项目未能恢复"));
    EXPECT_EQ(outcome()->text(), QStringLiteral("1 项已放回原位\n1 项已不在废纸篓中（废纸篓可能已被清空），无法恢复\n· c.log"));
    outcome()->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    page->undoRecord(recordOf(*full));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->undoingID(); }));
    EXPECT_TRUE(std::filesystem::exists(a));
    ASSERT_NE(outcome(), nullptr);
    EXPECT_EQ(outcome()->title(), QStringLiteral("已撤销清理"));
    EXPECT_EQ(outcome()->text(), QStringLiteral("1 项已放回原位"));
    outcome()->reject();
    ASSERT_EQ(page->history().size(), 1u); // the fully undone record is gone
    EXPECT_EQ(page->history().front().id, *partial);

    page->clearHistory();
    EXPECT_TRUE(page->history().empty());
    EXPECT_EQ(page->totalCleanups(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // cards drop their old content later
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("clearHistoryButton")), nullptr);
}

// The helper row offers installing only where it can work: with a service manager to install
// with and nothing it needs missing; otherwise it says why, with no button to press.
TEST(SettingsHelperRow, InstallIsOfferedOnlyWhereItCanWork) {
    using S = HelperProxy::Status;
    using O = SettingsPage::HelperRow::Offer;
    struct Case {
        S status;
        std::optional<std::string> blocker;
        SettingsPage::HelperRow row;
    };
    const Case cases[] = {
        {S::notInstalled, std::nullopt, {"用于执行需管理员权限的维护任务", O::installButton}},
        {S::notInstalled, "未找到 pkexec，无法以管理员身份安装助手", {"未找到 pkexec，无法以管理员身份安装助手", O::none}},
        {S::notInstalled, "未找到助手程序 ovra-helper", {"未找到助手程序 ovra-helper", O::none}},
        {S::unavailable, std::nullopt, {"不可用 · 没有可用来安装的系统服务管理", O::none}},
        {S::unavailable, "未找到 pkexec，无法以管理员身份安装助手", {"不可用 · 没有可用来安装的系统服务管理", O::none}},
        {S::requiresApproval, std::nullopt, {"已注册 · 待启用系统服务", O::approveButton}},
        {S::installed, "未找到 pkexec，无法以管理员身份安装助手", {"已安装 · 维护中的系统级任务可用", O::readyBadge}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row.subtitle);
        EXPECT_EQ(SettingsPage::helperRow(c.status, c.blocker), c.row);
    }
}

// Receives what the page asks the desktop to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.push_back(url); }
};

class CountingFeed : public HttpFetcher {
public:
    std::atomic<int> calls{0};
    std::string body;
    HttpFetchResult get(const std::string&) override {
        ++calls;
        return {true, 200, body, {}};
    }
};

// A newer version is offered on the message line and opened only by a click on it; the check
// goes through the environment's one checker and its shared feed session.
TEST_F(SettingsPageTest, ANewVersionOpensOnlyOnTheUsersClick) {
    auto feed = std::make_shared<CountingFeed>();
    feed->body = "<?xml version=\"1.0\"?><rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel>"
                 "<item><enclosure url=\"https://dl.example/ovra-9.0.tar\" sparkle:version=\"9.0\"/></item></channel></rss>";
    fx.feedSession = feed;
    fx.bundleInfo = PlistValue(PlistDictionary{{"SUFeedURL", PlistValue(std::string("https://feed.example/appcast.xml"))},
                                               {"CFBundleShortVersionString", PlistValue(std::string("1.0"))}});
    auto ownModel = fx.makeModel();
    SettingsPage page(PageContext{ownModel->env(), fx.defaults, ownModel.get()});
    page.resize(900, 1400);
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    struct Unhandle {
        ~Unhandle() { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    } unhandle;

    for (int round = 0; round < 2; ++round) {
        page.checkForUpdate();
        EXPECT_TRUE(page.checkingUpdate());
        ovra::test::waitUntil([&] { return !page.checkingUpdate(); });
        ASSERT_FALSE(page.checkingUpdate());
        EXPECT_EQ(feed->calls.load(), round + 1);
        EXPECT_EQ(page.updateMessage(), QStringLiteral("发现新版本 9.0，点击前往下载。"));
        EXPECT_TRUE(recorder.opened.isEmpty()) << "opened without a click";
    }
    auto* link = page.findChild<QAbstractButton*>(QStringLiteral("updateMessage"));
    ASSERT_NE(link, nullptr);
    link->click();
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened[0], QUrl(QStringLiteral("https://dl.example/ovra-9.0.tar")));
    EXPECT_EQ(ownModel->env()->updateChecker()->feedURL(), std::optional<std::string>("https://feed.example/appcast.xml"));
}

// The about card links the site's privacy policy and terms (opened in the browser); without a
// configured site the links are there but switched off. Checking for updates keeps the reader's
// place on the page.
TEST_F(SettingsPageTest, AboutLinksOpenTheSitesPagesAndAnUpdateCheckKeepsTheScrollPosition) {
    fx.feedSession = std::make_shared<CountingFeed>();
    fx.bundleInfo = PlistValue(PlistDictionary{{"OvraWebsiteURL", PlistValue(std::string("https://site.example/zh/?q=1"))},
                                               {"SUFeedURL", PlistValue(std::string("https://feed.example/appcast.xml"))}});
    auto ownModel = fx.makeModel();
    SettingsPage page(PageContext{ownModel->env(), fx.defaults, ownModel.get()});
    page.resize(820, 500);
    page.load();
    page.show();
    QCoreApplication::processEvents();
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    struct Unhandle {
        ~Unhandle() { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    } unhandle;
    const auto linkNamed = [&](const char* name) { return page.findChild<QAbstractButton*>(QString::fromLatin1(name)); };
    ASSERT_NE(linkNamed("privacyLink"), nullptr);
    EXPECT_EQ(linkNamed("privacyLink")->text(), oLoc(QStringLiteral("隐私政策")));
    EXPECT_EQ(linkNamed("termsLink")->text(), oLoc(QStringLiteral("许可协议")));
    linkNamed("privacyLink")->click();
    linkNamed("termsLink")->click();
    EXPECT_EQ(recorder.opened, (QList<QUrl>{QUrl(QStringLiteral("https://site.example/security")),
                                            QUrl(QStringLiteral("https://site.example/terms"))}));

    // Scrolled down to the last card, the check (started from its button, which holds the focus)
    // and its answer leave the page where it was.
    auto* bar = page.findChild<QScrollArea*>(QStringLiteral("settingsScroll"))->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 200);
    bar->setValue(bar->maximum() - 40);
    const int position = bar->value();
    auto* check = linkNamed("checkUpdateButton");
    check->setFocus();
    check->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), position);
    ovra::test::waitUntil([&] { return !page.checkingUpdate(); });
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), position);

    // No site configured (or not a web address): switched off.
    for (const char* site : {"", "file:///etc/passwd", "site.example"}) {
        PlistDictionary info;
        if (*site) info.emplace_back("OvraWebsiteURL", PlistValue(std::string(site)));
        EXPECT_EQ(SettingsPage::siteAddress(PlistValue(info), "/terms"), std::nullopt) << site;
    }
}

// Scrolled to the end, the last card stands above the page's bottom margin, nothing more: the
// page is as tall as its cards at the width it has, at the window's sizes.
TEST_F(SettingsPageTest, ThePageEndsWithItsLastCard) {
    for (const QSize size : {QSize(1200 - 220, 760 - 52), QSize(1080 - 220, 720 - 52), QSize(700, 500)}) {
        SCOPED_TRACE(size.width());
        auto page = makePage();
        page->resize(size);
        page->load();
        page->show();
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
        auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("settingsScroll"));
        auto* last = page->findChild<QWidget*>(QStringLiteral("resetCard"));
        ASSERT_TRUE(scroll && last);
        const int lastBottom = last->mapTo(scroll->widget(), QPoint(0, last->height())).y();
        ASSERT_GT(scroll->widget()->height(), scroll->viewport()->height());
        EXPECT_NEAR(scroll->widget()->height() - lastBottom, 28, 2);
    }
}

TEST_F(SettingsPageTest, ResetWritesFalseUnderBothKeysOnly) {
    fx.defaults->setValue(QStringLiteral("ovra.onboarded"), true);
    fx.defaults->setValue(QStringLiteral("ovra.fdaDismissed"), true);
    auto page = makePage();
    const auto language = model->language();
    const auto* note = page->findChild<QWidget*>(QStringLiteral("resetCard"))->findChild<QLabel*>(QStringLiteral("rowSubtitle"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->text(), oLoc(QStringLiteral("下次启动时再次展示欢迎引导")));
    page->findChild<QAbstractButton*>(QStringLiteral("resetButton"))->click();
    EXPECT_EQ(note->text(), oLoc(QStringLiteral("已重置：下次启动时将再次展示欢迎引导"))) << "the row tells that it was done";
    EXPECT_TRUE(fx.defaults->contains(QStringLiteral("ovra.onboarded")));
    EXPECT_FALSE(fx.defaults->boolValue(QStringLiteral("ovra.onboarded"), true));
    EXPECT_FALSE(fx.defaults->boolValue(QStringLiteral("ovra.fdaDismissed"), true));
    EXPECT_EQ(model->language(), language);
}

// An ignored name that is not UTF-8 shows with a replacement character; its remove button
// still takes the entry, whose bytes differ from the text shown.
// The cards are drawn from the page's state: a page shows the stored state from its start, and
// a load (each time the page comes on screen) builds the cards again only when what they show changed.
TEST_F(SettingsPageTest, ALoadBuildsTheCardsAgainOnlyWhenTheirStateChanged) {
    const auto& history = model->env()->history(); // the test binary's one store: left empty as found
    history->clear();
    history->record("系统垃圾", 3'400'000'000, 1240, {});
    auto page = makePage();
    EXPECT_EQ(page->history().size(), 1u) << "the stored history is on the page before it is shown";
    const auto content = [&](const char* card) { return page->findChild<OCard*>(QString::fromLatin1(card))->content(); };
    const std::vector<const char*> cards{"aboutCard",      "definitionsCard", "historyCard",
                                         "ignoreListCard", "permissionCard",  "helperCard"};
    struct Case {
        const char* what;
        std::function<void()> change; // empty: nothing changes
    };
    const std::vector<Case> cases{
        {"nothing changed", {}},
        {"a cleaning recorded", [&] { history->record("重复文件", 120'000'000, 32, {}); }},
        {"a folder ignored", [&] { model->env()->ignoreList()->add(fx.dir / "Projects"); }},
        {"nothing changed again", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<QWidget*> before;
        for (const char* card : cards) before.push_back(content(card));
        if (c.change) c.change();
        page->load();
        for (std::size_t i = 0; i < cards.size(); ++i) EXPECT_EQ(content(cards[i]) != before[i], bool(c.change)) << cards[i];
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(page->history().size(), 2u);
    EXPECT_EQ(page->ignored(), (QStringList{QString::fromStdString((fx.dir / "Projects").native())}));
    history->clear();
}

TEST_F(SettingsPageTest, AnIgnoredNameThatIsNotUtf8CanBeRemoved) {
    const auto store = model->env()->ignoreList();
    store->add(fx.dir / "\xd6\xd0\xce\xc4");
    store->add(fx.dir / "Projects");
    auto page = makePage();
    page->load();
    ASSERT_EQ(page->ignored().size(), 2);
    page->removeIgnored(QString::fromStdString((fx.dir / "\xd6\xd0\xce\xc4").native()));
    EXPECT_EQ(store->all(), (std::vector<std::string>{(fx.dir / "Projects").native()}));
    EXPECT_EQ(page->ignored(), (QStringList{QString::fromStdString((fx.dir / "Projects").native())}));
}

TEST_F(SettingsPageTest, VersionTextFallsBackPerEntry) {
    struct Case {
        PlistDictionary info;
        const char* expected;
    };
    const std::vector<Case> cases{
        {{}, "0.2.0 (1)"},
        {{{"CFBundleShortVersionString", PlistValue(std::string("1.4.0"))}}, "1.4.0 (1)"},
        {{{"CFBundleShortVersionString", PlistValue(std::string("1.4.0"))}, {"CFBundleVersion", PlistValue(std::string("77"))}},
         "1.4.0 (77)"},
        {{{"CFBundleShortVersionString", PlistValue(std::int64_t{3})}}, "0.2.0 (1)"},
    };
    for (const auto& c : cases) EXPECT_EQ(SettingsPage::versionText(PlistValue(c.info)), QString::fromLatin1(c.expected));
}

TEST_F(SettingsPageTest, LanguagePickerSwitchesTheInterfaceAtOnce) {
    auto page = makePage();
    auto* picker = page->findChild<QComboBox*>(QStringLiteral("languagePicker"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->count(), static_cast<int>(OLang::caseCount));
    const int en = picker->findData(QStringLiteral("en"));
    ASSERT_GE(en, 0);
    emit picker->activated(en);
    EXPECT_EQ(model->language(), OLang(OLang::en));
    EXPECT_EQ(OLocale::current(), OLang(OLang::en));
}

// A record keeps its title in the language it was written in; the rows show every title and
// count in the interface language, with the count's plural.
TEST_F(SettingsPageTest, HistoryRowsSpeakTheInterfaceLanguage) {
    const auto& history = model->env()->history();
    model->setLanguage(OLang(OLang::en));
    const std::string junkInEnglish = oLoc("系统垃圾");
    history->record("卸载 · Inkpad", 10, 1, {});
    history->record("Deinstallieren · Notes", 10, 2, {});
    history->record(junkInEnglish, 10, 3, {});
    history->record("文件粉碎", 10, 1, {});
    history->record("某个旧模块", 10, 1, {}); // unknown: as it stands
    struct Row {
        OLang lang;
        std::vector<std::pair<QString, QString>> titleAndCount;
    };
    const Row cases[] = {
        {OLang::en,
         {{"某个旧模块", "1 item"},
          {"Shredder", "1 item"},
          {QString::fromStdString(junkInEnglish), "3 items"},
          {"Uninstall · Notes", "2 items"},
          {"Uninstall · Inkpad", "1 item"}}},
        {OLang::zhHans,
         {{"某个旧模块", "1 项"},
          {"文件粉碎", "1 项"},
          {"系统垃圾", "3 项"},
          {"卸载 · Notes", "2 项"},
          {"卸载 · Inkpad", "1 项"}}},
    };
    for (const auto& c : cases) {
        model->setLanguage(c.lang);
        SCOPED_TRACE(std::string(c.lang.rawValue()));
        auto page = makePage();
        page->load();
        std::vector<std::pair<QString, QString>> shown;
        for (auto* row : page->findChildren<QWidget*>(QStringLiteral("historyRow"))) {
            const auto labels = row->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
            ASSERT_GE(labels.size(), 4);
            shown.emplace_back(labels[0]->text(), labels[2]->text());
        }
        // The count follows the relative date in the row; records of one moment may come in any order.
        auto expected = c.titleAndCount;
        std::sort(shown.begin(), shown.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected);
    }
}

TEST_F(SettingsPageTest, Screenshots) {
    const QString folder = ovra::test::artifactsDir();
    model->env()->history()->record("系统垃圾", 3'400'000'000, 1240, {});
    model->env()->history()->record("重复文件", 120'000'000, 32, {});
    model->env()->ignoreList()->add(fx.dir / "Projects" / "keep-me");
    // As the app draws it: the style tiles with the tray's glyphs, every menu-bar item shown.
    TrayStylePreviews::install();
    for (const auto key : {SettingsKeys::mbCPU, SettingsKeys::mbMemory, SettingsKeys::mbNetwork, SettingsKeys::mbTemp,
                           SettingsKeys::mbGPU, SettingsKeys::mbDisk})
        fx.defaults->setValue(k(key.name), true);
    for (const auto& lang : {OLang(OLang::zhHans), OLang(OLang::en)}) {
        model->setLanguage(lang);
        for (const auto appearance : {AppAppearance::light, AppAppearance::dark}) {
            model->setAppearance(appearance);
            auto page = makePage();
            page->resize(820, 2800);
            page->load();
            page->show();
            QCoreApplication::processEvents();
            // One ignored item reads in the singular.
            QStringList captions;
            for (const auto* label : page->findChildren<QLabel*>()) captions << label->text();
            EXPECT_TRUE(captions.contains(lang == OLang(OLang::en) ? QStringLiteral("1 item excluded, never scanned or cleaned")
                                                                   : QStringLiteral("1 项已排除，永不扫描/清理")))
                << captions.join(" | ").toStdString();
            const QString name =
                QStringLiteral("%1/settings-page-%2-%3.png")
                    .arg(folder, QString::fromUtf8(lang.rawValue().data(), static_cast<int>(lang.rawValue().size())),
                         appearance == AppAppearance::dark ? QStringLiteral("dark") : QStringLiteral("light"));
            // The window paints the backdrop behind pages: stand in for it with a plain fill.
            QPixmap shot(page->size());
            shot.fill(appearance == AppAppearance::dark ? QColor(0x12, 0x14, 0x20) : QColor(0xF4, 0xF5, 0xFA));
            page->render(&shot, {}, {}, QWidget::DrawChildren);
            EXPECT_TRUE(shot.save(name));
        }
    }
    SettingsStylePreview::setPainter({});
}

} // namespace
} // namespace ovra

#include "SettingsPageTest.moc"
