/*
 * Gives tests files and environment values that are undone at scope end. TempDir makes its folder
 * on construction, writeTree() goes through write() to writeFile(), and the destructor deletes the
 * tree. EnvGuard saves the old value and puts it back.
 */
#include "testkit/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace ovra::test {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ovra-test.XXXXXX").string();
    // mkdtemp() replaces the X's in place, so afterwards tmpl holds the real folder name.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Tests may leave read-only folders behind; make them writable before removing.
    for (auto it =
             std::filesystem::recursive_directory_iterator(path_, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // The rights are added before increment() descends, so a locked folder can be entered.
        // Symlinks are left out because permissions() would follow them and change a target
        // outside the tree.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
}

void writeFile(const std::filesystem::path& p, std::string_view content) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::filesystem::path TempDir::write(std::string_view rel, std::string_view content) const {
    // An absolute `rel` would replace path_ altogether, so pass relative paths.
    auto p = path_ / rel;
    writeFile(p, content);
    return p;
}

void TempDir::writeTree(std::initializer_list<File> files) const {
    for (const auto& f : files) write(f.rel, f.content);
}

std::filesystem::path TempDir::mkdir(std::string_view rel) const {
    auto p = path_ / rel;
    std::filesystem::create_directories(p);
    return p;
}

EnvGuard::EnvGuard(const char* name, const std::string& value) : name_(name) {
    // had_ tells a variable set to "" from an unset one.
    if (const char* v = std::getenv(name)) {
        had_ = true;
        old_ = v;
    }
    setenv(name, value.c_str(), 1);
}

EnvGuard::~EnvGuard() {
    if (had_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

} // namespace ovra::test
