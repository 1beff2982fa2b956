// The alert rules card, the rule library card against a local signed feed, the menu-bar style
// previews drawn with the tray's glyphs, and the symbols and pickers of the page.
#include "../AppModelFixture.h"
#include "SettingsPageFixture.h"
#include "app/TrayStylePreviews.h"
#include "design/controls/OIconTile.h"
#include "design/controls/OSpinner.h"
#include "design/controls/OSwitch.h"
#include "design/locale/OLocale.h"
#include "design/symbols/OSymbol.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OTheme.h"
#include "features/model/SettingsKeys.h"
#include "features/settings/SettingsPage.h"
#include "features/settings/SettingsStylePreview.h"
#include "features/settings/SettingsWidgets.h"
#include "infrastructure/TestSigningKey.h"
#include "infrastructure/monitoring/AlertRuleStore.h"
#include "infrastructure/updates/DefinitionsUpdateEnvelope.h"
#include "platform/settings/Defaults.h"
#include "testkit/Artifacts.h"

#include <QAbstractItemView>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>

namespace ovra {
namespace {

// Gathers the text of the labels with this object name. isVisibleTo tells whether a label would
// show if root were shown, so this also works on a page that was never shown, and it skips hidden
// labels that still wait for deletion.
QStringList texts(const QWidget* root, const QString& name) {
    QStringList out;
    for (const QLabel* l : root->findChildren<QLabel*>(name))
        if (l->isVisibleTo(root)) out << l->text();
    return out;
}

// ---- alert rules --------------------------------------------------------------------------------

class SettingsAlertsTest : public test::SettingsPageFixture {
protected:
    // The expected strings are Simplified Chinese, so the language is set before a test builds its
    // page.
    void SetUp() override { OLocale::setCurrent(OLang::zhHans); }

