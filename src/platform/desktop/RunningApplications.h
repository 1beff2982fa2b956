#pragma once
// Identifiers (desktop file ids) of the applications the user is running: processes from
// /proc of that user whose executable is the program a desktop entry's Exec= starts, or whose
// Flatpak instance names the id. Another user's processes never count: their program running
// says nothing about this user's caches.
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace ovra {

class RunningApplications {
public:
    RunningApplications(std::filesystem::path root = "/", std::vector<std::filesystem::path> desktopFolders = {},
                        uid_t uid = ::getuid());

    std::set<std::string> identifiers() const;

    // The program an Exec= line starts, as a bare file name: "env A=b /usr/bin/foo %U" -> "foo";
    // "flatpak run org.x.Y" -> "" (Flatpak apps are found by their instance instead).
    static std::string programOf(const std::string& exec);
    // The real user id of a process from its status text ("Uid:\t<real>\t<effective>...").
    static std::optional<uid_t> realUidOf(std::string_view statusText);

private:
    std::filesystem::path root_;
    std::vector<std::filesystem::path> desktopFolders_;
    uid_t uid_;
};

} // namespace ovra
