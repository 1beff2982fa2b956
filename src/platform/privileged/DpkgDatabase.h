#pragma once
// dpkg's record of the installed packages, asked through dpkg-query (dpkg's files are dpkg's
// business): which packages own files, whether a package is installed, its installed size and
// the checksums it recorded. Each question is a child process with a time-out; any thread.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ovra {

class DpkgDatabase {
public:
    // Whether a package is on the machine: installed; gone (no record, or only its configuration
    // files left); or anything else (half installed or removed, or dpkg could not be asked).
    enum class State { installed, gone, unknown };

    // `adminDir` is a database folder of its own (tests pass a fixture database); empty: the
    // one dpkg itself uses.
    explicit DpkgDatabase(std::filesystem::path adminDir = {}, std::string program = "dpkg-query",
                          std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // The database of the system installed below `root`; "/" is dpkg's own.
    static DpkgDatabase under(const std::filesystem::path& root);

    // The packages whose files include exactly `file`, as dpkg names them ("gimp",
    // "libfoo:amd64"), in name order: none when no package owns it; nothing when dpkg could not
    // be asked.
    std::optional<std::vector<std::string>> owners(const std::filesystem::path& file) const;
    // The same for many files in one question: the owned ones, each with its owners; a relative
    // path is never owned.
    std::optional<std::map<std::filesystem::path, std::vector<std::string>>>
    owners(const std::vector<std::filesystem::path>& files) const;
    State state(const std::string& package) const;
    // The installed size in bytes of those of `packages` that are installed, keyed as dpkg names
    // them (as owners() does), in one question; nothing when dpkg could not be asked.
    std::optional<std::map<std::string, std::int64_t>> installedSizes(const std::vector<std::string>& packages) const;
    // The MD5 sums (hex) dpkg recorded for the files of `package`, by absolute path: empty when it
    // recorded none (configuration files carry none); nothing when dpkg could not be asked.
    std::optional<std::map<std::filesystem::path, std::string>> checksums(const std::string& package) const;

    // The name of a package as dpkg names it, without its architecture ("libfoo:amd64" -> "libfoo").
    static std::string packageName(const std::string& package);
    // Its architecture, or nothing where dpkg gave none.
    static std::string packageArchitecture(const std::string& package);

private:
    // dpkg-query's command line for the database chosen, with `arguments` after it.
    std::vector<std::string> command(std::vector<std::string> arguments) const;
    // Whether the database holds any record: where it holds none, finding nothing tells nothing.
    bool hasRecords() const;

    std::string database_; // "--admindir=..." or "--root=..."; empty: dpkg's own
    std::string program_;
    std::chrono::milliseconds timeout_;
};

} // namespace ovra