    QWidget* card(SettingsPage& page) { return page.findChild<QWidget*>(QStringLiteral("alertsCard")); }
    // Finds the rows by the prefix of their object name and keeps those visible within the card,
    // so hidden rows do not count. The tests address rows by position and call this again after a
    // change instead of keeping old pointers, because a change may replace the row widgets.
    QList<QWidget*> rows(SettingsPage& page) {
        QList<QWidget*> out;
        for (QWidget* w : card(page)->findChildren<QWidget*>())
            if (w->objectName().startsWith(QStringLiteral("alertRow-")) && w->isVisibleTo(card(page))) out << w;
        return out;
    }
    // Gives null when the row has no child of that type and name. The tests use the result
    // directly, so the names here must match those the page sets.
    template <class T>
    T* control(QWidget* row, const char* name) {
        return row->findChild<T*>(QString::fromLatin1(name));
    }
};

TEST_F(SettingsAlertsTest, DefaultRulesReadAsStoredWithEverySwitchOff) {
    auto page = makePage();
    const auto list = rows(*page);
    // The texts of one row as the user reads them. The picked text is what the closed menu reports
    // as current, which is empty for the disk row because no entry is selected there.
    struct Row {
        const char* title;
        const char* detail;
        const char* picked;
    };
    const Row expected[] = {
        {"处理器占用", "＞ 90% 持续 20 秒", "90%"},
        {"内存占用", "＞ 90% 持续 20 秒", "90%"},
        {"磁盘占用", "＞ 92%", ""},
        {"电池电量", "＜ 20%", "20%"},
        {"处理器温度", "＞ 95°C 持续 10 秒", "95°C"},
    };
    // An assertion that stops the test, since the loop and the disk checks index the list up to
    // row 4.
    ASSERT_EQ(list.size(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(control<QLabel>(list[i], "alertTitle")->text(), QString::fromUtf8(expected[i].title));
        EXPECT_EQ(control<QLabel>(list[i], "alertDetail")->text(), QString::fromUtf8(expected[i].detail));
        EXPECT_EQ(control<QComboBox>(list[i], "alertThreshold")->currentText(), QString::fromUtf8(expected[i].picked));
        EXPECT_FALSE(control<OSwitch>(list[i], "alertSwitch")->isChecked());
    }
    // The disk limit is off the list: nothing is chosen, and the closed menu shows the value in
    // the letters of the others (the darkest ink of its text is the same as theirs).
    auto* disk = control<QComboBox>(list[2], "alertThreshold");
    EXPECT_EQ(disk->currentIndex(), -1);
    EXPECT_EQ(disk->placeholderText(), QStringLiteral("92%"));
    // Returns the lowest grey value found in a picture of the widget, from 0 for black to 255 for
    // white. The 8 columns at the left and the 26 at the right, where a combo box has its arrow,
    // are not scanned.
    const auto darkestInk = [](QWidget* w) {
        const QImage image = w->grab().toImage();
        int darkest = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 8; x < image.width() - 26; ++x) darkest = std::min(darkest, qGray(image.pixel(x, y)));
        return darkest;
    };
    page->show();
    // The two texts have different digits, so their antialiased edges may differ a little; 12 grey
    // steps allow for that. Qt's usual paler placeholder colour would give a larger gap.
    EXPECT_NEAR(darkestInk(disk), darkestInk(control<QComboBox>(list[0], "alertThreshold")), 12);
    // Showing the page saves nothing.
    EXPECT_FALSE(fx.defaults->contains(QString::fromLatin1(AlertRuleStore::key)));
}

TEST_F(SettingsAlertsTest, ThresholdMenusOfferTheirMetricsChoices) {
    // Values and shown texts are paired by position: the stored limit is a fraction for loads and
    // charge, and plain degrees for the temperature.
    struct Case {
        AlertMetric metric;
        std::vector<double> values;
        QStringList shown;
    };
    const Case cases[] = {
        {AlertMetric::cpu, {0.7, 0.8, 0.85, 0.9, 0.95}, {"70%", "80%", "85%", "90%", "95%"}},
        {AlertMetric::gpu, {0.7, 0.8, 0.85, 0.9, 0.95}, {"70%", "80%", "85%", "90%", "95%"}},
        {AlertMetric::battery, {0.1, 0.15, 0.2, 0.3}, {"10%", "15%", "20%", "30%"}},
        {AlertMetric::cpuTemp, {80, 85, 90, 95, 100}, {"80°C", "85°C", "90°C", "95°C", "100°C"}},
    };
    for (const auto& c : cases) {
        // The doubles are compared exactly, so the page must offer these very literals and in this
        // order. A value calculated in steps could differ in its last bit, and a lookup by value
        // would then miss it.
        EXPECT_EQ(SettingsPage::thresholdOptions(c.metric), c.values);
        QStringList shown;
        for (const double v : c.values) shown << SettingsPage::thresholdOptionText(c.metric, v);
        EXPECT_EQ(shown, c.shown);
    }
    // Truncated, never rounded up; a product just under a whole number still reads as it.
    EXPECT_EQ(SettingsPage::thresholdOptionText(AlertMetric::memory, 0.999), QStringLiteral("99%"));
    // In doubles 0.29 times 100 is 28.999999999999996, so a bare truncation would show 28%. The
    // 0.999 above becomes 99.9 and must still lose its fraction.
    EXPECT_EQ(SettingsPage::thresholdOptionText(AlertMetric::memory, 0.29), QStringLiteral("29%"));
    // A temperature is cut to whole degrees without the factor of 100, so 95.7 reads as 95.
    EXPECT_EQ(SettingsPage::thresholdOptionText(AlertMetric::cpuTemp, 95.7), QStringLiteral("95°C"));

    auto page = makePage();
    // Row 3 is the battery rule in the default list. Its menu must hold the same four choices, in
    // the same order, as the static function returns.
    auto* battery = control<QComboBox>(rows(*page)[3], "alertThreshold");
    ASSERT_EQ(battery->count(), 4);
    EXPECT_EQ(battery->itemText(3), QStringLiteral("30%"));
}

TEST_F(SettingsAlertsTest, ChangesReachTheModelTheStoreAndTheRunningEvaluation) {
    auto page = makePage();
    // 900 of 1000 are used. The 90% lies below the default disk limit of 92% and above the 85%
    // chosen later, so the alert at the end needs both the switch and the new limit to have
    // reached the evaluation.
    fx.machine->next.disk = VolumeCapacity(1000, 100, 100); // the disk is 90 % full
    // Taken before anything changes, to show later that the stored rule and the alert still carry
    // the same identity.
    const std::string diskID = model->alertRules()[2].id;

    // Off: the tick stays quiet.
    model->refreshMetrics();
    EXPECT_TRUE(fx.machine->alerts.empty());

    auto* menu = control<QComboBox>(rows(*page)[2], "alertThreshold");
    // Looks the entry up by its data, not by its text, so the menu must carry the threshold as a
    // fraction. A missing entry gives -1, which the next line catches before it is used as an
    // index.
    const int at85 = menu->findData(0.85);
    ASSERT_GE(at85, 0);
    menu->setCurrentIndex(at85);
    // Qt emits activated only when a user picks an entry; setCurrentIndex alone does not. The test
    // therefore sends it by hand to stand for the user's choice.
    emit menu->activated(at85);
    EXPECT_EQ(model->alertRules()[2].threshold, 0.85);
    // The row is looked up afresh, as the change may have rebuilt it. The disk rule has no
    // duration, so its text ends after the limit.
    EXPECT_EQ(control<QLabel>(rows(*page)[2], "alertDetail")->text(), QStringLiteral("＞ 85%"));
    EXPECT_EQ(control<QComboBox>(rows(*page)[2], "alertThreshold")->currentIndex(), at85);

    control<OSwitch>(rows(*page)[2], "alertSwitch")->click();
    EXPECT_TRUE(model->alertRules()[2].enabled);
    // Stored within the same action: a new start loads the rule on, at its new limit.
    const auto stored = AlertRuleStore(fx.defaults).load();
    // The full list is stored, not just the rule that was changed. The size is asserted because
    // entry 2 is read next.
    ASSERT_EQ(stored.size(), 5u);
    EXPECT_EQ(stored[2].id, diskID);
    EXPECT_TRUE(stored[2].enabled);
    EXPECT_EQ(stored[2].threshold, 0.85);
    // Switching the disk rule on must leave the other rules as they were; the processor rule
    // stands for them here.
    EXPECT_FALSE(stored[0].enabled);

    // The next tick already checks the rule.
    model->refreshMetrics();
    // Exactly one alert: the other rules are still off, and the earlier tick left nothing behind.
    ASSERT_EQ(fx.machine->alerts.size(), 1u);
    EXPECT_EQ(fx.machine->alerts.front(), "ovra.alert." + diskID);

    // Off again: stored off, and the switch shows it.
    control<OSwitch>(rows(*page)[2], "alertSwitch")->click();
    // Read through a new store object, so the answer comes from the saved settings and not from
    // the model's memory.
    EXPECT_FALSE(AlertRuleStore(fx.defaults).load()[2].enabled);
    EXPECT_FALSE(control<OSwitch>(rows(*page)[2], "alertSwitch")->isChecked());
}

TEST_F(SettingsAlertsTest, RowsFollowTheModelsListIncludingAnEmptyOne) {
    auto page = makePage();
    // The list is set on the model directly, without touching the page. The fifth field is the
    // duration in seconds: 0 leaves it out of the row's text, while 1 reads as "持续 1 秒".
    model->setAlertRules({AlertRule{"a", AlertMetric::gpu, AlertComparison::above, 0.8, 0, true},
                          AlertRule{"b", AlertMetric::memory, AlertComparison::above, 0.95, 1, false}});
    // Runs pending events first, so that a refresh the page has queued is done before the rows are
    // read.
    QCoreApplication::processEvents();
    auto list = rows(*page);
    // The five default rows must be gone, not merely joined by the two new ones.
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(control<QLabel>(list[0], "alertTitle")->text(), QStringLiteral("GPU 占用"));
    EXPECT_EQ(control<QLabel>(list[0], "alertDetail")->text(), QStringLiteral("＞ 80%"));
    EXPECT_TRUE(control<OSwitch>(list[0], "alertSwitch")->isChecked());
    EXPECT_EQ(control<QLabel>(list[1], "alertDetail")->text(), QStringLiteral("＞ 95% 持续 1 秒"));

    model->setAlertRules({});
    QCoreApplication::processEvents();
    EXPECT_TRUE(rows(*page).isEmpty());
    // With no rules left, the card itself stays and keeps its heading row.
    EXPECT_TRUE(texts(card(*page), QStringLiteral("rowTitle")).contains(QStringLiteral("阈值告警")));
}

// ---- rule library -------------------------------------------------------------------------------

std::string libraryJson(std::int64_t version) {
    // A library with one definition and one signature. Only the version differs between calls, so
    // whatever the updater decides differently between two such payloads comes from the version or
    // the signature.
    return nlohmann::json{
        {"version", version},
        {"definitions",
         nlohmann::json::array(
             {{{"id", "caches"}, {"category", "system"}, {"title", "缓存"}, {"description", "d"}, {"paths", {"~/.cache/x"}}}})},
        {"threatSignatures", {"evil"}}}
        .dump();
}

// The signature covers the raw payload, not its base64 form. The key ID is only a label beside it,
// so a test can combine an ID with whichever key it likes.
std::string envelope(const test::TestSigningKey& key, const std::string& keyID, const std::string& payload) {
    return DefinitionsUpdateEnvelope{keyID, encodeBase64(payload), encodeBase64(key.sign(payload))}.encode();
}

// Runs the page against an updater whose feed is a local file, so signature, version and cache
// handling are exercised without a network.
class SettingsRuleLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { OLocale::setCurrent(OLang::zhHans); }

