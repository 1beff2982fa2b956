#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

// A test binary that needs widgets defines this (strong) and returns a QApplication.
__attribute__((weak)) std::unique_ptr<QCoreApplication> ovraTestMakeApp(int& argc, char** argv) {
    return std::make_unique<QCoreApplication>(argc, argv);
}

// Every test binary runs with HOME and the XDG folders inside a private temporary folder,
// so no test reads or writes the real user's files or settings.
int main(int argc, char** argv) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ovra-home.XXXXXX").string();
    if (mkdtemp(tmpl.data())) {
        const std::filesystem::path home = tmpl;
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
        setenv("XDG_STATE_HOME", (home / ".local/state").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    }
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    auto app = ovraTestMakeApp(argc, argv);
    const int rc = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(tmpl, ec);
    return rc;
}
