#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace ovra {

enum class OColorScheme { light, dark };

// The appearance choice, stored under "ovra.appearance" by its raw value.
enum class AppAppearance { system, light, dark };

struct AppAppearanceInfo {
    static constexpr AppAppearance allCases[] = {AppAppearance::system, AppAppearance::light, AppAppearance::dark};
    static std::string rawValue(AppAppearance a);
    // Exactly "system", "light" or "dark" (case-sensitive).
    static std::optional<AppAppearance> fromRaw(std::string_view raw);
    // The scheme the choice imposes; none for system.
    static std::optional<OColorScheme> colorScheme(AppAppearance a);
    static std::string icon(AppAppearance a);
};

// The appearance views draw in. Called on the GUI thread.
class OAppearance {
public:
    static constexpr const char* settingsKey = "ovra.appearance";
    // Dynamic property a widget sets ("light" or "dark") to force a scheme on its subtree.
    static constexpr const char* schemeProperty = "oColorScheme";

    static AppAppearance choice();
    // Stores the choice and repaints every widget.
    static void setChoice(AppAppearance a);

    // Where "system" asks the desktop (the platform's portal reader); without an answer the
    // application palette's lightness decides.
    using SystemSchemeProvider = std::function<std::optional<OColorScheme>()>;
    static void setSystemSchemeProvider(SystemSchemeProvider provider);
    static OColorScheme systemScheme();

    static bool isDark();
    // The scheme forced on w or an ancestor, else the app-wide one.
    static bool isDark(const QWidget* w);
};

} // namespace ovra
