// Every page of the main window, the onboarding over it, the dialogs and the headers of result
// groups, in the source language and three others at the default and the minimum window size:
// no visible text is wider (one line) or taller (wrapped) than its widget, a button is never
// narrower or lower than its title, no text runs
// outside the widgets that hold it, no two texts of one parent overlap, letters are drawn from
// the faces of the language (Latin from the Latin face, Han from the region's family), and no
// holder cuts off the shadow of a card or panel or the glow of a button.
#include "../ShadowCheck.h"
#include "../WindowTestBase.h"
#include "../model/SessionRig.h"
#include "app/PageFactory.h"
#include "design/locale/Localization.h"
#include "design/locale/OLang.h"
#include "design/motion/OFrameClock.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/AppPalette.h"
#include "design/tokens/OFont.h"
#include "domain/ByteCount.h"
#include "domain/DefinitionsLibrary.h"
#include "domain/SizeLimit.h"
#include "features/cleaning/ResultListView.h"
#include "features/kit/ConfirmationDialog.h"
#include "features/kit/NoticeDialog.h"
#include "features/shell/DetailView.h"
#include "features/shell/MainWindow.h"
#include "features/shell/RootView.h"
#include "features/shell/SidebarTile.h"
#include "features/shell/SidebarView.h"
#include "infrastructure/OvraEnvironment.h"
#include "infrastructure/cleaning/HistoryStore.h"
#include "shared/MaintenanceTask.h"
#include "testkit/Artifacts.h"

#include <QAbstractButton>
#include <QDir>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QLabel>
#include <QPixmap>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace ovra;
using namespace ovra::test;

namespace {

bool carriesText(const QWidget* w) {
    if (auto* label = qobject_cast<const QLabel*>(w)) return !label->text().isEmpty() && label->textFormat() != Qt::RichText;
    if (auto* button = qobject_cast<const QAbstractButton*>(w)) return !button->text().isEmpty();
    return false;
}

QString textOf(const QWidget* w) {
    if (auto* label = qobject_cast<const QLabel*>(w)) return label->text();
    return static_cast<const QAbstractButton*>(w)->text();
}

// What does not fit among the visible texts of `window`.
QStringList misfits(QWidget& window) {
    QStringList out;
    const auto flag = [&out](const QWidget* w, const char* what) {
        out << describe(w) + QStringLiteral(" ") + QLatin1String(what) + QStringLiteral(": ") + textOf(w);
    };
    std::vector<QWidget*> texts;
    for (auto* w : window.findChildren<QWidget*>()) {
        if (!w->isVisible() || !carriesText(w) || w->width() <= 0 || w->height() <= 0) continue;
        texts.push_back(w);
        if (auto* label = qobject_cast<QLabel*>(w)) {
            const QRect room =
                label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
            const QRect need = label->fontMetrics().boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), 0, label->text());
            if (label->wordWrap() ? label->heightForWidth(label->width()) > label->height() + 1 : need.width() > room.width() + 1)
                flag(w, "is cut");
        } else if (w->sizeHint().width() > w->width() + 1) {
            flag(w, "is elided");
        } else if (w->sizeHint().height() > w->height() + 1) {
            flag(w, "is cut");
        }
        // Inside every holder up to the window, or up to the scrolled area that shows it.
        for (QWidget* holder = w->parentWidget(); holder && holder != &window; holder = holder->parentWidget()) {
            if (qobject_cast<QAbstractScrollArea*>(holder->parentWidget())) break; // a viewport
            const QRect inHolder(w->mapTo(holder, QPoint(0, 0)), w->size());
            if (!holder->rect().adjusted(-1, -1, 1, 1).contains(inHolder)) {
                flag(w, qPrintable(QStringLiteral("runs outside ") + describe(holder)));
                break;
            }
        }
    }
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = i + 1; j < texts.size(); ++j)
            if (texts[i]->parentWidget() == texts[j]->parentWidget()) {
                const QRect overlap = texts[i]->geometry().intersected(texts[j]->geometry());
                if (overlap.width() > 1 && overlap.height() > 1)
                    flag(texts[j], qPrintable(QStringLiteral("overlaps ") + describe(texts[i])));
            }
    return out;
}

