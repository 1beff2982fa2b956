#pragma once
// The app's loggers: one per category under one subsystem. Entries go to stderr and, as JSON
// lines, to a size-capped file that the diagnostics export reads back. Safe from any thread.
#include "common/Format.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ovra {

enum class LogLevel { debug, info, error, fault };

class Logger {
public:
    Logger(std::string subsystem, std::string category);

    // The format keeps the "%{public}s" / "%{private}s" markers of the message catalogue; they
    // are filled like "%s".
    void log(LogLevel level, std::string_view format, const std::vector<FormatArg>& args = {}) const;
    void debug(std::string_view format, const std::vector<FormatArg>& args = {}) const { log(LogLevel::debug, format, args); }
    void info(std::string_view format, const std::vector<FormatArg>& args = {}) const { log(LogLevel::info, format, args); }
    void error(std::string_view format, const std::vector<FormatArg>& args = {}) const { log(LogLevel::error, format, args); }

    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }

private:
    std::string subsystem_;
    std::string category_;
};

// Where entries are kept. Configured once at start-up; the default is
// $XDG_STATE_HOME/Ovra/log/ovra.jsonl.
struct LogStore {
    static void setFile(const std::filesystem::path& file, std::uintmax_t capBytes = 4u << 20);
    static std::filesystem::path file();
    static void setEchoToStderr(bool echo);
};

// Fills a catalogue format: "%{public}s" becomes "%s" before C-locale formatting.
std::string composeLogMessage(std::string_view format, const std::vector<FormatArg>& args);

const char* logLevelName(LogLevel level);

namespace OvraLog {
inline constexpr std::string_view subsystem = "com.ovra.app";
const Logger& scan();
const Logger& clean();
const Logger& helper();
const Logger& update();
const Logger& fs();
const Logger& history();
const Logger& app();
} // namespace OvraLog

} // namespace ovra
