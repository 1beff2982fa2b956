#include "app/LaunchMode.h"

#include <array>
#include <sstream>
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

struct UsageEntry {
    std::string_view option;
    std::string_view text;
};

// In the manual page's order, each with the first sentence the manual gives it.
constexpr std::array<UsageEntry, 8> kOptions{{
    {"--help, -h", "Prints the command's usage and ends, before anything else starts."},
    {"--version", "Prints the version and ends, before anything else starts."},
    {"--lang=language", "Shows the interface in language (zh-Hans, zh-Hant, en, ja, ko, de, fr, es, ru, pt-BR or it) instead "
                        "of the language chosen in the settings."},
    {"--open=page", "Opens the window on page, without the welcome."},
    {"--appearance=mode", "Sets the appearance to mode (light, dark or system) and keeps it in the settings."},
    {"--onboarding", "Shows the welcome, even when it was seen before."},
    {"--autoscan", "Starts the scan of each cleaning page and of the space map as soon as the page shows."},
    {"--scanpath=folder", "Makes the space map scan folder instead of the home folder."},
}};
constexpr std::array<UsageEntry, 11> kModes{{
    {"--deepscan", "Scans the user's home as the app's deep scan does and prints its report."},
    {"--diskbench", "Measures the read and write speed of the disk that holds the user's folders, printing the rates as "
                    "they are measured and then the outcome."},
    {"--probe-sensors", "Prints what every monitoring reader sees on this machine, section by section, to standard error."},
    {"--figures", "Prints the machine's figures as Ovra reads them, in the units of the standard tools (free, vmstat, ip, "
                  "lsblk), to lay beside them."},
    {"--selftest", "Runs each engine and service once against this machine and the user's home, reporting to standard error."},
    {"--icon", "Draws the app icon into $XDG_DATA_HOME/Ovra/ovra-icon."},
    {"--menubar", "Draws the tray's panels over fixed sample figures into the same folder."},
    {"--glyphs", "Draws strips of the tray's glyphs in each style into the same folder."},
    {"--shots", "Draws the main pages in their first state, in dark and light, into $XDG_DATA_HOME/Ovra/ovra-shots."},
    {"--layout", "Draws the window's building blocks over this machine's live figures into the same folder."},
    {"--liveshots", "Shows each live page, fed by this machine's services, in a window that never reaches the screen, and "
                    "captures it into the same folder."},
}};

// The toolkit's own command-line options, which its application object takes out of the
// arguments; the first group takes the next argument as its value.
constexpr std::array<std::string_view, 13> kToolkitValueOptions{
    "-platform", "-platformpluginpath", "-platformtheme",   "-plugin",      "-style",        "-stylesheet", "-session",
    "-display",  "-geometry",           "-qwindowgeometry", "-qwindowicon", "-qwindowtitle", "-name"};
constexpr std::array<std::string_view, 4> kToolkitFlags{"-reverse", "-nograb", "-dograb", "-sync"};

// Our options besides the modes: whole arguments, and those that carry their value after "=".
constexpr std::array<std::string_view, 5> kWindowFlags{"--help", "-h", "--version", "--onboarding", "--autoscan"};
constexpr std::array<std::string_view, 4> kValuePrefixes{"--lang=", "--open=", "--appearance=", "--scanpath="};

bool isOneOf(const QString& argument, auto&& texts) {
    for (const auto& text : texts)
        if (argument == QLatin1StringView(text.data(), static_cast<qsizetype>(text.size()))) return true;
    return false;
}

// The entry's text in lines of at most 80 columns, each indented by six spaces.
void appendEntry(std::ostringstream& out, const UsageEntry& entry) {
    out << "  " << entry.option << '\n';
    std::istringstream words{std::string(entry.text)};
    std::string line;
    for (std::string word; words >> word;) {
        if (!line.empty() && 6 + line.size() + 1 + word.size() > 80) {
            out << "      " << line << '\n';
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) out << "      " << line << '\n';
}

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

bool LaunchModes::asksForHelp(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (arguments[i] == QLatin1StringView("--help") || arguments[i] == QLatin1StringView("-h")) return true;
    return false;
}

std::optional<QString> LaunchModes::unknownOption(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const auto& a = arguments[i];
        if (!a.startsWith('-')) continue;
        if (isOneOf(a, kToolkitValueOptions)) {
            ++i;
            continue;
        }
        if (isOneOf(a, kToolkitFlags) || isOneOf(a, kWindowFlags)) continue;
        bool known = false;
        for (const auto prefix : kValuePrefixes)
            known = known || a.startsWith(QLatin1StringView(prefix.data(), static_cast<qsizetype>(prefix.size())));
        for (const auto& entry : kSwitches)
            known = known || a == QLatin1StringView(entry.second.data(), qsizetype(entry.second.size()));
        if (!known) return a;
    }
    return std::nullopt;
}

std::string LaunchModes::usage() {
    std::ostringstream out;
    out << "Usage: ovra [--lang=language]\n"
           "       ovra mode [--lang=language]\n"
           "       ovra --version\n"
           "       ovra --help\n\n"
           "Without a mode, ovra opens its window; a second start brings the running one to\n"
           "the front.\n\n"
           "Options:\n";
    for (const auto& entry : kOptions) appendEntry(out, entry);
    out << "\nModes (each does one job and ends with status 0 when it succeeded, 1 otherwise;\n"
           "the first five need no display):\n";
    for (const auto& entry : kModes) appendEntry(out, entry);
    return out.str();
}

} // namespace ovra
