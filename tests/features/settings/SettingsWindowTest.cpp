// The language picker of the settings page inside the real main window: the whole window is
// built again in the new language.
#include "../WindowTestBase.h"
#include "app/PageFactory.h"
#include "design/locale/OLocale.h"
#include "design/locale/StringsBundle.h"
#include "features/shell/DetailView.h"
#include "features/shell/MainWindow.h"
#include "features/shell/RootView.h"
#include "features/shell/SidebarTile.h"
#include "features/shell/SidebarView.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>

namespace ovra {
namespace {

using test::WindowTestBase;

// A small English table in place of the compiled-in ones, restored afterwards.
class EnglishTable {
public:
    // Writes root/strings/en.lproj/Localizable.json, then installs a bundle rooted at the strings
    // folder, one level above en.lproj. The file is closed first so that its buffered bytes are on
    // disk before a bundle is pointed at them.
    explicit EnglishTable(const std::filesystem::path& root) {
        const QString folder = QString::fromStdString((root / "strings" / "en.lproj").string());
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/Localizable.json"));
        file.open(QIODevice::WriteOnly);
        file.write(R"({"系统垃圾": "System Junk", "设置": "Settings", "外观、权限与关于": "Appearance, permissions and about",
                      "阈值告警": "Threshold alerts", "语言": "Language", "清理规则库": "Rule library"})");
        file.close();
        OLocale::setBundle(std::make_shared<StringsBundle>(QString::fromStdString((root / "strings").string())));
    }
    ~EnglishTable() { OLocale::setBundle(nullptr); }
};

// Asks isVisibleTo(root), not isVisible(), so the answer depends on what is hidden below root; a
// label merely scrolled out of view still counts.
QStringList visibleLabelTexts(const QWidget* root) {
    QStringList out;
    for (const QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root)) out << label->text();
    return out;
}

class SettingsWindowTest : public WindowTestBase {};

TEST_F(SettingsWindowTest, PickingALanguageRebuildsTheWholeWindowInIt) {
    // Declared before the model and the window, so it is destroyed after them and the table
    // outlasts every widget that shows its texts.
    const EnglishTable table(f.dir.path());
    OLocale::setCurrent(OLang::zhHans);
    auto m = model();
    m->setLanguage(OLang::zhHans);
    MainWindow window(*m);
    // Set before the settings page is selected. The page built after the switch must come from
    // buildPage too, or it would hold no picker to check.
    window.root()->setDetailSetup([](DetailView& detail) { detail.setPageFactory(&buildPage); });
    window.resize(1080, 720);
    window.show();
    m->setSelection(ModuleID::settings);
    settle();

    // A QPointer turns null when its widget is deleted, which is how the old page is later seen to
    // be gone; a raw pointer would dangle.
    QPointer<QWidget> page = window.findChild<QWidget*>(QStringLiteral("SettingsView"));
    ASSERT_FALSE(page.isNull());
    EXPECT_TRUE(visibleLabelTexts(page).contains(QStringLiteral("外观、权限与关于")));
    EXPECT_TRUE(visibleLabelTexts(page).contains(QStringLiteral("阈值告警")));
    EXPECT_EQ(window.root()->sidebar()->tile(ModuleID::systemJunk)->text(), QStringLiteral("系统垃圾"));

    auto* picker = page->findChild<QComboBox*>(QStringLiteral("languagePicker"));
    ASSERT_NE(picker, nullptr);
    // Looked up by the stored id, not the shown name; findData gives -1 when nothing matches.
    const int en = picker->findData(QStringLiteral("en"));
    ASSERT_GE(en, 0);
    picker->setCurrentIndex(en);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the test
    // emits it itself.
    emit picker->activated(en);
    settle();

    // Sidebar and page are new, the settings page still the one shown, every text English.
    EXPECT_TRUE(page.isNull());
    EXPECT_EQ(m->selection(), ModuleID::settings);
    // Theme id and language id joined by a hyphen.
    EXPECT_EQ(window.root()->identity(), QStringLiteral("aurora-en"));
    EXPECT_EQ(window.root()->sidebar()->tile(ModuleID::systemJunk)->text(), QStringLiteral("System Junk"));
    QWidget* rebuilt = window.findChild<QWidget*>(QStringLiteral("SettingsView"));
    ASSERT_NE(rebuilt, nullptr);
    const QStringList texts = visibleLabelTexts(rebuilt);
    for (const char* english : {"Settings", "Appearance, permissions and about", "Threshold alerts", "Language", "Rule library"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(english))) << english;
    // A leftover Chinese label beside the English ones would pass the contains checks above.
    for (const QString& text : texts) EXPECT_NE(text, QStringLiteral("外观、权限与关于"));
    // The new picker shows the language in use.
    auto* newPicker = rebuilt->findChild<QComboBox*>(QStringLiteral("languagePicker"));
    ASSERT_NE(newPicker, nullptr);
    EXPECT_EQ(newPicker->currentData().toString(), QStringLiteral("en"));
    // The pick must reach the process-wide locale, not only the model and the widgets.
    EXPECT_EQ(OLocale::current(), OLang(OLang::en));
}

} // namespace
} // namespace ovra
