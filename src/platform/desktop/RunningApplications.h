#pragma once
// Identifiers (desktop file ids) of the applications the user is running: processes from
// /proc whose executable is the program a desktop entry's Exec= starts, or whose Flatpak
// instance names the id.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace ovra {

class RunningApplications {
public:
    RunningApplications(std::filesystem::path root = "/", std::vector<std::filesystem::path> desktopFolders = {});

    std::set<std::string> identifiers() const;

    // The program an Exec= line starts, as a bare file name: "env A=b /usr/bin/foo %U" -> "foo";
    // "flatpak run org.x.Y" -> "" (Flatpak apps are found by their instance instead).
    static std::string programOf(const std::string& exec);

private:
    std::filesystem::path root_;
    std::vector<std::filesystem::path> desktopFolders_;
};

} // namespace ovra