    test::AppModelFixture fx;
    test::TestSigningKey key;
    // Built from fx.dir, so fx must stay declared above it: members are initialised in the order
    // of their declaration.
    std::filesystem::path feed = fx.dir / "feed" / "definitions.json";

    // The updater gets a bundled library of version 7, the number the status line is expected to
    // show at first. The key map decides which signers count; an empty one leaves the updater
    // without a trusted key. Its cache lies in the fixture's own directory.
    std::shared_ptr<OvraEnvironment> environment(DefinitionsUpdateService::TrustedKeys keys) {
        // An output stream does not create missing directories, so publish needs this one to exist
        // already.
        std::filesystem::create_directories(feed.parent_path());
        DefinitionsLibrary bundled;
        bundled.version = 7;
        OvraEnvironment::Components components;
        components.defaults = fx.defaults;
        components.home = fx.dir.path();
        components.definitions = DefinitionsLibrary::bundled();
        components.definitionsUpdater =
            std::make_shared<DefinitionsUpdateService>(bundled, "file://" + feed.string(), std::move(keys), fx.dir / "cache");
        return std::make_shared<OvraEnvironment>(std::move(components));
    }
    // Replaces the former feed. The stream is a temporary that closes at the end of the statement,
    // so the file is fully written before a refresh can read it.
    void publish(const std::string& body) { std::ofstream(feed, std::ios::trunc) << body; }

