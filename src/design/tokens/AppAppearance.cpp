/*
 * Keeps the chosen appearance and an optional source for the system's scheme, and answers whether
 * to paint dark or light. Both setters store their value first and then refresh the palette and
 * the widgets. A widget's answer comes from its nearest ancestor with a usable scheme property,
 * then from the choice, then from the system.
 */
#include "design/tokens/AppAppearance.h"

#include "design/tokens/AppPalette.h"

#include <QApplication>
#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace ovra {

namespace {

struct State {
    AppAppearance choice = AppAppearance::system;
    OAppearance::SystemSchemeProvider provider;
};

State& state() {
    static State s;
    return s;
}

void repaintAll() {
    // Without a widget application there is nothing to repaint, but a value set that early is
    // still stored.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    // The toolkit's own widgets take the colours of the appearance now in force.
    AppPalette::apply();
    for (QWidget* w : QApplication::allWidgets()) w->update();
}

} // namespace

std::string AppAppearanceInfo::rawValue(AppAppearance a) {
    switch (a) {
    case AppAppearance::light: return "light";
    case AppAppearance::dark: return "dark";
    case AppAppearance::system: break;
    }
    return "system";
}

std::optional<AppAppearance> AppAppearanceInfo::fromRaw(std::string_view raw) {
    // Matching goes through rawValue, so the two directions cannot drift apart. It is exact:
    // "Dark" gives nullopt.
    for (AppAppearance a : allCases)
        if (rawValue(a) == raw) return a;
    return std::nullopt;
}

std::optional<OColorScheme> AppAppearanceInfo::colorScheme(AppAppearance a) {
    switch (a) {
    case AppAppearance::light: return OColorScheme::light;
    case AppAppearance::dark: return OColorScheme::dark;
    case AppAppearance::system: break;
    }
    return std::nullopt;
}

// The names must match keys registered by addInterfaceSymbols.
std::string AppAppearanceInfo::icon(AppAppearance a) {
    switch (a) {
    case AppAppearance::light: return "sun.max.fill";
    case AppAppearance::dark: return "moon.fill";
    case AppAppearance::system: break;
    }
    return "circle.lefthalf.filled";
}

AppAppearance OAppearance::choice() { return state().choice; }

void OAppearance::setChoice(AppAppearance a) {
    state().choice = a;
    repaintAll();
}

void OAppearance::setSystemSchemeProvider(SystemSchemeProvider provider) {
    state().provider = std::move(provider);
    repaintAll();
}

// The provider comes first; if it is unset or returns nothing, the desktop's window colour
// decides, dark below a lightness of 128. Without a GUI application the result is light.
OColorScheme OAppearance::systemScheme() {
    if (state().provider)
        if (auto s = state().provider()) return *s;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return AppPalette::desktop().color(QPalette::Window).lightness() < 128 ? OColorScheme::dark : OColorScheme::light;
    return OColorScheme::light;
}

bool OAppearance::isDark() {
    auto forced = AppAppearanceInfo::colorScheme(state().choice);
    return (forced ? *forced : systemScheme()) == OColorScheme::dark;
}

bool OAppearance::isDark(const QWidget* w) {
    // The walk includes w itself, and a null w goes straight to the global answer. Values other
    // than "dark" and "light" are passed over and the search continues with the parent.
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        // The scheme is only ever a dynamic property: the class's own properties (a string
        // search through every class of the widget) are not asked for at each paint.
        const QList<QByteArray> names = p->dynamicPropertyNames();
        if (names.isEmpty() || !names.contains(QByteArrayView(schemeProperty))) continue;
        const QVariant v = p->property(schemeProperty);
        if (!v.isValid()) continue;
        const QString s = v.toString();
        if (s == QLatin1String("dark")) return true;
        if (s == QLatin1String("light")) return false;
    }
    return isDark();
}

} // namespace ovra