// Visible labels whose letters are not drawn from the faces of the interface language: Latin
// letters from a Latin face, Han, kana and hangul from the CJK family of the language's region
// (after the languages of earlier cases were drawn in the same process).
QStringList wrongFaces(QWidget& window) {
    const QString region = oFontFamilies(OFont::language(), OFontDesign::standard).last().section(QLatin1Char(' '), -1);
    if (!QFontDatabase::hasFamily(QStringLiteral("Noto Sans CJK ") + region) ||
        !QFontDatabase::hasFamily(QStringLiteral("Noto Sans")))
        return {}; // the families are not installed: nothing to tell apart
    QStringList out;
    for (auto* label : window.findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty() || label->textFormat() == Qt::RichText) continue;
        const QString text = label->text();
        const bool latin =
            std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter() && c.script() == QChar::Script_Latin; });
        const bool cjk = std::any_of(text.begin(), text.end(), [](QChar c) {
            return c.script() == QChar::Script_Han || c.script() == QChar::Script_Hiragana ||
                   c.script() == QChar::Script_Katakana || c.script() == QChar::Script_Hangul;
        });
        if (!latin && !cjk) continue;
        QTextLayout layout(text, label->font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        bool latinFace = false, regionFace = false;
        QStringList other;
        for (const auto& run : layout.glyphRuns()) {
            const QString family = run.rawFont().familyName();
            if (!family.contains(QLatin1String(" CJK ")))
                latinFace = true;
            else if (family.endsWith(QLatin1Char(' ') + region))
                regionFace = true;
            else
                other << family;
        }
        if ((latin && !latinFace) || (cjk && !regionFace) || !other.isEmpty())
            out << describe(label) + QStringLiteral(" drawn from the wrong faces: ") + text;
    }
    return out;
}

// The confirmations and notices the app asks and tells, with their texts in the current
// language (long names and counts where a text takes them).
std::vector<std::pair<QString, ConfirmationTexts>> confirmations() {
    const QString app = QStringLiteral("Chromium Web Browser");
    const std::string bytes = formattedBytes(1'234'567'890);
    std::vector<std::pair<QString, ConfirmationTexts>> out{
        {QStringLiteral("uninstall"),
         {oLocF(QStringLiteral("确认卸载 %@？"), app), oLocF(QStringLiteral("卸载并移入废纸篓（%d 项）"), 12),
          oLocF(
              QStringLiteral(
                  "将把应用本体与已勾选的 %d 项关联文件移入废纸篓（%@），可在文件管理器的废纸篓中恢复。请确认勾选项中没有你仍需要的数据。"),
              12, bytes)}},
        {QStringLiteral("uninstall-system"),
         {oLocF(QStringLiteral("确认卸载 %@？"), app), oLocF(QStringLiteral("卸载并移入废纸篓（%d 项）"), 12),
          oLocF(QStringLiteral(
                    "将请系统删除 %@（可能需要管理员授权），成功后把已勾选的 %d 项关联文件移入废纸篓（%@），可在废纸篓中恢复。"),
                app, 12, bytes)}},
        {QStringLiteral("shred"),
         {oLocF(QStringLiteral("确认粉碎 %d 项？"), 3), oLoc(QStringLiteral("彻底粉碎（不可恢复）")),
          oLoc(QStringLiteral(
              "将对每个文件多次随机覆写后删除，无法从废纸篓恢复、也难以用恢复工具找回。请确认这些文件确实不再需要。"))}},
        {QStringLiteral("clean-admin"),
         {oLoc(QStringLiteral("确认清理管理员项目？")), oLocF(QStringLiteral("确认清理 %d 项"), 1234),
          oLoc(QStringLiteral("管理员权限项目会经特权助手永久删除，无法从废纸篓恢复；普通项目仍会移入废纸篓。")) +
              QStringLiteral("\n\nsyslog.4.gz\nkern.log.2.gz")}},
        {QStringLiteral("clean-permanent"),
         {oLoc(QStringLiteral("确认彻底删除？")), oLocF(QStringLiteral("彻底删除 %d 项（不可恢复）"), 1234),
          oLoc(QStringLiteral("这些项目将被永久删除，无法从废纸篓恢复。"))}},
    };
    for (const MaintenanceTask task : MaintenanceTask::allCases())
        if (const auto message = task.confirmationMessage())
            out.push_back({QStringLiteral("maintenance"),
                           {QString::fromStdString(oLoc(task.title())), oLoc(QStringLiteral("确认执行")),
                            QString::fromStdString(oLoc(*message))}});
    return out;
}

// Result groups with the titles and descriptions the scanners and the bundled rules give them,
// each with two items, for the headers.
std::vector<ScanResultGroup> headerGroups() {
    std::vector<std::pair<std::string, std::string>> words{
        {oLocF("大文件（≥ %@）", {formattedLimit(104'857'600)}),
         "扫描下载、文档、视频等用户目录；删除前请确认，全部移入废纸篓可恢复。"},
        {"残留安装包",
         "软件包与安装程序（.deb / .rpm / .flatpakref / .flatpak / .snap / .run）装好后就完成了使命，超过 30 天未动的默认勾选；"
         "AppImage 就是应用本身，30 天未运行才勾选；光盘映像（.iso）常被有意保留，列出但不勾选。"
         "下载、文档等个人文件夹里的只列出、不勾选。移入废纸篓可恢复。"},
        {"中断的下载",
         "下载中断留下的残块（.crdownload / .part / .download），超过 7 天未动的才列出，续传也会重新开始；下载等个人文件夹里的只列出、不勾选。"},
        {"废纸篓内容", "清空将彻底删除这些项目（不可恢复）。含外置卷废纸篓。"},
        {"已卸载应用残留", "已不在本机的应用遗留的支持文件。确认不再需要后再清理（移入废纸篓可恢复）。"},
        {oLocF("%@ · %d 份", {std::string("DSC_0002.png"), std::int64_t{2}}),
         oLocF("可释放约 %@（保留 1 份）%@", {formattedBytes(4'200'000), std::string()})},
    };
    for (const auto& d : DefinitionsLibrary::bundled().definitions) words.emplace_back(d.title, d.description);
    std::vector<ScanResultGroup> out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        auto g = test::group("g" + std::to_string(i), {test::item("/home/u/a" + std::to_string(i), 2'000'000),
                                                       test::item("/home/u/b" + std::to_string(i), 1'000'000)});
        g.title = words[i].first;
        g.description = words[i].second;
        g.systemImage = "folder.fill";
        out.push_back(std::move(g));
    }
    return out;
}

