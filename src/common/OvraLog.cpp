/*
 * Turns a log call into one line on stderr and one JSON line in the store file. Logger::log reads
 * the settings, escapes the text arguments, has composeLogMessage fill the format and passes the
 * finished line to append. One process-wide StoreState, guarded by its mutex, holds the path, the
 * size cap and the echo switch. log releases that mutex before append takes it again, because a
 * std::mutex locked twice by one thread would deadlock. The default path is worked out on first
 * use unless setFile came earlier.
 */
#include "common/OvraLog.h"

#include "common/LogText.h"
#include "common/OwnedFd.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace ovra {

namespace {

struct StoreState {
    std::mutex mutex;
    std::filesystem::path file;
    bool configured = false;
    std::uintmax_t cap = 4u << 20;
    bool echo = true;
};

// A function-local static is built on first use and thread-safely, so static initializers
// elsewhere may already log.
StoreState& state() {
    static StoreState s;
    return s;
}

// A relative or empty XDG_STATE_HOME is ignored. With only HOME=/home/u set, the result is
// /home/u/.local/state/Ovra/log/ovra.jsonl.
std::filesystem::path defaultFile() {
    std::filesystem::path base;
    if (const char* v = std::getenv("XDG_STATE_HOME"); v && *v == '/')
        base = v;
    else if (const char* h = std::getenv("HOME"); h && *h)
        base = std::filesystem::path(h) / ".local/state";
    else
        base = "/tmp";
    return base / "Ovra" / "log" / "ovra.jsonl";
}

// The store file; the caller holds the mutex.
const std::filesystem::path& configuredFile(StoreState& s) {
    if (!s.configured) {
        s.file = defaultFile();
        s.configured = true;
    }
    return s.file;
}

// Opens, writes and closes for each entry, holding the mutex throughout so that no other thread
// can rotate the file between the size check and the write. If the file cannot be opened, the
// entry is dropped without telling the caller.
void append(const std::string& line) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    configuredFile(s);
    std::error_code ec;
    // Keep one previous generation so an export still finds recent entries after a rotation.
    if (auto size = std::filesystem::file_size(s.file, ec); !ec && size + line.size() > s.cap) {
        std::filesystem::rename(s.file, s.file.string() + ".1", ec);
    }
    // O_APPEND puts each write at the current end even if another process writes too; O_NOFOLLOW
    // makes the open fail when the file name itself is a link. A new file is readable by its owner
    // only.
    auto openLog = [&] { return OwnedFd(::open(s.file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600)); };
    OwnedFd fd = openLog();
    if (!fd && errno == ENOENT) {
        // Only the first entry (or one after the folder was removed) creates the folders.
        std::filesystem::create_directories(s.file.parent_path(), ec);
        fd = openLog();
    }
    if (!fd) return;
    [[maybe_unused]] auto n = ::write(fd.get(), line.data(), line.size());
}

} // namespace

const char* logLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::debug: return "debug";
    case LogLevel::info: return "info";
    case LogLevel::error: return "error";
    case LogLevel::fault: return "fault";
    }
    return "info";
}

// Drops the braces and what they hold, then formats: "open %{public}s" becomes "open %s". The
// index lands on the closing brace and the loop steps past it. Without a closing brace the text is
// copied as it stands.
std::string composeLogMessage(std::string_view format, const std::vector<FormatArg>& args) {
    std::string f;
    f.reserve(format.size());
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '{') {
            size_t close = format.find('}', i);
            if (close != std::string_view::npos) {
                f.push_back('%');
                i = close;
                continue;
            }
        }
        f.push_back(format[i]);
    }
    return cformat(f, args);
}

Logger::Logger(std::string subsystem, std::string category) : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

void Logger::log(LogLevel level, std::string_view format, const std::vector<FormatArg>& args) const {
    auto& s = state();
    bool echo, keep;
    {
        std::lock_guard lock(s.mutex);
        echo = s.echo && level != LogLevel::debug;
        // Debug entries are for the terminal of whoever runs the app by hand: kept out of the
        // file, which an export reads back and whose size is capped.
        keep = level != LogLevel::debug;
    }
    if (!echo && !keep) return;
    // Every text filled in comes from outside (paths, names, errors): escaped, it can neither
    // start a line of its own nor make this one read as another.
    std::vector<FormatArg> shown;
    shown.reserve(args.size());
    for (const auto& a : args) {
        if (const auto* text = std::get_if<std::string>(&a.value()))
            shown.emplace_back(LogText::escaped(*text));
        else
            shown.push_back(a);
    }
    const std::string message = composeLogMessage(format, shown);
    if (echo) std::fprintf(stderr, "[%s] %s\n", category_.c_str(), message.c_str());
    if (!keep) return;
    using namespace std::chrono;
    // OvraDiagnostics reads these keys back by name, except "level"; renaming one or changing its
    // type makes the export lose entries or their text.
    nlohmann::json j = {
        {"t", duration<double>(system_clock::now().time_since_epoch()).count()},
        {"pid", static_cast<long>(::getpid())},
        {"subsystem", subsystem_},
        {"category", category_},
        {"level", logLevelName(level)},
        {"message", message},
    };
    // An indent of -1 keeps the object on one line, which the line-by-line reader depends on.
    // Bytes that are not UTF-8 are replaced, since the default handler would throw from a log
    // call.
    append(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

// Setting configured keeps the default path from replacing this one later. Nothing is created
// here; append makes the folders when the first open finds them missing.
void LogStore::setFile(const std::filesystem::path& file, std::uintmax_t capBytes) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.file = file;
    s.cap = capBytes;
    s.configured = true;
}

std::filesystem::path LogStore::file() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return configuredFile(s);
}

void LogStore::setEchoToStderr(bool echo) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.echo = echo;
}

namespace OvraLog {
// The category is the function's own name as text, so app() logs under "app".
#define OVRA_LOGGER(name)                                                                                                        \
    const Logger& name() {                                                                                                       \
        static const Logger logger(std::string(subsystem), #name);                                                               \
        return logger;                                                                                                           \
    }
OVRA_LOGGER(scan)
OVRA_LOGGER(clean)
OVRA_LOGGER(helper)
OVRA_LOGGER(update)
OVRA_LOGGER(fs)
OVRA_LOGGER(history)
OVRA_LOGGER(app)
#undef OVRA_LOGGER
} // namespace OvraLog

} // namespace ovra
