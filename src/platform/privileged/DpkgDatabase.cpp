#include "platform/privileged/DpkgDatabase.h"

#include "common/ChildProcess.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <set>
#include <string_view>

namespace ovra {

namespace {

// dpkg-query's exit code for a question that found nothing for some of its arguments (no such
// file or package); what it found for the others is still written. 2 is a failure to ask.
constexpr int kNothingFound = 1;

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// "name" or "name:arch" as dpkg spells them: lower-case letters, digits and "+-.", never
// starting as an option would.
bool plainPackageName(std::string_view name) {
    if (name.empty() || !((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= '0' && name[0] <= '9'))) return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == ':')) return false;
    return true;
}

bool exitedNormally(const ChildResult& r) { return r.started && !r.timedOut && !r.cancelled && r.signal == 0; }

// An answer, full or for some of the arguments only.
bool answered(const ChildResult& r) { return exitedNormally(r) && (r.exitCode == 0 || r.exitCode == kNothingFound); }

// dpkg-query takes a path with "*?[\" in it for a pattern; escaped, it names that one file.
std::string literalPath(const std::string& path) {
    std::string out;
    for (const char c : path) {
        if (c == '*' || c == '?' || c == '[' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

ChildOptions options(std::chrono::milliseconds timeout, std::size_t outputCap) {
    ChildOptions o;
    o.timeout = timeout;
    o.outputCap = outputCap;
    return o;
}

} // namespace

DpkgDatabase::DpkgDatabase(std::filesystem::path adminDir, std::string program, std::chrono::milliseconds timeout)
    : database_(adminDir.empty() ? std::string() : "--admindir=" + adminDir.string()),
      program_(std::move(program)),
      timeout_(timeout) {}

DpkgDatabase DpkgDatabase::under(const std::filesystem::path& root) {
    DpkgDatabase dpkg;
    if (!root.empty() && root.lexically_normal() != "/") dpkg.database_ = "--root=" + root.string();
    return dpkg;
}

std::string DpkgDatabase::packageName(const std::string& package) { return package.substr(0, package.find(':')); }

std::string DpkgDatabase::packageArchitecture(const std::string& package) {
    const auto colon = package.find(':');
    return colon == std::string::npos ? std::string() : package.substr(colon + 1);
}

std::vector<std::string> DpkgDatabase::command(std::vector<std::string> arguments) const {
    std::vector<std::string> argv{program_};
    if (!database_.empty()) argv.push_back(database_);
    argv.insert(argv.end(), std::make_move_iterator(arguments.begin()), std::make_move_iterator(arguments.end()));
    return argv;
}

bool DpkgDatabase::hasRecords() const {
    const auto r = runChild(command({"--show", "--showformat=x"}), options(timeout_, 64));
    return r.succeeded() && !r.standardOutput.empty();
}

std::optional<std::vector<std::string>> DpkgDatabase::owners(const std::filesystem::path& file) const {
    if (!file.is_absolute() || file.string().find('\n') != std::string::npos) return std::nullopt;
    const auto all = owners(std::vector<std::filesystem::path>{file});
    if (!all) return std::nullopt;
    const auto it = all->find(file);
    return it == all->end() ? std::vector<std::string>{} : it->second;
}

std::optional<std::map<std::filesystem::path, std::vector<std::string>>>
DpkgDatabase::owners(const std::vector<std::filesystem::path>& files) const {
    std::set<std::string> wanted;
    std::vector<std::string> arguments{"--search", "--"};
    for (const auto& file : files) {
        const std::string path = file.string();
        if (!file.is_absolute() || path.find('\n') != std::string::npos || !wanted.insert(path).second) continue;
        arguments.push_back(literalPath(path));
    }
    std::map<std::filesystem::path, std::vector<std::string>> out;
    if (wanted.empty()) return out;
    const auto r = runChild(command(std::move(arguments)), options(timeout_, 16u << 20));
    if (!answered(r)) return std::nullopt;
    // "gimp: /usr/share/applications/gimp.desktop", "a, b:amd64: /path"; diversions have lines
    // of their own ("diversion by x from: /path", "local diversion to: /path").
    for (const auto& line : splitLines(r.standardOutput)) {
        if (line.starts_with("diversion by ") || line.starts_with("local diversion ")) continue;
        const std::size_t colon = line.find(": "); // package names hold no ": "
        if (colon == std::string::npos || !wanted.count(line.substr(colon + 2))) continue;
        auto& packages = out[line.substr(colon + 2)];
        const std::string list = line.substr(0, colon);
        for (std::size_t at = 0; at <= list.size();) {
            const std::size_t end = std::min(list.find(", ", at), list.size());
            const std::string package = list.substr(at, end - at);
            if (!plainPackageName(package)) return std::nullopt; // not an answer we understand
            packages.push_back(package);
            at = end + 2;
        }
        std::sort(packages.begin(), packages.end());
        packages.erase(std::unique(packages.begin(), packages.end()), packages.end());
    }
    return out;
}

DpkgDatabase::State DpkgDatabase::state(const std::string& package) const {
    if (!plainPackageName(package)) return State::unknown;
    const auto r =
        runChild(command({"--show", "--showformat=${db:Status-Status}\\n", "--", package}), options(timeout_, 64u << 10));
    // dpkg-query finds nothing in a database that is not there either: no record counts only
    // where there are records to look in.
    if (exitedNormally(r) && r.exitCode == kNothingFound && r.standardOutput.empty())
        return hasRecords() ? State::gone : State::unknown;
    if (!r.succeeded()) return State::unknown;
    const auto lines = splitLines(r.standardOutput);
    if (lines.size() != 1) return State::unknown; // a name matching several packages
    if (lines[0] == "installed") return State::installed;
    if (lines[0] == "not-installed" || lines[0] == "config-files") return State::gone;
    return State::unknown;
}

std::optional<std::map<std::string, std::int64_t>> DpkgDatabase::installedSizes(const std::vector<std::string>& packages) const {
    std::vector<std::string> arguments{"--show", "--showformat=${binary:Package}\\t${db:Status-Status}\\t${Installed-Size}\\n",
                                       "--"};
    for (const auto& package : packages)
        if (plainPackageName(package)) arguments.push_back(package);
    std::map<std::string, std::int64_t> out;
    if (arguments.size() == 3) return out;
    const auto r = runChild(command(std::move(arguments)), options(timeout_, 16u << 20));
    if (!answered(r)) return std::nullopt;
    // "gimp<TAB>installed<TAB>20480": the size in KiB, absent where the package gave none.
    for (const auto& line : splitLines(r.standardOutput)) {
        const std::size_t first = line.find('\t');
        const std::size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
        if (second == std::string::npos || line.compare(first + 1, second - first - 1, "installed") != 0) continue;
        const std::string_view digits = std::string_view(line).substr(second + 1);
        std::int64_t kib = 0;
        const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), kib);
        if (digits.empty() || ptr != digits.data() + digits.size() || kib < 0) continue;
        // A size beyond what bytes can count in 64 bits (a damaged or hostile record) counts as
        // the largest, never as a wrapped-around one.
        constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
        if (ec == std::errc::result_out_of_range)
            kib = largest;
        else if (ec != std::errc())
            continue;
        out[line.substr(0, first)] = kib > largest / 1024 ? largest : kib * 1024;
    }
    return out;
}

std::optional<std::map<std::filesystem::path, std::string>> DpkgDatabase::checksums(const std::string& package) const {
    if (!plainPackageName(package)) return std::nullopt;
    const auto r = runChild(command({"--control-show", "--", package, "md5sums"}), options(timeout_, 64u << 20));
    if (!r.succeeded()) {
        // A package without the control file and a failure to ask end alike: the package's
        // list of control files tells them apart.
        const auto list = runChild(command({"--control-list", "--", package}), options(timeout_, 64u << 10));
        if (!list.succeeded()) return std::nullopt;
        const auto names = splitLines(list.standardOutput);
        if (std::find(names.begin(), names.end(), "md5sums") != names.end()) return std::nullopt;
        return std::map<std::filesystem::path, std::string>{};
    }
    // "<32 hex digits>  usr/bin/tool", relative to the root.
    std::map<std::filesystem::path, std::string> out;
    for (const auto& line : splitLines(r.standardOutput))
        if (line.size() > 34 && line.compare(32, 2, "  ") == 0) out.emplace("/" + line.substr(34), line.substr(0, 32));
    return out;
}

} // namespace ovra
