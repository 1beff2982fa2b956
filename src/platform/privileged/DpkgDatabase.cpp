#include "platform/privileged/DpkgDatabase.h"

#include "common/ChildProcess.h"

#include <algorithm>
#include <string_view>

namespace ovra {

namespace {

// dpkg-query's exit code for a question that found nothing (no such file or package); 2 is a
// failure to ask.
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

} // namespace

DpkgDatabase::DpkgDatabase(std::filesystem::path adminDir, std::string program, std::chrono::milliseconds timeout)
    : adminDir_(std::move(adminDir)), program_(std::move(program)), timeout_(timeout) {}

std::string DpkgDatabase::packageName(const std::string& package) { return package.substr(0, package.find(':')); }

std::string DpkgDatabase::packageArchitecture(const std::string& package) {
    const auto colon = package.find(':');
    return colon == std::string::npos ? std::string() : package.substr(colon + 1);
}

std::optional<std::vector<std::string>> DpkgDatabase::owners(const std::filesystem::path& file) const {
    const std::string wanted = file.string();
    if (!file.is_absolute() || wanted.find('\n') != std::string::npos) return std::nullopt;
    ChildOptions options;
    options.timeout = timeout_;
    options.outputCap = 1u << 20;
    const auto r = runChild({program_, "--admindir=" + adminDir_.string(), "--search", "--", wanted}, options);
    if (r.started && !r.timedOut && !r.cancelled && r.signal == 0 && r.exitCode == kNothingFound && r.standardOutput.empty())
        return std::vector<std::string>{};
    if (!r.succeeded()) return std::nullopt;
    // "gimp: /usr/share/applications/gimp.desktop", "a, b:amd64: /path"; diversions have lines
    // of their own ("diversion by x from: /path"), and a pattern would name other files.
    std::vector<std::string> out;
    const std::string tail = ": " + wanted;
    for (const auto& line : splitLines(r.standardOutput)) {
        if (line.rfind("diversion by ", 0) == 0) continue;
        if (line.size() <= tail.size() || line.compare(line.size() - tail.size(), tail.size(), tail) != 0) continue;
        const std::string list = line.substr(0, line.size() - tail.size());
        for (std::size_t at = 0; at <= list.size();) {
            const std::size_t end = std::min(list.find(", ", at), list.size());
            const std::string package = list.substr(at, end - at);
            if (!plainPackageName(package)) return std::nullopt; // not an answer we understand
            out.push_back(package);
            at = end + 2;
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

DpkgDatabase::State DpkgDatabase::state(const std::string& package) const {
    if (!plainPackageName(package)) return State::unknown;
    ChildOptions options;
    options.timeout = timeout_;
    options.outputCap = 64u << 10;
    const auto r = runChild(
        {program_, "--admindir=" + adminDir_.string(), "--show", "--showformat=${db:Status-Status}\\n", "--", package}, options);
    // dpkg-query finds nothing in a database that is not there either: no record counts only
    // where there is a record to look in.
    std::error_code ec;
    if (r.started && !r.timedOut && !r.cancelled && r.signal == 0 && r.exitCode == kNothingFound && r.standardOutput.empty())
        return std::filesystem::is_regular_file(adminDir_ / "status", ec) ? State::gone : State::unknown;
    if (!r.succeeded()) return State::unknown;
    const auto lines = splitLines(r.standardOutput);
    if (lines.size() != 1) return State::unknown; // a name matching several packages
    if (lines[0] == "installed") return State::installed;
    if (lines[0] == "not-installed" || lines[0] == "config-files") return State::gone;
    return State::unknown;
}

} // namespace ovra