// What does not fit in the painted headers: a title wider than its room, a description whose
// wrapped lines reach below the header (into the divider of an expanded card).
QStringList headerMisfits(ResultListView& list) {
    QStringList out;
    for (const auto& e : list.layout().entries) {
        if (e.kind != ResultListLayout::Kind::header) continue;
        for (const auto& t : list.headerTexts(e.group)) {
            if (t.ink.width() > t.room.width() + 1) out << QStringLiteral("header is elided: ") + t.text;
            if (t.ink.bottom() > e.rect.bottom() + 1 || t.ink.top() < e.rect.top() - 3)
                out << QStringLiteral("header text leaves its header: ") + t.text;
        }
    }
    return out;
}

// The threat page's rows: a launcher under a long name with each reason the scan gives as its
// note tag, one naming the payloads it cannot offer, and the payload's own tag, beside the
// "high risk" badge.
ScanResultGroup threatGroup() {
    const std::vector<std::string> notes{
        "命中已知广告软件特征 · 请审阅",
        "伪装成系统组件的启动项 · 高度可疑",
        "载荷位于一次性目录 · 典型恶意驻留",
        "载荷不属于任何软件包 · 请确认来源",
        "登录自启动的载荷不属于任何软件包 · 请确认来源",
        "关联载荷",
        oLocF("登录自启动的载荷不属于任何软件包 · 请确认来源 · %@",
              {std::string("/home/u/.local/share/.cache-updater/bin/updater-helper · /tmp/.x11-session/agent")}),
    };
    std::vector<CleanableItem> items;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        auto item =
            test::item("/home/u/.config/autostart/org.freedesktop.session-helper-daemon-" + std::to_string(i) + ".desktop", 4096,
                       SafetyLevel::risky);
        item.note = notes[i];
        items.push_back(std::move(item));
    }
    auto g = test::group("threats", std::move(items));
    g.title = "可疑启动项";
    return g;
}

