#include "features/cleaning/CleaningSymbols.h"

#include "design/symbols/OSymbol.h"

#include <array>
#include <utility>

namespace ovra {

namespace {

// Names used by the scanners, the definitions and these screens that the set lacks.
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> aliases{{
    {"hand.raised", "lock.shield.fill"},
    {"binoculars", "magnifyingglass"},
    {"arrow.uturn.backward.circle", "arrow.triangle.2.circlepath"},
    {"clock.arrow.circlepath", "arrow.triangle.2.circlepath"},
    {"exclamationmark.shield", "exclamationmark.triangle.fill"},
    {"icloud.and.arrow.down", "arrow.down"},
    {"shippingbox", "archivebox.fill"},
    {"doc.text", "doc.fill"},
    {"text.cursor", "doc.fill"},
    {"globe", "network"},
    {"hammer", "wrench.and.screwdriver"},
    {"terminal", "desktopcomputer"},
    {"iphone", "laptopcomputer"},
    {"clock", "gauge.with.needle"},
}};

} // namespace

std::string drawableSymbol(std::string_view name) {
    if (OSymbol::has(name)) return std::string(name);
    // An alias counts only if its target can be drawn; otherwise the search goes on with the
    // original name.
    for (const auto& [from, to] : aliases)
        if (from == name && OSymbol::has(to)) return std::string(to);
    constexpr std::string_view fill = ".fill";
    const bool filled = name.size() > fill.size() && name.substr(name.size() - fill.size()) == fill;
    const std::string other = filled ? std::string(name.substr(0, name.size() - fill.size())) : std::string(name) + ".fill";
    if (OSymbol::has(other)) return other;
    // Cuts one dotted part from the end per turn: "a.b.c" tries "a.b", "a.b.fill", "a" and
    // "a.fill", then stops as no dot is left.
    for (std::string stem(name); stem.find('.') != std::string::npos;) {
        stem.erase(stem.rfind('.'));
        if (OSymbol::has(stem)) return stem;
        if (OSymbol::has(stem + ".fill")) return stem + ".fill";
    }
    return "folder.fill";
}

} // namespace ovra
