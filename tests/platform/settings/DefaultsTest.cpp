#include "common/AtomicFile.h"
#include "common/OwnedFd.h"
#include "common/Text.h"
#include "platform/settings/AppPaths.h"
#include "platform/settings/Defaults.h"
#include "platform/settings/DefaultsFileWatcher.h"
#include "testkit/TempDir.h"

#include <QEventLoop>
#include <QSignalSpy>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <thread>

using namespace ovra;

namespace {
// No settle time: every reading is taken as it stands, however fresh the file (these files
// were written whole before they are read).
constexpr std::chrono::milliseconds noSettle{0};
} // namespace

TEST(Defaults, TypedGettersUseCallerDefaults) {
    test::TempDir t;
    Defaults d(QString::fromStdString((t / "Ovra.conf").string()));
    EXPECT_EQ(d.intValue("ovra.mb.interval", 2), 2);
    EXPECT_FALSE(d.boolValue("ovra.x", false));
    d.setValue("ovra.mb.interval", 5);
    d.setValue("ovra.flag", true);
    d.setValue("ovra.ratio", 0.5);
    d.setValue("ovra.bad", "abc");
    EXPECT_EQ(d.intValue("ovra.mb.interval", 2), 5);
    EXPECT_TRUE(d.boolValue("ovra.flag"));
    EXPECT_DOUBLE_EQ(d.doubleValue("ovra.ratio", 1), 0.5);
    EXPECT_EQ(d.intValue("ovra.bad", 9), 9);

    // Values persist in the file and JSON bytes come back unchanged.
    d.setData("ovra.alertRules", QByteArray(R"([{"a":1,"b":"中"}])"));
    Defaults again(QString::fromStdString((t / "Ovra.conf").string()));
    EXPECT_EQ(again.intValue("ovra.mb.interval"), 5);
    EXPECT_EQ(again.data("ovra.alertRules").value(), QByteArray(R"([{"a":1,"b":"中"}])"));
    EXPECT_FALSE(again.data("ovra.none").has_value());
}

TEST(Defaults, ChangedSignalNamesTheKey) {
    test::TempDir t;
    Defaults d(QString::fromStdString((t / "Ovra.conf").string()));
    QSignalSpy spy(&d, &Defaults::changed);
    d.setValue("ovra.lang", "en");
    d.remove("ovra.lang");
    d.remove("ovra.lang"); // nothing to remove: no signal
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), "ovra.lang");
}

// A value the file holds already is not written again (every write waits for the disk), also
// when the file gives it back as text; a value changed outside since is written.
TEST(Defaults, TheSameValueAgainWritesNothing) {
    test::TempDir t;
    const auto file = t / "Ovra.conf";
    // Every write puts a new file in place of the old one.
    const auto inode = [&file] {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 ? st.st_ino : ino_t{0};
    };
    Defaults d(QString::fromStdString(file.native()));
    QSignalSpy spy(&d, &Defaults::changed);
    d.setValue("ovra.onboarded", true);
    d.setValue("ovra.count", 3);
    d.setValue("ovra.lang", "en");
    const auto written = inode();
    d.setValue("ovra.onboarded", true);
    d.setValue("ovra.count", 3);
    d.setValue("ovra.lang", "en");
    EXPECT_EQ(inode(), written);
    EXPECT_EQ(spy.count(), 6) << "every call still announces its key";

    Defaults again(QString::fromStdString(file.native())); // reads "true" and "3" as text
    again.setValue("ovra.onboarded", true);
    again.setValue("ovra.count", 3);
    EXPECT_EQ(inode(), written);
    again.setValue("ovra.count", 4);
    EXPECT_NE(inode(), written);

    again.setValue("ovra.lang", "fr"); // `d` still holds "en" from before
    d.setValue("ovra.lang", "en");
    EXPECT_EQ(Defaults(QString::fromStdString(file.native())).stringValue("ovra.lang"), "en");
    EXPECT_EQ(Defaults(QString::fromStdString(file.native())).intValue("ovra.count"), 4);
}

namespace {
std::vector<std::filesystem::path> damagedBeside(const std::filesystem::path& file) {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(file.parent_path()))
        if (e.path().filename().native().starts_with(file.filename().native() + ".damaged-")) out.push_back(e.path());
    return out;
}
} // namespace

