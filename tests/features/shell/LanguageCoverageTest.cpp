// Every landed page, in a language other than the source one, shows no source (Simplified
// Chinese) text: a text that skipped its lookup, or whose key the language's table lacks, would
// show through here. Each page is also rendered per language for a look at texts that no longer fit.
#include "../WindowTestBase.h"
#include "app/PageFactory.h"
#include "design/locale/OLang.h"
#include "design/locale/OLocale.h"
#include "design/locale/StringsBundle.h"
#include "design/motion/OFrameClock.h"
#include "features/shell/DetailView.h"
#include "features/shell/MainWindow.h"
#include "features/shell/PageRoute.h"
#include "features/shell/RootView.h"
#include "features/shell/SidebarTile.h"
#include "features/shell/SidebarView.h"
#include "infrastructure/OvraEnvironment.h"
#include "infrastructure/cleaning/HistoryStore.h"
#include "testkit/Artifacts.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTextStream>

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <vector>

using namespace ovra;
using namespace ovra::test;

namespace {

using ovra::test::artifactsDir;

bool hasIdeograph(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF)) return true;
    }
    return false;
}

// A language's compiled-in table: source text -> translation.
std::map<QString, QString> compiledTable(std::string_view language) {
    StringsBundle::builtIn(); // registers the resources
    QFile file(QStringLiteral(":/Ovra_DesignSystem.bundle/%1.lproj/Localizable.json")
                   .arg(QString::fromUtf8(language.data(), qsizetype(language.size()))));
    std::map<QString, QString> out;
    if (!file.open(QIODevice::ReadOnly)) return out;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = object.begin(); it != object.end(); ++it) out.emplace(it.key(), it.value().toString());
    return out;
}

// One visible text of the window and where it shows.
struct Shown {
    QString text;
    QString where;
};

QString describe(const QWidget* w) {
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty()) name += QLatin1Char('#') + w->objectName();
    return name;
}

std::vector<Shown> shownTexts(QWidget& window) {
    std::vector<Shown> out;
    const auto add = [&out](const QString& text, const QWidget* w, const char* what) {
        if (!text.trimmed().isEmpty()) out.push_back({text, describe(w) + QLatin1Char(' ') + QLatin1String(what)});
    };
    add(window.windowTitle(), &window, "window title");
    for (auto* w : window.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&window)) continue;
        if (auto* label = qobject_cast<QLabel*>(w)) add(label->text(), w, "text");
        if (auto* button = qobject_cast<QAbstractButton*>(w)) add(button->text(), w, "text");
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            add(edit->text(), w, "text");
            add(edit->placeholderText(), w, "placeholder");
        }
        add(w->toolTip(), w, "tooltip");
        add(w->accessibleName(), w, "accessible name");
        if (w->isWindow() && w != &window) add(w->windowTitle(), w, "window title");
    }
    return out;
}

// Plain-text labels drawn narrower (one line) or lower (wrapped) than their text needs.
std::vector<QLabel*> clippedLabels(QWidget& window) {
    std::vector<QLabel*> out;
    for (auto* label : window.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&window) || label->text().isEmpty() || label->textFormat() == Qt::RichText) continue;
        const QRect room = label->contentsRect();
        if (room.width() <= 0) continue;
        const bool clipped = label->wordWrap() ? label->heightForWidth(label->width()) > label->height() + 1
                                               : label->fontMetrics().horizontalAdvance(label->text()) > room.width() + 1;
        if (clipped) out.push_back(label);
    }
    return out;
}

// Texts drawn narrower or lower than they need: not a failure here (a one-line label may
// elide on purpose), but listed next to the screenshots for the review of each language.
QStringList tightTexts(QWidget& window) {
    QStringList out;
    for (auto* label : clippedLabels(window)) out << describe(label) + QStringLiteral(": ") + label->text();
    for (auto* button : window.findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(&window) || button->text().isEmpty()) continue;
        if (button->width() + 1 < button->sizeHint().width())
            out << describe(button) + QStringLiteral(" (button): ") + button->text();
    }
    return out;
}

class LanguageCoverageTest : public WindowTestBase {};

} // namespace