    static QString subtitle(SettingsPage& page) { return shown<QLabel>(page, QStringLiteral("rowSubtitle"))->text(); }
    // The card's current content only (content drawn over is hidden until deleted).
    template <class T>
    static T* shown(SettingsPage& page, const QString& name = {}) {
        // Takes the first visible match, or returns null when there is none. The tests rely on
        // that null to show that the button has gone while an update runs.
        for (T* w : page.findChild<QWidget*>(QStringLiteral("definitionsCard"))->findChildren<T*>(name))
            if (w->isVisibleTo(&page)) return w;
        return nullptr;
    }
    static QAbstractButton* button(SettingsPage& page) {
        return shown<QAbstractButton>(page, QStringLiteral("refreshDefinitionsButton"));
    }
    static OIconTile* tile(SettingsPage& page) { return shown<OIconTile>(page); }
    // Runs one whole update: click, wait for the end, then remove the replaced widgets. An ASSERT
    // here leaves only this helper, not the calling test, which goes on.
    static void refresh(SettingsPage& page) {
        button(page)->click();
        // qWaitFor keeps the event loop running while it waits, so that a result delivered through
        // events can arrive. It gives up after 20 seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page.definitionsUpdating(); }, 20000));
        // Widgets released with deleteLater go only when their delete event is delivered.
        // Delivering it here leaves just the current content for the lookups by name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(SettingsRuleLibraryTest, ASignedFeedUpdatesTheStatusAndABadSignatureIsRefused) {
    // The page is built without a model; the rule library card has to work with the environment
    // and the settings alone.
    SettingsPage page(PageContext{environment({{"k1", key.publicKey()}}), fx.defaults, nullptr});
    page.load();
    EXPECT_EQ(subtitle(page), QStringLiteral("当前 v7 · 在线更新已启用"));
    ASSERT_NE(button(page), nullptr);
    EXPECT_TRUE(button(page)->isEnabled());
    // These colours mark a working setup; the test without a trusted key expects the warning pair
    // instead.
    EXPECT_EQ(tile(page)->colors(), (ODynColors{OColor::accentTeal, OColor::success}));

    publish(envelope(key, "k1", libraryJson(8)));
    button(page)->click();
    // At once: spinner in place of the button, no message.
    EXPECT_TRUE(page.definitionsUpdating());
    EXPECT_FALSE(page.definitionsMessage());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(shown<OSpinner>(page), nullptr);
    EXPECT_EQ(button(page), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.definitionsUpdating(); }, 20000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(page.definitionsMessage(), std::optional<QString>(QStringLiteral("已下载并验证规则库 v8。重新启动 Ovra 后生效。")));
    EXPECT_EQ(texts(&page, QStringLiteral("definitionsMessage")), QStringList{*page.definitionsMessage()});
    // Both numbers move to 8 although the message asks for a restart. The new version is also the
    // one later feeds are measured against, as the last refusal in this test shows.
    EXPECT_EQ(subtitle(page), QStringLiteral("当前 v8 · 已缓存 v8 · 在线更新已启用"));

    // A newer library whose payload was altered after signing: refused, the cache kept.
    auto altered = *DefinitionsUpdateEnvelope::decode(envelope(key, "k1", libraryJson(9)));
    // The envelope keeps the trusted key ID and the signature made for version 9 but now carries
    // version 10. Key and version would both pass, so only the signature check can refuse it.
    altered.payloadBase64 = encodeBase64(libraryJson(10));
    publish(altered.encode());
    refresh(page);
    EXPECT_EQ(texts(&page, QStringLiteral("definitionsMessage")), QStringList{QStringLiteral("规则库签名校验失败")});
    EXPECT_EQ(subtitle(page), QStringLiteral("当前 v8 · 已缓存 v8 · 在线更新已启用"));
    ASSERT_NE(button(page), nullptr);
    EXPECT_TRUE(button(page)->isEnabled());

    // Signed by a key nobody trusts, then the same version again.
    const test::TestSigningKey stranger;
    // The signature fits its own key and version 11 is newer, so the unknown ID k2 is what gets
    // refused, and the message names it.
    publish(envelope(stranger, "k2", libraryJson(11)));
    refresh(page);
    EXPECT_EQ(texts(&page, QStringLiteral("definitionsMessage")), QStringList{QStringLiteral("规则库签名密钥不受信任：k2")});
    // Signature and key are good this time. The version must be strictly higher than the current
    // one, and 8 is not higher than 8.
    publish(envelope(key, "k1", libraryJson(8)));
    refresh(page);
    EXPECT_EQ(texts(&page, QStringLiteral("definitionsMessage")),
              QStringList{QStringLiteral("远端规则库版本 8 不高于当前版本 8")});
    EXPECT_EQ(subtitle(page), QStringLiteral("当前 v8 · 已缓存 v8 · 在线更新已启用"));
}

TEST_F(SettingsRuleLibraryTest, WithoutATrustedKeyTheButtonStaysOff) {
    SettingsPage page(PageContext{environment({}), fx.defaults, nullptr});
    // Before the page was shown the line is complete all the same, the icon warns.
    EXPECT_EQ(subtitle(page), QStringLiteral("当前 v7 · 缺少可信公钥配置"));
    // The button must already be off before load runs, so that it cannot be clicked in the
    // meantime.
    EXPECT_FALSE(button(page)->isEnabled());
    page.load();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(subtitle(page), QStringLiteral("当前 v7 · 缺少可信公钥配置"));
    EXPECT_FALSE(button(page)->isEnabled());
    EXPECT_EQ(tile(page)->colors(), (ODynColors{OColor::warning, OColor::accentPink}));
}

// ---- style previews, symbols, pickers -----------------------------------------------------------

// The ink a preview leaves in a transparent image.
QRect inkBounds(const QImage& image) {
    // Starts empty and grows by each pixel with an alpha above 24 of 255, which leaves out the
    // faintest antialiased fringe. An image without ink gives an empty rectangle.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 24) box |= QRect(x, y, 1, 1);
    return box;
}

// Paints one preview over the full area of a transparent image, so that whatever is opaque
// afterwards came from the preview painter.
QImage preview(std::string_view style, std::string_view icon) {
    QImage image(120, 15, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    SettingsStylePreview::paint(p, QRectF(0, 0, 120, 15), {.style = style, .icon = icon, .selected = true}, Qt::black);
    return image;
}

class SettingsPreviewTest : public ::testing::Test {
protected:
    // The painter is shared by the whole process. Resetting it lets the next test start from the
    // page's own drawing, which the comparison with the built-in images depends on.
    void TearDown() override { SettingsStylePreview::setPainter({}); }
};

TEST_F(SettingsPreviewTest, InstalledTrayPainterDrawsEveryTileInsideItsBox) {
    struct Case {
        const char* style;
        const char* icon;
    };
    const Case cases[] = {
        {"iconValue", "cpu"},
        {"valueOnly", "cpu"},
        {"graph", "cpu"},
        {"rich", "cpu"},
        {"ring", "cpu"},
        {"graph", "memorychip"},
        {"rich", "memorychip"},
        {"ring", "cpu.fill"},
        {"rich", "internaldrive"},
        {"graph", "antenna.radiowaves.left.and.right"},
        {"iconValue", "thermometer.medium"},
    };
    std::vector<QImage> builtIn;
    // These must be drawn before the tray painter is installed, as that replaces the drawing for
    // later calls.
    for (const auto& c : cases) builtIn.push_back(preview(c.style, c.icon));
    TrayStylePreviews::install();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::string(cases[i].style) + " " + cases[i].icon);
        const QImage tray = preview(cases[i].style, cases[i].icon);
        // QRect::right is the last column inside, so the centre below needs the added 1: ink from
        // column 50 to 69 gives (50 + 69 + 1) / 2 = 60, the middle of the 120 wide tile.
        const QRect ink = inkBounds(tray);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_NE(tray, builtIn[i]); // the tray's drawing, not the page's own
        // Centred across the tile and no taller than the preview's box.
        EXPECT_NEAR((ink.left() + ink.right() + 1) / 2.0, 60.0, 2.0);
        EXPECT_LE(ink.height(), 15);
    }
    // A narrow tile scales the glyph down instead of cutting it.
    QImage narrow(30, 15, QImage::Format_ARGB32_Premultiplied);
    narrow.fill(Qt::transparent);
    {
        QPainter p(&narrow);
        // The box covers columns 5 to 24 of a 30 wide image, which leaves 5 free columns on either
        // side where a glyph that is too wide would show.
        SettingsStylePreview::paint(p, QRectF(5, 0, 20, 15), {.style = "graph", .icon = "cpu", .selected = false}, Qt::black);
    }
    const QRect ink = inkBounds(narrow);
    // One column beyond the box is allowed on each side, 4 and 25, for antialiased edges.
    EXPECT_GE(ink.left(), 4);
    EXPECT_LE(ink.right(), 25);
}

TEST_F(SettingsPreviewTest, EverySymbolOfThePageIsDrawnNotAPlaceholder) {
    test::AppModelFixture fx;
    auto model = fx.makeModel();
    SettingsPage page(PageContext{model->env(), fx.defaults, model.get()});
    std::set<std::string> names{"gauge.with.dots.needle.50percent"}; // the combined panel's row glyph
    // The names come from the page's own tiles, so a symbol added to the page is checked without a
    // change here. The set drops duplicates.
    for (const OIconTile* tile : page.findChildren<OIconTile*>()) names.insert(tile->systemImage());
    // Guards the search itself: if the page had no tiles yet, the loop below would pass after
    // checking almost nothing.
    EXPECT_TRUE(names.count("globe") && names.count("clock.arrow.circlepath") && names.count("hand.raised.slash"));
    const auto draw = [](std::string_view name) {
        QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        OSymbol::draw(p, QRectF(0, 0, 48, 48), name, Qt::black);
        p.end();
        return image;
    };
    // Drawing an unknown name yields the fallback picture, which the real symbols are then
    // compared with pixel by pixel.
    const QImage placeholder = draw("no.such.symbol");
    // One cell of 56 pixels for each symbol: 48 for the drawing and a margin of 4 on each side.
    QImage sheet(56 * static_cast<int>(names.size()), 56, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    {
        QPainter p(&sheet);
        int x = 0;
        // The drawings start at 4, 60, 116 and so on, in the sorted order of the set.
        for (const auto& name : names) OSymbol::draw(p, QRectF(4 + 56 * x++, 4, 48, 48), name, QColor(0x30, 0x34, 0x48));
    }
    // The sheet is for a person to look at; the checks follow below.
    sheet.save(test::artifactsDir() + QStringLiteral("/settings-symbols.png"));
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        // Both checks are needed: the name must be registered, and its drawing must be neither the
        // fallback nor blank.
        EXPECT_TRUE(OSymbol::has(name));
        const QImage image = draw(name);
        EXPECT_NE(image, placeholder);
        EXPECT_FALSE(inkBounds(image).isEmpty());
    }
}

TEST_F(SettingsPreviewTest, PickersFollowTheAppearance) {
    for (const bool dark : {false, true}) {
        SettingsPicker picker;
        // The scheme is a property of this one widget, so both appearances can be tested without
        // changing the application's.
        picker.setProperty(OAppearance::schemeProperty, dark ? "dark" : "light");
        picker.addItems({QStringLiteral("快速（1 秒）"), QStringLiteral("标准（2 秒）")});
        picker.resize(picker.sizeHint());
        QImage image(picker.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // DrawChildren without DrawWindowBackground leaves out the background Qt would fill in, so
        // the colour sampled below has to be painted by the picker itself.
        picker.render(&image, {}, {}, QWidget::DrawChildren);
        // Sampled at half the width and close to the top edge, to meet the fill rather than the
        // text.
        const QColor inside = image.pixelColor(picker.width() / 2, 3);
        const QColor surface = OColor::surfaceAlt.resolve(dark);
        EXPECT_NEAR(inside.red(), surface.red(), 12) << dark;
        EXPECT_NEAR(inside.blue(), surface.blue(), 12) << dark;
        // The drop-down list takes the same scheme.
        const QPalette list = SettingsPicker::popupPalette(dark);
        EXPECT_EQ(list.color(QPalette::Base), OColor::surface.resolve(dark));
        EXPECT_EQ(list.color(QPalette::Text), OColor::textPrimary.resolve(dark));
        picker.showPopup();
        // Checked while the list is open, so that the palette seen is the one the user gets and
        // not just the one popupPalette returns.
        EXPECT_EQ(picker.view()->palette().color(QPalette::Base), OColor::surface.resolve(dark));
        // The view's window is the popup that holds the list, so the picture shows the list with
        // its frame.
        picker.view()->window()->grab().save(test::artifactsDir() + (dark ? QStringLiteral("/settings-picker-open-dark.png")
                                                                          : QStringLiteral("/settings-picker-open-light.png")));
        picker.hidePopup();
    }
}

// Renders six icons by five styles in both appearances for viewing. What the test itself checks is
// that the pictures can be saved.
TEST_F(SettingsPreviewTest, TileSheetLightAndDark) {
    TrayStylePreviews::install();
    for (const bool dark : {false, true}) {
        QWidget sheet;
        sheet.setProperty(OAppearance::schemeProperty, dark ? "dark" : "light");
        // Makes the sheet paint its Window colour, set below, so the tiles are seen on the surface
        // they would have in that appearance.
        sheet.setAutoFillBackground(true);
        QPalette pal = sheet.palette();
        pal.setColor(QPalette::Window, OColor::surface.resolve(dark));
        sheet.setPalette(pal);
        auto* grid = new QGridLayout(&sheet);
        const char* icons[] = {"cpu",      "memorychip",   "antenna.radiowaves.left.and.right", "thermometer.medium",
                               "cpu.fill", "internaldrive"};
        const char* styles[] = {"iconValue", "valueOnly", "graph", "rich", "ring"};
        int r = 0;
        for (const char* icon : icons) {
            int c = 0;
            for (const char* style : styles) {
                auto* tile = new SettingsStyleTile(style, icon, OColor::metricCPU().front());
                // The third column, the graph style, is selected in each row, so both tile states
                // are in the picture.
                tile->setSelected(c == 2);
                // The layout belongs to the sheet, so adding a tile makes the sheet its parent,
                // and the tile is deleted with it at the end of each pass.
                grid->addWidget(tile, r, c++);
            }
            ++r;
        }
        sheet.resize(600, 320);
        QPixmap shot(sheet.size());
        sheet.render(&shot);
        EXPECT_TRUE(shot.save(test::artifactsDir() + (dark ? QStringLiteral("/settings-style-tiles-dark.png")
                                                           : QStringLiteral("/settings-style-tiles-light.png"))));
    }
}

} // namespace
} // namespace ovra

