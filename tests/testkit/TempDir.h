#pragma once
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace ovra::test {

// Writes `content` to the file `p`, creating its parent folders; for paths below a TempDir.
void writeFile(const std::filesystem::path& p, std::string_view content);

// A private folder removed with everything below it when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view rel) const { return path_ / rel; }

    // Writes a file (creating parent folders) and returns its path.
    std::filesystem::path write(std::string_view rel, std::string_view content = {}) const;
    std::filesystem::path mkdir(std::string_view rel) const;
    // A fixture tree from a table of files, each written as write() does.
    struct File {
        std::string_view rel;
        std::string_view content;
    };
    void writeTree(std::initializer_list<File> files) const;

private:
    std::filesystem::path path_;
};

// Sets an environment variable for the lifetime of the guard.
class EnvGuard {
public:
    EnvGuard(const char* name, const std::string& value);
    ~EnvGuard();
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

} // namespace ovra::test