TEST(Defaults, ADamagedFileIsSetAsideBeforeAFreshOneIsWritten) {
    test::TempDir t;
    // Bytes the INI reader cannot take: a section that never closes, a stray NUL.
    std::string damaged = "[General\nkey=1\n";
    damaged.push_back('\0');
    damaged.append("\xff\xfe");
    const auto file = t.write("Ovra.conf", damaged);
    Defaults d(QString::fromStdString(file.native()), noSettle);
    d.setValue("ovra.lang", "en");
    const auto aside = damagedBeside(file);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(aside[0]), damaged);
    EXPECT_EQ(Defaults(QString::fromStdString(file.native())).stringValue("ovra.lang"), "en");
}

TEST(Defaults, AnOversizedFileIsSetAsideUnread) {
    test::TempDir t;
    const auto file = t.write("Ovra.conf", "[General]\nkept=1\n");
    constexpr std::uintmax_t size = 64u << 20; // far beyond the bound; sparse: costs no disk
    std::filesystem::resize_file(file, size);
    Defaults d(QString::fromStdString(file.native()), noSettle);
    EXPECT_FALSE(d.contains("kept"));
    const auto aside = damagedBeside(file);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(aside[0]), size);
    d.setValue("ovra.lang", "en");
    EXPECT_EQ(Defaults(QString::fromStdString(file.native())).stringValue("ovra.lang"), "en");
}

TEST(Defaults, NeverWritesThroughALinkOrIntoAFileThatIsNotRegular) {
    test::TempDir t;
    // A link to a regular file: its target keeps its bytes; the link becomes a regular copy.
    const auto target = t.write("elsewhere/real.conf", "[General]\nkept=1\n");
    const auto linked = t / "linked/Ovra.conf";
    std::filesystem::create_directories(linked.parent_path());
    std::filesystem::create_symlink(target, linked);
    {
        Defaults d(QString::fromStdString(linked.native()));
        EXPECT_EQ(d.intValue("kept"), 1);
        d.setValue("ovra.lang", "en");
    }
    EXPECT_EQ(readFile(target), std::string("[General]\nkept=1\n"));
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(linked)));
    Defaults again(QString::fromStdString(linked.native()));
    EXPECT_EQ(again.intValue("kept"), 1);
    EXPECT_EQ(again.stringValue("ovra.lang"), "en");

    // A pipe stands in for a device node, directly and behind a link: never opened (it would
    // block), never replaced through; the pipe is moved aside, the link replaced.
    const auto pipe = t / "elsewhere/pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto viaLink = t / "vialink/Ovra.conf";
    std::filesystem::create_directories(viaLink.parent_path());
    std::filesystem::create_symlink(pipe, viaLink);
    const auto direct = t / "direct/Ovra.conf";
    std::filesystem::create_directories(direct.parent_path());
    ASSERT_EQ(::mkfifo(direct.c_str(), 0600), 0);
    for (const auto& file : {viaLink, direct}) {
        SCOPED_TRACE(file);
        Defaults d(QString::fromStdString(file.native()));
        d.setValue("ovra.lang", "fr");
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
        EXPECT_EQ(Defaults(QString::fromStdString(file.native())).stringValue("ovra.lang"), "fr");
    }
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    const auto aside = damagedBeside(direct);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_fifo(aside[0]));
}

TEST(AppPaths, FollowXdgVariables) {
    test::TempDir t;
    test::EnvGuard data("XDG_DATA_HOME", (t / "data").string());
    test::EnvGuard state("XDG_STATE_HOME", "relative/ignored");
    test::EnvGuard home("HOME", t.path().string());
    auto p = AppPaths::fromEnvironment();
    EXPECT_EQ(p.dataDir, t / "data/Ovra");
    EXPECT_EQ(p.logDir, t / ".local/state/Ovra/log");
}