TEST_F(LanguageCoverageTest, LandedPagesShowNoSourceTextInEnglishJapaneseAndGerman) {
    // Language names are shown in their own script in every language.
    const QStringList ownNames{QStringLiteral("简体中文"), QStringLiteral("繁體中文"), QStringLiteral("日本語")};
    OFrameClock::pin(1000);
    // The frame clock only moves forward, across languages too: a page's entrance animation
    // started at a later time than the one pinned would still be at its first frame.
    int frame = 1010;
    // The source language too: its texts are expected, its pages are drawn and checked alike.
    for (const OLang lang : {OLang(OLang::en), OLang(OLang::ja), OLang(OLang::de), OLang(OLang::zhHans)}) {
        const QString id = QString::fromUtf8(lang.id().data(), qsizetype(lang.id().size()));
        SCOPED_TRACE(id.toStdString());
        // For Japanese, kanji are expected: a source text is caught as an exact key the
        // Japanese table translates differently, or a longer key (a fragment) inside a text.
        std::map<QString, QString> sourceShown;
        if (lang == OLang::ja) {
            for (const auto& [key, text] : compiledTable("ja"))
                if (text != key && hasIdeograph(key)) sourceShown.emplace(key, text);
            ASSERT_FALSE(sourceShown.empty());
        }
        const auto showsSource = [&](const QString& text) -> bool {
            if (lang == OLang::zhHans || ownNames.contains(text.trimmed())) return false;
            if (lang != OLang::ja) return hasIdeograph(text);
            if (sourceShown.count(text.trimmed())) return true;
            for (const auto& [key, _] : sourceShown)
                if (key.size() >= 5 && text.contains(key)) return true;
            return false;
        };

        auto m = model();
        // The settings page lists the cleaning history: records other tests left hold their
        // own test names, not texts of the program.
        m->env()->history()->clear();
        m->setLanguage(lang);
        MainWindow window(*m);
        window.root()->setDetailSetup([](DetailView& detail) { detail.setPageFactory(&buildPage); });
        window.resize(1080, 720);
        window.show();
        settle();

        std::vector<std::optional<ModuleID>> pages;
        for (auto* tile : window.root()->sidebar()->tiles()) pages.push_back(tile->meta().id);
        pages.push_back(ModuleID::settings);
        QStringList tight;
        int landed = 0;
        for (const auto& selection : pages) {
            SCOPED_TRACE(selection->rawValue);
            m->setSelection(selection);
            settle();
            auto* detail = window.root()->detail();
            QWidget* page = detail->page();
            ASSERT_NE(page, nullptr);
            // The stand-in of a page not built yet shows only the module's name.
            if (page->inherits("ovra::OEmptyState") && page->findChildren<QAbstractButton*>().isEmpty()) continue;
            ++landed;
            OFrameClock::pin(++frame);
            for (auto* ticker : window.findChildren<OTicker*>()) ticker->kick();
            settle();
            // A page's background results may have landed in the last turn: lay out what they
            // changed before the texts are measured.
            for (int i = 0; i < 4; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            for (const auto& shown : shownTexts(window))
                EXPECT_FALSE(showsSource(shown.text)) << shown.where.toStdString() << ": " << shown.text.toStdString();
            const QString name = QStringLiteral("lang-%1-%2.png").arg(id, QString::fromStdString(selection->rawValue));
            EXPECT_TRUE(window.grab().toImage().save(QDir(artifactsDir()).filePath(name)));
            // A wrapped text is never meant to lose lines.
            for (auto* label : clippedLabels(window))
                EXPECT_FALSE(label->wordWrap())
                    << "wrapped text cut off: " << describe(label).toStdString() << ": " << label->text().toStdString();
            for (const auto& line : tightTexts(window))
                tight << QString::fromStdString(selection->rawValue) + QStringLiteral(" · ") + line;
        }
        EXPECT_GT(landed, 3);
        tight.removeDuplicates();
        QFile list(QDir(artifactsDir()).filePath(QStringLiteral("lang-%1-tight-texts.txt").arg(id)));
        if (list.open(QIODevice::WriteOnly | QIODevice::Truncate)) QTextStream(&list) << tight.join(QLatin1Char('\n')) << '\n';
        m->setLanguage(OLang::system);
    }
    OFrameClock::pin(std::nullopt);
}
