/*
 * Sorts a command line into what a start can act on: a one-job mode, a language, a call for help,
 * options meant for a running copy, or a reason to refuse. Fixed tables drive both the matching
 * and the usage text, so what happens to an option follows from the tables that hold it. The
 * functions keep no state and read the argument list afresh on each call. Mode and language
 * lookups pass over bad input silently; the refusal check reports it, and hands the offending
 * argument whole to the message builder, which parses it again to list the accepted values.
 */
#include "app/LaunchMode.h"

#include "design/tokens/AppAppearance.h"
#include "domain/ModuleID.h"

#include <QFileInfo>

#include <array>
#include <sstream>
#include <utility>

namespace ovra {

namespace {

// The row order decides which mode wins when several are given, because modeOf walks this table
// and not the arguments: "--figures --shots" starts shots. The size must match the rows, since a
// larger one still compiles and leaves a row with an empty option text.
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

// The text is one run of words without layout: appendEntry splits it at white space and wraps it
// again, so line breaks or double spaces written here would be lost.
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
// Serves the usage text only; a mode is recognised through kSwitches, so a new one needs a row in
// both. The first five rows must stay the modes that isHeadless names, because usage() says that
// the first five need no display.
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
// These stand alone, so the argument after one is checked in its own right.
constexpr std::array<std::string_view, 4> kToolkitFlags{"-reverse", "-nograb", "-dograb", "-sync"};
// The style options also take their value after "=".
constexpr std::array<std::string_view, 2> kToolkitValuePrefixes{"-style=", "-stylesheet="};

// Our options besides the modes: whole arguments, and those that carry their value after "=".
constexpr std::array<std::string_view, 5> kWindowFlags{"--help", "-h", "--version", "--onboarding", "--autoscan"};
// The "=" belongs to the prefix, so a bare "--lang" is refused as unknown. A prefix added here
// also needs a branch in knownValue, which otherwise accepts whatever value it carries.
constexpr std::array<std::string_view, 4> kValuePrefixes{"--lang=", "--open=", "--appearance=", "--scanpath="};
// What a second start hands to the running copy, and what acts only while the app starts.
constexpr std::array<std::string_view, 3> kHandedOverPrefixes{"--lang=", "--open=", "--appearance="};
// Compared as a whole argument, unlike the prefixes above, because it carries no value.
constexpr std::string_view kHandedOverFlag = "--onboarding";
// Options under this prefix and the flag below are left out of what handedOver returns; a second
// start names them on standard error instead.
constexpr std::string_view kStartOnlyPrefix = "--scanpath=";
constexpr std::string_view kStartOnlyFlag = "--autoscan";

// The pages "--open=" names, in the manual page's order.
const std::array<const ModuleID*, 19> kPages{
    &ModuleID::smartScan,  &ModuleID::systemJunk,  &ModuleID::largeFiles, &ModuleID::trash,         &ModuleID::spaceMap,
    &ModuleID::duplicates, &ModuleID::uninstaller, &ModuleID::privacy,    &ModuleID::optimization,  &ModuleID::maintenance,
    &ModuleID::malware,    &ModuleID::monitor,     &ModuleID::hardware,   &ModuleID::similarImages, &ModuleID::appUpdater,
    &ModuleID::shredder,   &ModuleID::diskSpeed,   &ModuleID::deepScan,   &ModuleID::settings,
};

// A view over the table's own characters, without a copy. Each byte is read as one Latin-1
// character, so the option texts have to stay plain ASCII.
QLatin1StringView latin1(std::string_view text) { return QLatin1StringView(text.data(), static_cast<qsizetype>(text.size())); }

// The prefixes come as auto&& because each table is an array type of its own size.
bool startsWithOneOf(const QString& argument, auto&& prefixes) {
    for (const auto& prefix : prefixes)
        if (argument.startsWith(latin1(prefix))) return true;
    return false;
}

// A toolkit option as the toolkit reads it: Qt's two-dash form "--platform" is "-platform".
QString toolkitForm(const QString& argument) { return argument.startsWith(QLatin1StringView("--")) ? argument.mid(1) : argument; }

// Whether one of our options that carry a value knows the value it was given.
bool knownValue(const QString& argument) {
    // Everything after the first "=", later ones included: "--scanpath=/data/a=b" gives
    // "/data/a=b".
    const auto value = argument.section('=', 1);
    if (argument.startsWith(QLatin1StringView("--lang="))) return OLang::fromRawValue(value.toStdString()).has_value();
    if (argument.startsWith(QLatin1StringView("--appearance=")))
        return AppAppearanceInfo::fromRaw(value.toStdString()).has_value();
    if (argument.startsWith(QLatin1StringView("--open="))) {
        // The page name must match exactly, including its case.
        for (const auto* page : kPages)
            if (value == QString::fromStdString(page->rawValue)) return true;
        return false;
    }
    // A relative folder is looked up from the current directory, and a link to a folder passes
    // because isDir follows links.
    if (argument.startsWith(QLatin1StringView("--scanpath="))) return !value.isEmpty() && QFileInfo(value).isDir();
    // Reached by arguments without a checked value; they count as good, so a caller has to test
    // for the prefix first.
    return true;
}

// The values an option of ours knows, for its refusal; empty for the scan folder.
std::string knownValues(const QString& argument) {
    std::string list;
    // The separator goes before each value but the first, so two values a and b read "a, b".
    const auto add = [&](std::string_view value) { list += (list.empty() ? "" : ", ") + std::string(value); };
    if (argument.startsWith(QLatin1StringView("--lang=")))
        for (const auto lang : OLang::allCases()) add(lang.rawValue());
    if (argument.startsWith(QLatin1StringView("--appearance=")))
        for (const auto mode : {AppAppearance::light, AppAppearance::dark, AppAppearance::system})
            add(AppAppearanceInfo::rawValue(mode));
    if (argument.startsWith(QLatin1StringView("--open=")))
        for (const auto* page : kPages) add(page->rawValue);
    // Still empty for "--scanpath=", which is how refusalMessage knows to speak of a folder.
    return list;
}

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
        // Counts the indent, the line so far, a space and the next word. With 60 characters on the
        // line, a word of 13 makes exactly 80 and stays, while one of 14 makes 81 and starts a new
        // line. A word too long for any line gets its own and runs over, and the empty check keeps
        // a blank line from being written before it. Sizes are bytes, which equal columns only for
        // ASCII text.
        if (!line.empty() && 6 + line.size() + 1 + word.size() > 80) {
            out << "      " << line << '\n';
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    // The loop writes a line only when the next word overflows it, so the last one is still
    // waiting here.
    if (!line.empty()) out << "      " << line << '\n';
}

} // namespace

// The option must be the whole argument: "--shots=1" selects no mode.
std::optional<LaunchMode> LaunchModes::modeOf(const QStringList& arguments) {
    for (const auto& [mode, text] : kSwitches)
        if (arguments.contains(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())))) return mode;
    return std::nullopt;
}

