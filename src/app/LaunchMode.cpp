#include "app/LaunchMode.h"

#include <array>
#include <utility>

namespace ovra {

namespace {

constexpr std::array<std::pair<LaunchMode, std::string_view>, 11> kSwitches{{
    {LaunchMode::shots, "--shots"},
    {LaunchMode::icon, "--icon"},
    {LaunchMode::menubar, "--menubar"},
    {LaunchMode::glyphs, "--glyphs"},
    {LaunchMode::layout, "--layout"},
    {LaunchMode::selftest, "--selftest"},
    {LaunchMode::probeSensors, "--probe-sensors"},
    {LaunchMode::deepscan, "--deepscan"},
    {LaunchMode::diskbench, "--diskbench"},
    {LaunchMode::liveshots, "--liveshots"},
    {LaunchMode::figures, "--figures"},
}};

} // namespace

std::optional<LaunchMode> LaunchModes::modeOf(const QStringList& arguments) {
    for (const auto& [mode, text] : kSwitches)
        if (arguments.contains(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())))) return mode;
    return std::nullopt;
}

std::optional<OLang> LaunchModes::languageOf(const QStringList& arguments) {
    static const QString prefix = QStringLiteral("--lang=");
    for (const auto& a : arguments)
        if (a.startsWith(prefix)) return OLang::fromRawValue(a.mid(prefix.size()).toStdString());
    return std::nullopt;
}

std::string_view LaunchModes::switchText(LaunchMode mode) {
    for (const auto& [m, text] : kSwitches)
        if (m == mode) return text;
    return {};
}

bool LaunchModes::isHeadless(LaunchMode mode) {
    return mode == LaunchMode::deepscan || mode == LaunchMode::diskbench || mode == LaunchMode::probeSensors ||
           mode == LaunchMode::selftest || mode == LaunchMode::figures;
}

} // namespace ovra