// Something other than a regular file at the settings path (a FIFO nobody writes to would block
// every read; a folder) is never opened: it is moved aside as it is, and the run's settings go
// to a regular file of their own.
TEST(Defaults, ASettingsPathThatIsNoRegularFileIsNeverOpened) {
    test::TempDir t;
    ASSERT_EQ(::mkfifo((t / "fifo.conf").c_str(), 0600), 0);
    t.write("folder.conf/keep", "x");
    for (const char* name : {"fifo.conf", "folder.conf"}) {
        SCOPED_TRACE(name);
        const auto path = t / name;
        const auto type = std::filesystem::symlink_status(path).type();
        {
            Defaults d(QString::fromStdString(path.string()));
            EXPECT_EQ(d.intValue("ovra.mb.interval", 2), 2);
            d.setValue("ovra.mb.interval", 5);
            EXPECT_EQ(d.intValue("ovra.mb.interval", 2), 5);
            EXPECT_TRUE(d.allKeys().contains("ovra.mb.interval"));
        }
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
        int asideOfType = 0;
        for (const auto& e : std::filesystem::directory_iterator(t.path()))
            if (e.path().filename().string().rfind(std::string(name) + ".damaged-", 0) == 0 &&
                std::filesystem::symlink_status(e.path()).type() == type)
                ++asideOfType;
        EXPECT_EQ(asideOfType, 1);
    }
}

namespace {

void writeFile(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

} // namespace

// Another process rewrites the file: a reload announces exactly the keys that were added,
// removed or given another value, and reading them gives the new values.
TEST(Defaults, ReloadAnnouncesTheKeysChangedOutside) {
    test::TempDir t;
    const auto file = t / "Ovra.conf";
    Defaults d(QString::fromStdString(file.string()), noSettle);
    d.setValue("ovra.mb.cpu", true);
    d.setValue("ovra.mb.disk", false);
    d.setValue("ovra.lang", "en");
    QSignalSpy spy(&d, &Defaults::changed);
    EXPECT_TRUE(d.reload().isEmpty()) << "nothing changed outside";
    EXPECT_EQ(spy.count(), 0);

    writeFile(file, "[General]\novra.mb.cpu=false\novra.mb.disk=false\novra.mb.gpu=true\n");
    EXPECT_EQ(d.reload(), (QStringList{"ovra.lang", "ovra.mb.cpu", "ovra.mb.gpu"}));
    EXPECT_EQ(spy.count(), 3);
    EXPECT_FALSE(d.boolValue("ovra.mb.cpu", true));
    EXPECT_TRUE(d.boolValue("ovra.mb.gpu"));
    EXPECT_FALSE(d.contains("ovra.lang"));
}

// Bytes that are not UTF-8 would be read as U+FFFD and saved so: wherever they are found (at
// the start, by a reload, by the read that comes before each write) the file is set aside byte
// for byte, and the settings known until then are written to a fresh file.
TEST(Defaults, BytesThatAreNotUtf8AreSetAsideWheneverTheyAreFound) {
    const std::string damaged = "[General]\novra.lang=fr\novra.name=caf\xe9 \xd6\xd0\xce\xc4\n";
    enum class When { atStart, onReload, beforeAWrite };
    for (const When when : {When::atStart, When::onReload, When::beforeAWrite}) {
        SCOPED_TRACE(static_cast<int>(when));
        test::TempDir t;
        const auto file = t / "Ovra.conf";
        if (when == When::atStart) writeFile(file, damaged);
        Defaults d(QString::fromStdString(file.string()), noSettle);
        if (when != When::atStart) {
            d.setValue("ovra.mb.cpu", true);
            writeFile(file, damaged); // by someone else while the app runs
        }
        QSignalSpy spy(&d, &Defaults::changed);
        if (when == When::onReload) {
            EXPECT_TRUE(d.reload().isEmpty());
        }
        d.setValue("ovra.mb.gpu", true);
        const auto aside = damagedBeside(file);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readFile(aside[0]), damaged);
        Defaults again(QString::fromStdString(file.string()));
        EXPECT_EQ(again.contains("ovra.mb.cpu"), when != When::atStart);
        EXPECT_TRUE(again.boolValue("ovra.mb.gpu"));
        EXPECT_FALSE(again.contains("ovra.lang"));
        EXPECT_EQ(spy.count(), 1) << "only the key set here";
        EXPECT_TRUE(isValidUtf8(readFile(file).value_or("\xff")));
    }
}