// What does not fit in a row: a tag over the badge, the name or the detail or past the row, a
// name cut short by its tag, or a fixed reason cut short (a note naming paths may be cut at its end).
QStringList rowMisfits(ResultListView& list, std::size_t group, std::size_t rows) {
    QStringList out;
    for (std::size_t i = 0; i < rows; ++i) {
        const auto t = list.rowTexts(group, i);
        const auto row = list.rowRect(group, i);
        if (!t || !row) {
            out << QStringLiteral("row %1 is not laid out").arg(i);
            continue;
        }
        const double end = t->badge.isEmpty() ? row->right() : t->badge.left();
        if (t->tagRoom.isEmpty()) {
            out << QStringLiteral("tag is not shown: ") + t->tag;
            continue;
        }
        if (t->tagRoom.right() > end + 0.5) out << QStringLiteral("tag runs over the badge or out of the row: ") + t->tag;
        if (t->tagRoom.intersects(t->nameRoom)) out << QStringLiteral("tag covers the name: ") + t->tag;
        if (t->tagRoom.intersects(t->detailRoom)) out << QStringLiteral("tag covers the detail: ") + t->tag;
        if (t->nameRoom.width() + 1 < std::min(t->nameInk.width(), end - t->nameRoom.left()))
            out << QStringLiteral("name gives way to its tag: ") + t->name;
        if (i + 1 < rows && t->tagRoom.width() + 1 < t->tagInk.width()) out << QStringLiteral("tag is cut short: ") + t->tag;
    }
    return out;
}

// The top of a result list in both schemes, as `<name>-<scheme>.png`. The list's viewport paints
// no backdrop of its own: the shot lays it on the page colour.
void saveListShots(ResultListView& list, int height, const QString& name) {
    for (const char* scheme : {"light", "dark"}) {
        list.setProperty(OAppearance::schemeProperty, QString::fromLatin1(scheme));
        QPixmap shot(list.width(), height);
        shot.fill(std::string(scheme) == "dark" ? QColor(0x10121E) : QColor(0xF6F7FC));
        list.render(&shot, QPoint(), QRegion(0, 0, list.width(), height), QWidget::DrawChildren);
        shot.save(QDir(artifactsDir()).filePath(name + QLatin1Char('-') + QString::fromLatin1(scheme) + QStringLiteral(".png")));
    }
}

struct FitCase {
    OLang::Value lang;
    int width, height;
};

std::string caseName(const ::testing::TestParamInfo<FitCase>& info) {
    std::string lang(OLang(info.param.lang).id());
    for (char& c : lang)
        if (c == '-') c = '_';
    return lang + "_" + std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

class TextFitTest : public WindowTestBase, public ::testing::WithParamInterface<FitCase> {};

} // namespace