std::optional<OLang> LaunchModes::languageOf(const QStringList& arguments) {
    static const QString prefix = QStringLiteral("--lang=");
    // The first "--lang=" decides even when its value is unknown: "--lang=xx --lang=de" gives
    // none, not German.
    for (const auto& a : arguments)
        if (a.startsWith(prefix)) return OLang::fromRawValue(a.mid(prefix.size()).toStdString());
    return std::nullopt;
}

std::string_view LaunchModes::switchText(LaunchMode mode) {
    for (const auto& [m, text] : kSwitches)
        if (m == mode) return text;
    // A mode without a row in kSwitches gives an empty text.
    return {};
}

bool LaunchModes::isHeadless(LaunchMode mode) {
    return mode == LaunchMode::deepscan || mode == LaunchMode::diskbench || mode == LaunchMode::probeSensors ||
           mode == LaunchMode::selftest || mode == LaunchMode::figures;
}

bool LaunchModes::asksForHelp(const QStringList& arguments) {
    // Starts at 1 because the first entry is the program's own name; the loops below do the same.
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (arguments[i] == QLatin1StringView("--help") || arguments[i] == QLatin1StringView("-h")) return true;
    return false;
}

std::optional<QString> LaunchModes::unknownOption(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const auto& a = arguments[i];
        // Words without a dash are left to refusal, which reports them as stray.
        if (!a.startsWith('-')) continue;
        const QString toolkit = toolkitForm(a);
        if (isOneOf(toolkit, kToolkitValueOptions)) {
            // Steps over the option's value, so that one beginning with a dash is not taken for an
            // option. When the option comes last, the index just passes the end and the loop
            // stops.
            ++i;
            continue;
        }
        // Toolkit options are compared in their one-dash form, ours as typed: "--sync" passes as
        // "-sync", but "-onboarding" is unknown.
        if (isOneOf(toolkit, kToolkitFlags) || startsWithOneOf(toolkit, kToolkitValuePrefixes) || isOneOf(a, kWindowFlags))
            continue;
        // Only the prefix counts here, so "--lang=xx" is known; refusal judges the value.
        bool known = startsWithOneOf(a, kValuePrefixes);
        for (const auto& entry : kSwitches) known = known || a == latin1(entry.second);
        if (!known) return a;
    }
    return std::nullopt;
}