// Picture and text are centred as one group with a gap of 2. For iconValue that is 9.5 + 2 + 20 =
// 31.5, so the icon starts at (100 - 31.5) / 2 = 34.25 and the text at 45.75. A framed graph
// counts its 27 wide chip instead: (100 - 49) / 2 = 25.5, and the text starts at 54.5.
TEST(SettingsStylePreviewLayout, EachStyleItsMiniatureAndChip) {
    using G = ovra::SettingsStylePreview::PreviewLayout::Graphic;
    const QRectF rect(0, 0, 100, 15);
    constexpr double text = 20;
    // The same style can lead to another graphic: rich draws bars for cpu but a pie for cpu.fill
    // and memorychip. The frame adds a chip only around the graph and the bars; the ring is laid
    // out alike with and without it.
    struct Case {
        const char* style;
        const char* icon;
        bool framed;
        G graphic;
        QRectF box, chip;
        double textLeft, textSize;
    } cases[] = {
        {"iconValue", "cpu", true, G::symbol, {34.25, 2.75, 9.5, 9.5}, {}, 45.75, 9.5},
        {"valueOnly", "cpu", true, G::none, {}, {}, 40, 11},
        {"graph", "memorychip", true, G::spark, {28, 1.5, 22, 12}, {25.5, 0.5, 27, 14}, 54.5, 9},
        {"graph", "memorychip", false, G::spark, {28, 1.5, 22, 12}, {}, 52, 9},
        {"rich", "cpu", true, G::histo, {28, 1.5, 22, 12}, {25.5, 0.5, 27, 14}, 54.5, 9},
        {"rich", "cpu", false, G::histo, {28, 1.5, 22, 12}, {}, 52, 9},
        {"rich", "cpu.fill", true, G::pie, {33, 1.5, 12, 12}, {}, 47, 9},
        {"rich", "memorychip", true, G::pie, {33, 1.5, 12, 12}, {}, 47, 9},
        {"ring", "cpu", true, G::ring, {33, 1.5, 12, 12}, {}, 47, 9},
        {"ring", "cpu", false, G::ring, {33, 1.5, 12, 12}, {}, 47, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << " " << c.icon << (c.framed ? " framed" : ""));
        const auto l = ovra::SettingsStylePreview::layout({.style = c.style, .icon = c.icon, .framed = c.framed}, rect, text);
        EXPECT_EQ(l.graphic, c.graphic);
        EXPECT_EQ(l.box, c.box);
        EXPECT_EQ(l.chip, c.chip);
        EXPECT_DOUBLE_EQ(l.text.left(), c.textLeft);
        EXPECT_DOUBLE_EQ(l.text.width(), text);
        EXPECT_DOUBLE_EQ(l.textSize, c.textSize);
    }
}

