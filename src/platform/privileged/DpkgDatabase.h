#pragma once
// dpkg's record of the installed packages, asked through dpkg-query (dpkg's files are dpkg's
// business): which package owns a file and whether a package is installed. Each question is a
// child process with a time-out; any thread.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ovra {

class DpkgDatabase {
public:
    // Whether a package is on the machine: installed; gone (no record, or only its configuration
    // files left); or anything else (half installed or removed, or dpkg could not be asked).
    enum class State { installed, gone, unknown };

    // `adminDir` is dpkg's database folder; tests pass a fixture database.
    explicit DpkgDatabase(std::filesystem::path adminDir = "/var/lib/dpkg", std::string program = "dpkg-query",
                          std::chrono::milliseconds timeout = std::chrono::seconds(60));

    // The packages whose files include exactly `file`, as dpkg names them ("gimp",
    // "libfoo:amd64"), in name order: none when no package owns it; nothing when dpkg could not
    // be asked.
    std::optional<std::vector<std::string>> owners(const std::filesystem::path& file) const;
    State state(const std::string& package) const;

    // The name of a package as dpkg names it, without its architecture ("libfoo:amd64" -> "libfoo").
    static std::string packageName(const std::string& package);
    // Its architecture, or nothing where dpkg gave none.
    static std::string packageArchitecture(const std::string& package);

private:
    std::filesystem::path adminDir_;
    std::string program_;
    std::chrono::milliseconds timeout_;
};

} // namespace ovra