std::optional<LaunchModes::Refusal> LaunchModes::refusal(const QStringList& arguments) {
    using Kind = Refusal::Kind;
    // Goes through the whole line first, so an unknown option is reported ahead of a stray word or
    // bad value that stands before it: "word --bogus" names "--bogus".
    if (const auto unknown = unknownOption(arguments)) return Refusal{Kind::unknownOption, *unknown};
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const auto& a = arguments[i];
        if (isOneOf(toolkitForm(a), kToolkitValueOptions)) {
            // Without this step, the "xcb" of "-platform xcb" would be refused as a stray word.
            ++i; // its value
            continue;
        }
        // An empty argument has no dash either and is refused here too.
        if (!a.startsWith('-')) return Refusal{Kind::strayWord, a};
        if (startsWithOneOf(a, kValuePrefixes) && !knownValue(a)) return Refusal{Kind::badValue, a};
    }
    return std::nullopt;
}

std::string LaunchModes::refusalMessage(const Refusal& refusal) {
    // In the locale's encoding, as the terminal expects it.
    const std::string argument = refusal.argument.toLocal8Bit().toStdString();
    std::string line;
    switch (refusal.kind) {
    case Refusal::Kind::unknownOption: line = "ovra: unknown option '" + argument + "'"; break;
    case Refusal::Kind::strayWord: line = "ovra: unexpected argument '" + argument + "' (ovra takes options only)"; break;
    case Refusal::Kind::badValue:
        if (const auto values = knownValues(refusal.argument); !values.empty())
            line = "ovra: '" + argument + "' names none of " + values;
        else
            line = "ovra: '" + argument + "' names no folder";
        break;
    }
    return line + "\nTry 'ovra --help' for the options and modes.\n";
}

QStringList LaunchModes::handedOver(const QStringList& arguments) {
    // The first of each counts, as at a start, so the request stays one short line.
    QStringList options, kinds;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const auto& a = arguments[i];
        if (!startsWithOneOf(a, kHandedOverPrefixes) && a != latin1(kHandedOverFlag)) continue;
        // The part before "=", so "--lang=de" and "--lang=fr" are both of kind "--lang" and only
        // the first is kept. A flag without "=" is its own kind.
        const QString kind = a.section('=', 0, 0);
        if (kinds.contains(kind)) continue;
        kinds << kind;
        options << a;
    }
    return options;
}

QStringList LaunchModes::startOnly(const QStringList& arguments) {
    QStringList options;
    // Repeats are kept and the order is that of the command line, so the caller reports each one
    // as typed.
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (arguments[i].startsWith(latin1(kStartOnlyPrefix)) || arguments[i] == latin1(kStartOnlyFlag)) options << arguments[i];
    return options;
}

std::string LaunchModes::usage() {
    std::ostringstream out;
    out << "Usage: ovra [--lang=language]\n"
           "       ovra mode [--lang=language]\n"
           "       ovra --version\n"
           "       ovra --help\n\n"
           "Without a mode, ovra opens its window; a second start brings the running one to\n"
           "the front and has it do what --open=, --appearance=, --lang= and --onboarding say.\n\n"
           "Options:\n";
    for (const auto& entry : kOptions) appendEntry(out, entry);
    out << "\nModes (each does one job and ends with status 0 when it succeeded, 1 otherwise;\n"
           "the first five need no display):\n";
    for (const auto& entry : kModes) appendEntry(out, entry);
    return out.str();
}

} // namespace ovra
