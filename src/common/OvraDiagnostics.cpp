/*
 * Reads the log store back and writes this process's recent entries as plain text. exportTo
 * computes the cutoff time, starts the list with a header, lets collect append the matches from
 * the rotated file and then from the current one, and hands the joined text to
 * writeFileAtomically. Lines that do not parse or have the wrong shape are skipped, so one damaged
 * entry does not stop the export.
 */
#include "common/OvraDiagnostics.h"

#include "common/AtomicFile.h"
#include "common/Format.h"
#include "common/OvraLog.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <type_traits>
#include <unistd.h>

namespace ovra::OvraDiagnostics {

namespace {

// Formats in UTC. floor rounds towards the earlier second even before 1970, where a plain cast
// would round towards zero: -0.5 becomes -1, not 0.
std::string dateText(double unixSeconds) {
    std::time_t t = static_cast<std::time_t>(std::floor(unixSeconds));
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S +0000", &tm);
    return buf;
}

// A field of an entry: its value, the fallback when it is absent, nothing when it has another
// type (then the entry is not one this logger wrote).
template <class T>
std::optional<T> field(const nlohmann::json& entry, const char* key, T fallback) {
    const auto it = entry.find(key);
    if (it == entry.end()) return fallback;
    if constexpr (std::is_same_v<T, std::string>) {
        if (!it->is_string()) return std::nullopt;
    } else if (!it->is_number()) {
        // Any JSON number passes and is converted to T, so a time stored as a whole number still
        // reads as a double.
        return std::nullopt;
    }
    return it->get<T>();
}

// Appends the matching entries of one store file in the order they were written; a line of
// another shape is passed over.
void collect(const std::filesystem::path& file, double since, long pid, std::vector<std::string>& lines) {
    auto text = readFile(file);
    if (!text) return;
    std::istringstream in(*text);
    std::string line;
    while (std::getline(in, line)) {
        // With exceptions turned off, a malformed line such as a half-written one comes back as a
        // discarded value instead of throwing.
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.is_object()) continue;
        const auto subsystem = field(j, "subsystem", std::string());
        const auto entryPid = field(j, "pid", -1L);
        const auto t = field(j, "t", 0.0);
        const auto category = field(j, "category", std::string());
        const auto message = field(j, "message", std::string());
        // Only a wrong type rejects the entry here. An absent pid has become -1, which matches no
        // process, while an absent category or message goes on as empty text.
        if (!subsystem || !entryPid || !t || !category || !message) continue;
        if (*subsystem != OvraLog::subsystem || *entryPid != pid || *t < since) continue;
        lines.push_back("[" + dateText(*t) + "] [" + *category + "] " + *message);
    }
}

} // namespace

bool exportTo(const std::filesystem::path& target, double hours) {
    // Keeps the cast to a 64-bit integer below defined: that type ends near 9.22e18, and
    // converting NaN or a larger value is undefined behaviour.
    if (!std::isfinite(hours) || hours < -9.2e18 || hours > 9.2e18) {
        OvraLog::app().error("导出诊断日志失败：%{public}s", {"invalid hours"});
        return false;
    }
    using namespace std::chrono;
    const double now = duration<double>(system_clock::now().time_since_epoch()).count();
    // Entry times are seconds since 1970, so 2 hours sets the cutoff 7200 seconds before now.
    const double since = now - hours * 3600.0;

    std::vector<std::string> lines;
    lines.push_back("Ovra 诊断日志 · 最近 " + formatInt(static_cast<std::int64_t>(hours)) + " 小时");
    lines.push_back("生成于进程内 OSLogStore");
    lines.push_back("");
    const auto store = LogStore::file();
    const long pid = static_cast<long>(::getpid());
    // The rotated file holds the older entries, so reading it first keeps the output in the order
    // of writing.
    collect(store.string() + ".1", since, pid, lines);
    collect(store, since, pid, lines);
    // Three is the number of header lines pushed above; a change to the header must change this
    // number too.
    if (lines.size() == 3) lines.push_back("（无 Ovra 日志记录）");

    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) text += '\n';
        text += lines[i];
    }
    if (auto written = writeFileAtomically(target, text); !written) {
        OvraLog::app().error("导出诊断日志失败：%{public}s", {written.error().localizedDescription});
        return false;
    }
    return true;
}

} // namespace ovra::OvraDiagnostics