// The scale is the smaller of the two ratios of box to content. For 20 by 10 in 100 by 15 these
// are 5 and 1.5, so 1.5 is used. A zero width on either side must give 0, without a division by
// zero.
TEST(SettingsStylePreviewLayout, AGlyphIsScaledToFitItsBoxWhole) {
    struct Case {
        QSizeF content, box;
        double scale;
    } cases[] = {
        {{30, 15}, {120, 15}, 1},   // the height limits
        {{60, 10}, {30, 15}, 0.5},  // the width limits
        {{20, 10}, {100, 15}, 1.5}, // small glyphs grow to the tile's height
        {{0, 10}, {100, 15}, 0},    // nothing to draw
        {{20, 10}, {0, 15}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.content.width() << "x" << c.content.height());
        EXPECT_DOUBLE_EQ(ovra::SettingsStylePreview::fitScale(c.content, c.box), c.scale);
    }
}

// The about card's links read at 4.5:1 on the card in every theme, light and dark, with an
// address or without one (WCAG's contrast of relative luminances).
TEST(SettingsLinkButtonTest, LinksReadOnTheCardInEveryThemeAndAppearance) {
    // Each channel is made linear before it is weighted. The weights add up to 1, so white has
    // luminance 1 and black 0.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    // The lighter colour goes on top, so the order of the arguments does not matter and the result
    // is at least 1.
    const auto contrast = [&](const QColor& a, const QColor& b) {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    // Tests the helpers first: this grey on white is known to give about 4.48, just under the
    // limit used below.
    EXPECT_NEAR(contrast(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
    // The current theme is global. It is remembered here and put back after the loop, and since
    // the checks inside are EXPECTs, a failed one does not skip that step.
    const ovra::OTheme before = ovra::OThemeStore::current();
    for (const ovra::OTheme& theme : ovra::OTheme::all()) {
        ovra::OThemeStore::setCurrent(theme);
        for (const bool dark : {false, true})
            for (const bool enabled : {true, false}) {
                SCOPED_TRACE(testing::Message()
                             << theme.id << (dark ? " dark" : " light") << (enabled ? "" : " without address"));
                // Neither call is given the theme, so it has to be made current before the colours
                // are asked for.
                EXPECT_GE(contrast(ovra::SettingsLinkButton::inkColor(enabled, dark), ovra::OColor::surface.resolve(dark)), 4.5);
            }
    }
    ovra::OThemeStore::setCurrent(before);
}