// Another program rewrites the settings file in place (emptied, then written in two pieces)
// 1,000 times, cut each time at another byte (within a character too), and the settings are
// read at each cut: a reading of the half-written file is held back, so every setting stays as
// it was, nothing is set aside or announced, and the file is whole at the end. A change made
// here while the file is half written waits, and reaches the file once it is whole.
TEST(Defaults, EverySettingOutlivesAWriterThatRewritesTheFileInPlace) {
    test::TempDir t;
    const auto file = t / "Ovra.conf";
    const std::string whole = "[General]\novra.lang=zh-Hans\novra.name=咖啡馆\novra.mb.cpu=true\novra.mb.interval=2\n";
    const std::map<QString, QString> settings{
        {"ovra.lang", "zh-Hans"}, {"ovra.name", "咖啡馆"}, {"ovra.mb.cpu", "true"}, {"ovra.mb.interval", "2"}};
    writeFile(file, whole);
    // A settle time no run of this test reaches: a half-written file is never taken as it stands.
    Defaults d(QString::fromStdString(file.string()), std::chrono::hours(1));
    const auto expectEverySetting = [&](std::size_t cut) {
        for (const auto& [key, value] : settings) EXPECT_EQ(d.stringValue(key), value) << "cut at " << cut;
    };
    const auto writeInPlace = [&](std::string_view bytes, bool fromStart) {
        OwnedFd fd(::open(file.c_str(), O_WRONLY | O_CLOEXEC | (fromStart ? O_TRUNC : O_APPEND)));
        ASSERT_TRUE(fd);
        ASSERT_EQ(::write(fd.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    };
    QSignalSpy announced(&d, &Defaults::changed);
    for (std::size_t round = 0; round < 1000; ++round) {
        const std::size_t cut = round % (whole.size() + 1);
        writeInPlace(std::string_view(whole).substr(0, cut), true);
        EXPECT_TRUE(d.reload().isEmpty());
        expectEverySetting(cut);
        if (cut < whole.size()) {
            EXPECT_TRUE(d.untilSettled()) << "cut at " << cut;
        }
        writeInPlace(std::string_view(whole).substr(cut), false);
        EXPECT_TRUE(d.reload().isEmpty());
        expectEverySetting(cut);
        EXPECT_FALSE(d.untilSettled());
        if (HasFailure()) break;
    }
    EXPECT_EQ(announced.count(), 0);
    EXPECT_TRUE(damagedBeside(file).empty());
    EXPECT_EQ(readFile(file), whole);

    const std::string half = whole.substr(0, whole.size() / 2);
    writeInPlace(half, true);
    d.setValue("ovra.mb.gpu", true);
    EXPECT_EQ(readFile(file), half) << "nothing is written over a half-written file";
    EXPECT_TRUE(d.boolValue("ovra.mb.gpu"));
    writeInPlace(std::string_view(whole).substr(half.size()), false);
    d.reload();
    Defaults again(QString::fromStdString(file.string()), noSettle);
    for (const auto& [key, value] : settings) EXPECT_EQ(again.stringValue(key), value);
    EXPECT_TRUE(again.boolValue("ovra.mb.gpu"));
    EXPECT_TRUE(damagedBeside(file).empty());
}

// The file watcher reloads on the GUI thread: a pipe put at the settings path (which nobody
// writes to) must not hold it. The reload leaves the settings as they were; the next write
// moves the pipe aside.
TEST(Defaults, AReloadNeverWaitsOnAPipeAtTheSettingsPath) {
    test::TempDir t;
    const auto file = t / "Ovra.conf";
    Defaults d(QString::fromStdString(file.string()));
    d.setValue("ovra.lang", "en");
    std::filesystem::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    auto reload = std::async(std::launch::async, [&] { return d.reload(); });
    if (reload.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Hung on the pipe: a writer lets it go, so the failure is reported instead of a stuck run.
        OwnedFd writer(::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        ADD_FAILURE() << "the reload waited on the pipe";
    }
    EXPECT_TRUE(reload.get().isEmpty());
    EXPECT_EQ(d.stringValue("ovra.lang"), "en");
    EXPECT_TRUE(std::filesystem::is_fifo(file));
    d.setValue("ovra.mb.cpu", true);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
    ASSERT_EQ(damagedBeside(file).size(), 1u);
    EXPECT_TRUE(std::filesystem::is_fifo(damagedBeside(file)[0]));
    Defaults again(QString::fromStdString(file.string()));
    EXPECT_EQ(again.stringValue("ovra.lang"), "en");
    EXPECT_TRUE(again.boolValue("ovra.mb.cpu"));
}

TEST(DefaultsFileWatcher, AnOutsideSaveByRenameIsReadAgain) {
    test::TempDir t;
    const auto folder = t / "config/Ovra"; // not there yet: the watcher makes it
    const auto file = folder / "Ovra.conf";
    auto d = std::make_shared<Defaults>(QString::fromStdString(file.string()));
    DefaultsFileWatcher watcher(d);
    QSignalSpy spy(d.get(), &Defaults::changed);
    // An editor's save: a new file renamed over the old one.
    writeFile(folder / "Ovra.conf.new", "[General]\novra.mb.temp=true\n");
    std::filesystem::rename(folder / "Ovra.conf.new", file);
    ASSERT_TRUE(spy.wait(5000) || spy.count() > 0);
    EXPECT_EQ(spy.at(0).at(0).toString(), "ovra.mb.temp");
    EXPECT_TRUE(d->boolValue("ovra.mb.temp"));
    // The replaced file is watched again: an edit in place is seen as well.
    spy.clear();
    writeFile(file, "[General]\novra.mb.temp=false\n");
    ASSERT_TRUE(spy.wait(5000) || spy.count() > 0);
    EXPECT_FALSE(d->boolValue("ovra.mb.temp", true));
}

// A pipe and the settings file trade places again and again while the settings are read again
// through the watcher: whatever stands at the path when it is read, the pipe is never read and
// the GUI thread goes on. Each time a reader has the pipe open, a writer lets it go with a key
// the settings file never holds, so a read of the pipe shows as that key instead of a stuck run.
TEST(DefaultsFileWatcher, APipeSwappedInAndOutAtTheSettingsPathIsNeverRead) {
    test::TempDir t;
    const auto file = t / "Ovra.conf";
    const auto side = t / "side";
    auto d = std::make_shared<Defaults>(QString::fromStdString(file.string()));
    d->setValue("ovra.lang", "en");
    ASSERT_EQ(::mkfifo(side.c_str(), 0600), 0);
    DefaultsFileWatcher watcher(d);
    QSignalSpy announced(d.get(), &Defaults::changed);

    std::atomic<bool> stop{false};
    std::atomic<int> swaps{0}, letGo{0};
    std::thread swapper([&] {
        // A reader gone before the line is written makes the write fail, not end the run.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        bool pipeAtPath = false;
        const std::string line = "[General]\nread.the.pipe=true\n";
        while (!stop) {
            if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, side.c_str(), RENAME_EXCHANGE) != 0) break;
            pipeAtPath = !pipeAtPath;
            ++swaps;
            OwnedFd writer(::open((pipeAtPath ? file : side).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
            if (!writer) continue; // nobody has the pipe open
            ++letGo;
            [[maybe_unused]] const auto n = ::write(writer.get(), line.data(), line.size());
        }
        if (pipeAtPath) ::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, side.c_str(), RENAME_EXCHANGE);
    });
    int reloads = 0;
    QObject::connect(&watcher, &DefaultsFileWatcher::reloaded, [&] { ++reloads; });
    for (int round = 0; round < 1000; ++round) {
        // The next reading follows the one on its way: every check ends in a reload.
        QEventLoop loop;
        QObject::connect(&watcher, &DefaultsFileWatcher::reloaded, &loop, &QEventLoop::quit);
        watcher.check();
        loop.exec();
        EXPECT_EQ(d->stringValue("ovra.lang"), "en");
    }
    stop = true;
    swapper.join();
    ASSERT_GT(swaps, 0) << "the pipe and the file traded places";
    EXPECT_GE(reloads, 1000);
    EXPECT_FALSE(d->contains("read.the.pipe")) << letGo << " readers of the pipe let go";
    for (const auto& arguments : announced) EXPECT_NE(arguments.at(0).toString(), "read.the.pipe");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
    EXPECT_TRUE(std::filesystem::is_fifo(side));
}