TEST_P(TextFitTest, EveryPageKeepsItsTextsWhole) {
    const FitCase& c = GetParam();
    double now = 1000;
    OFrameClock::pin(now);
    auto m = model(false);
    m->env()->history()->clear();
    m->setLanguage(c.lang);
    MainWindow window(*m);
    window.root()->setDetailSetup([](DetailView& detail) { detail.setPageFactory(&buildPage); });
    window.resize(c.width, c.height);
    window.show();
    settle();
    const auto settled = [&] {
        settle();
        for (int i = 0; i < 4; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    };
    QStringList found;
    const auto check = [&](const QString& page) {
        for (const QString& line : misfits(window) + wrongFaces(window) + clippedShadows(window))
            found << page + QStringLiteral(" · ") + line;
        // The pages whose texts change most with the language are kept to be looked at.
        if (page != QLatin1String("onboarding") && page != QLatin1String("settings")) return;
        // Drawn once every entrance and fade has ended.
        OFrameClock::pin(now += 10);
        for (auto* ticker : window.findChildren<OTicker*>()) ticker->kick();
        settled();
        window.grab().save(QDir(artifactsDir())
                               .filePath(QStringLiteral("text-fit-%1-%2-%3x%4.png")
                                             .arg(page, QString::fromStdString(std::string(OLang(c.lang).id())))
                                             .arg(c.width)
                                             .arg(c.height)));
    };
    settled();
    check(QStringLiteral("onboarding"));
    m->setShowOnboarding(false);
    std::vector<ModuleID> pages;
    for (auto* tile : window.root()->sidebar()->tiles()) pages.push_back(tile->meta().id);
    pages.push_back(ModuleID::settings);
    for (const auto& id : pages) {
        m->setSelection(id);
        settled();
        check(QString::fromStdString(id.rawValue));
    }
    const QString shotName =
        QStringLiteral("%1-%2x%3").arg(QString::fromStdString(std::string(OLang(c.lang).id()))).arg(c.width).arg(c.height);

    // The dialogs, over the window: each takes the size its texts need, within the window.
    for (const auto& [name, texts] : confirmations()) {
        auto* dialog = new ConfirmationDialog(texts, {.dialog = name}, &window);
        dialog->open();
        settled();
        for (const QString& line : misfits(*dialog)) found << name + QStringLiteral(" · ") + line;
        if (dialog->width() > c.width || dialog->height() > c.height)
            found << name + QStringLiteral(" · is larger than the window");
        for (const char* scheme : {"light", "dark"}) {
            dialog->setProperty(OAppearance::schemeProperty, QString::fromLatin1(scheme));
            dialog->grab().save(
                QDir(artifactsDir())
                    .filePath(QStringLiteral("text-fit-dialog-%1-%2-%3.png").arg(name, shotName, QString::fromLatin1(scheme))));
        }
        dialog->close();
        settled();
    }
    {
        auto* notice = new NoticeDialog(
            oLoc(QStringLiteral("操作未完成")),
            oLoc(QStringLiteral(
                "将对每个文件多次随机覆写后删除，无法从废纸篓恢复、也难以用恢复工具找回。请确认这些文件确实不再需要。")),
            QStringLiteral("notice"), &window);
        notice->open();
        settled();
        for (const QString& line : misfits(*notice)) found << QStringLiteral("notice · ") + line;
        notice->close();
        settled();
    }

    // The threat page's rows, in a list as wide as the pages.
    {
        auto rig = test::Rig::make();
        auto session = rig->session(test::providerOf({threatGroup()}));
        session->start();
        ASSERT_TRUE(test::waitUntil([&] { return !session->groups().empty(); }));
        ResultListView list(session, {}, nullptr);
        list.resize(window.root()->detail()->width(), 900);
        list.show();
        list.setExpanded(session->groups().front().id, true);
        OFrameClock::pin(now += 10);
        settled();
        const std::size_t rows = session->groups().front().items.size();
        for (const QString& line : rowMisfits(list, 0, rows)) found << QStringLiteral("threat rows · ") + line;
        saveListShots(list, 600, QStringLiteral("text-fit-threat-rows-") + shotName);
    }
    // The headers of result groups, expanded, in a list as wide as the pages.
    {
        auto rig = test::Rig::make();
        auto session = rig->session(test::providerOf(headerGroups()));
        session->start();
        ASSERT_TRUE(test::waitUntil([&] { return !session->groups().empty(); }));
        ResultListView list(session, {}, nullptr);
        list.resize(window.root()->detail()->width(), 3000);
        list.show();
        for (const auto& g : session->groups()) list.setExpanded(g.id, true);
        OFrameClock::pin(now += 10);
        settled();
        for (const QString& line : headerMisfits(list)) found << QStringLiteral("result list · ") + line;
        saveListShots(list, 900, QStringLiteral("text-fit-headers-") + shotName);
        // The info popovers of the leftover installers and the Trash: their words whole too.
        for (const std::size_t group : {std::size_t{1}, std::size_t{3}}) {
            const auto shown = list.infoButtonRect(group); // the list is tall enough to show them
            ASSERT_TRUE(shown);
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, shown->center());
            settled();
            QWidget* info = list.infoPopover();
            ASSERT_NE(info, nullptr);
            for (const QString& line : misfits(*info)) found << QStringLiteral("group info · ") + line;
            for (const char* scheme : {"light", "dark"}) {
                info->setProperty(OAppearance::schemeProperty, QString::fromLatin1(scheme));
                info->setPalette(AppPalette::of(std::string(scheme) == "dark")); // the app's palette in that scheme
                info->grab().save(
                    QDir(artifactsDir())
                        .filePath(
                            QStringLiteral("text-fit-group-info-%1-%2-%3").arg(group).arg(shotName, QString::fromLatin1(scheme)) +
                            QStringLiteral(".png")));
            }
            info->close();
            settled();
        }
    }

    m->setLanguage(OLang::system);
    OFrameClock::pin(std::nullopt);
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(LanguagesAndSizes, TextFitTest,
                         ::testing::Values(FitCase{OLang::zhHans, 1200, 760}, FitCase{OLang::en, 1200, 760},
                                           FitCase{OLang::ja, 1200, 760}, FitCase{OLang::de, 1200, 760},
                                           FitCase{OLang::zhHans, RootView::windowMinWidth, RootView::windowMinHeight},
                                           FitCase{OLang::en, RootView::windowMinWidth, RootView::windowMinHeight},
                                           FitCase{OLang::ja, RootView::windowMinWidth, RootView::windowMinHeight},
                                           FitCase{OLang::de, RootView::windowMinWidth, RootView::windowMinHeight}),
                         caseName);
