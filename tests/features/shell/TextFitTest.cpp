// Every page of the main window, and the onboarding over it, in the source language and three
// others at the default and the minimum window size: no visible text is wider (one line) or
// taller (wrapped) than its widget, a button is never narrower than its title, no text runs
// outside the widgets that hold it, no two texts of one parent overlap, letters are drawn from
// the faces of the language (Latin from the Latin face, Han from the region's family), and no
// holder cuts off the shadow of a card or panel or the glow of a button.
#include "testkit/Artifacts.h"
#include "../ShadowCheck.h"
#include "../WindowTestBase.h"
#include "app/PageFactory.h"
#include "design/OFont.h"
#include "design/OFrameClock.h"
#include "design/core/OLang.h"
#include "features/shell/DetailView.h"
#include "features/shell/MainWindow.h"
#include "features/shell/RootView.h"
#include "features/shell/SidebarTile.h"
#include "features/shell/SidebarView.h"
#include "infrastructure/OvraEnvironment.h"
#include "infrastructure/cleaning/HistoryStore.h"

#include <QAbstractButton>
#include <QDir>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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
            const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
            const QRect need = label->fontMetrics().boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), 0, label->text());
            if (label->wordWrap() ? label->heightForWidth(label->width()) > label->height() + 1 : need.width() > room.width() + 1)
                flag(w, "is cut");
        } else if (w->sizeHint().width() > w->width() + 1) {
            flag(w, "is elided");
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
                if (overlap.width() > 1 && overlap.height() > 1) flag(texts[j], qPrintable(QStringLiteral("overlaps ") + describe(texts[i])));
            }
    return out;
}

// Visible labels whose letters are not drawn from the faces of the interface language: Latin
// letters from a Latin face, Han, kana and hangul from the CJK family of the language's region
// (after the languages of earlier cases were drawn in the same process).
QStringList wrongFaces(QWidget& window) {
    const QString region = oFontFamilies(OFont::language(), OFontDesign::standard).last().section(QLatin1Char(' '), -1);
    if (!QFontDatabase::hasFamily(QStringLiteral("Noto Sans CJK ") + region) || !QFontDatabase::hasFamily(QStringLiteral("Noto Sans")))
        return {}; // the families are not installed: nothing to tell apart
    QStringList out;
    for (auto* label : window.findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty() || label->textFormat() == Qt::RichText) continue;
        const QString text = label->text();
        const bool latin = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter() && c.script() == QChar::Script_Latin; });
        const bool cjk = std::any_of(text.begin(), text.end(), [](QChar c) {
            return c.script() == QChar::Script_Han || c.script() == QChar::Script_Hiragana || c.script() == QChar::Script_Katakana ||
                   c.script() == QChar::Script_Hangul;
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
            if (!family.contains(QLatin1String(" CJK "))) latinFace = true;
            else if (family.endsWith(QLatin1Char(' ') + region)) regionFace = true;
            else other << family;
        }
        if ((latin && !latinFace) || (cjk && !regionFace) || !other.isEmpty())
            out << describe(label) + QStringLiteral(" drawn from the wrong faces: ") + text;
    }
    return out;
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
        for (const QString& line : misfits(window) + wrongFaces(window) + clippedShadows(window)) found << page + QStringLiteral(" · ") + line;
        // The pages whose texts change most with the language are kept to be looked at.
        if (page != QLatin1String("onboarding") && page != QLatin1String("settings")) return;
        // Drawn once every entrance and fade has ended.
        OFrameClock::pin(now += 10);
        for (auto* ticker : window.findChildren<OTicker*>()) ticker->kick();
        settled();
        window.grab().save(QDir(ovra::test::artifactsDir())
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
    m->setLanguage(OLang::system);
    OFrameClock::pin(std::nullopt);
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    LanguagesAndSizes, TextFitTest,
    ::testing::Values(FitCase{OLang::zhHans, 1200, 760}, FitCase{OLang::en, 1200, 760}, FitCase{OLang::ja, 1200, 760},
                      FitCase{OLang::de, 1200, 760}, FitCase{OLang::zhHans, RootView::windowMinWidth, RootView::windowMinHeight},
                      FitCase{OLang::en, RootView::windowMinWidth, RootView::windowMinHeight},
                      FitCase{OLang::ja, RootView::windowMinWidth, RootView::windowMinHeight},
                      FitCase{OLang::de, RootView::windowMinWidth, RootView::windowMinHeight}),
    caseName);
