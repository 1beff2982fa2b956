#include "platform/desktop/DesktopEntry.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

namespace ovra {
namespace {

// Names in the reader's language, by the freedesktop fallback: lang_COUNTRY@MODIFIER,
// lang_COUNTRY, lang@MODIFIER, lang, then the plain key.
TEST(DesktopEntry, LocalizedNamesFallBackAsFreedesktopSays) {
    test::TempDir dir;
    const auto entry = readDesktopEntry(dir.write("chromium.desktop", "[Desktop Entry]\n"
                                                                      "Type=Application\n"
                                                                      "Name=Chromium Web Browser\n"
                                                                      "Name[zh_CN]=Chromium 网页浏览器\n"
                                                                      "Name[zh]=Chromium 浏览器\n"
                                                                      "Name[sr]=Хромијум\n"
                                                                      "Name[sr@latin]=Hromijum\n"
                                                                      "Name[sr_ME@latin]=Hromijum ME\n"
                                                                      "Name[de_AT]=\n"
                                                                      "Name[de]=Chromium-Webbrowser\n"
                                                                      "Comment=Access the Internet\n"
                                                                      "Comment[zh_CN]=访问互联网\n"
                                                                      "Exec=chromium %U\n"));
    ASSERT_TRUE(entry);
    struct Case {
        const char* locale;
        const char* name;
    };
    const Case cases[] = {
        {"zh_CN", "Chromium 网页浏览器"},
        {"zh_CN.UTF-8", "Chromium 网页浏览器"},
        {"zh_TW", "Chromium 浏览器"}, // no zh_TW: zh
        {"zh", "Chromium 浏览器"},
        {"en", "Chromium Web Browser"}, // no en: the plain key
        {"en_US.UTF-8", "Chromium Web Browser"},
        {"sr_RS@latin", "Hromijum"},          // no sr_RS@latin nor sr_RS: sr@latin
        {"sr_ME.UTF-8@latin", "Hromijum ME"}, // the full name first
        {"sr_RS", "Хромијум"},
        {"sr@ijekavian", "Хромијум"},
        {"de_AT", "Chromium-Webbrowser"}, // an empty translation falls through
        {"C", "Chromium Web Browser"},
        {"", "Chromium Web Browser"},
    };
    for (const auto& c : cases) EXPECT_EQ(entry->localizedValue("Name", c.locale), c.name) << c.locale;
    EXPECT_EQ(entry->localizedValue("Comment", "zh_CN"), "访问互联网");
    EXPECT_EQ(entry->localizedValue("Comment", "de"), "Access the Internet");
    EXPECT_EQ(entry->value("Name"), "Chromium Web Browser");
    EXPECT_EQ(entry->localizedValue("GenericName", "zh_CN"), "");
}

// What the user knows as an app on a desktop: settings dialogs and entries another desktop
// shows are left out.
TEST(DesktopEntry, UserApplicationsOfTheRunningDesktop) {
    test::TempDir dir;
    struct Case {
        const char* lines;
        std::vector<std::string> desktops;
        bool userApp;
    };
    const Case cases[] = {
        {"Exec=mousepad %F\nCategories=Utility;TextEditor;GTK;\n", {"XFCE"}, true},
        {"Exec=xfce4-panel --preferences\nCategories=XFCE;GTK;Settings;DesktopSettings;X-XFCE-SettingsDialog;"
         "X-XFCE-PersonalSettings;\nOnlyShowIn=XFCE;\n",
         {"XFCE"},
         false},
        {"Exec=xfce4-display-settings\nCategories=Settings;X-XFCE-HardwareSettings;\n", {"XFCE"}, false},
        {"Exec=gnome-control-center wifi\nCategories=GTK;GNOME;Settings;X-GNOME-Settings-Panel;\n", {"GNOME"}, false},
        {"Exec=tweaks\nCategories=Settings;DesktopSettings;\n", {"GNOME"}, false},
        {"Exec=blueman-manager\nCategories=Settings;HardwareSettings;\n", {"XFCE"}, true},
        {"Exec=thunar-only\nOnlyShowIn=XFCE;\n", {"XFCE"}, true},
        {"Exec=thunar-only\nOnlyShowIn=XFCE;\n", {"ubuntu", "GNOME"}, false},
        {"Exec=thunar-only\nOnlyShowIn=XFCE;\n", {}, false},
        {"Exec=gnome-only\nOnlyShowIn=GNOME;Unity;\n", {"ubuntu", "GNOME"}, true},
        {"Exec=not-kde\nNotShowIn=KDE;\n", {"KDE"}, false},
        {"Exec=not-kde\nNotShowIn=KDE;\n", {"xfce"}, true},
        {"Exec=hidden\nNoDisplay=true\n", {"XFCE"}, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        const auto entry = readDesktopEntry(dir.write("e" + std::to_string(n++) + ".desktop",
                                                      std::string("[Desktop Entry]\nType=Application\nName=X\n") + c.lines));
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->isUserApplication(c.desktops), c.userApp) << c.lines;
    }
}

} // namespace
} // namespace ovra
