// Runs the built program as a user would start it.
#include "ProcessRun.h"
#include "domain/ByteCount.h"
#include "platform/settings/Defaults.h"
#include "testkit/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/stat.h>

namespace {

QProcessEnvironment baseEnvironment() {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

ovra::test::ProcessRun runOvra(const QStringList& arguments, const QProcessEnvironment& env, int timeoutMs = 60000) {
    return ovra::test::runProcess(QStringLiteral(OVRA_BINARY), arguments, env, timeoutMs);
}

// A folder on the build tree's disk: the benchmark refuses memory-backed folders like a tmpfs /tmp.
std::filesystem::path scratchFolder() {
    std::string tmpl = std::string(OVRA_SCRATCH_DIR) + "/bench.XXXXXX";
    if (!mkdtemp(tmpl.data())) return {};
    return tmpl;
}

// Sets both file times to `days` days ago.
void ageFile(const std::filesystem::path& file, int days) {
    const timespec then{std::time(nullptr) - static_cast<std::time_t>(days) * 86400, 0};
    const timespec times[2]{then, then};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
}

} // namespace

TEST(OvraProcess, VersionAnswersWithoutADisplayAndTouchesNothing) {
    ovra::test::TempDir home;
    auto env = QProcessEnvironment::systemEnvironment();
    // A platform that needs a display, and none: "--version" must not start the GUI.
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("HOME", QString::fromStdString(home.path().string()));
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) env.remove(var);
    const auto r = runOvra({"--version"}, env);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Ovra " OVRA_PROJECT_VERSION "\n"));
    EXPECT_TRUE(std::filesystem::is_empty(home.path()));
}

namespace {

// The environment of a machine with no display at all: the toolkit's default platform fails
// there, so only an answer given before the application object is made ends with status 0.
QProcessEnvironment noDisplay(const ovra::test::TempDir& home) {
    auto env = QProcessEnvironment::systemEnvironment();
    for (const char* var : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                            "XDG_STATE_HOME"})
        env.remove(var);
    env.insert("HOME", QString::fromStdString(home.path().string()));
    return env;
}

} // namespace

TEST(OvraProcess, HelpPrintsTheUsageAndUnknownOptionsAreRefusedWithoutADisplay) {
    const struct {
        QStringList arguments;
        int status;
        QString named; // the option stderr names; empty: the usage on stdout
    } cases[] = {
        {{"--help"}, 0, {}},
        {{"-h"}, 0, {}},
        {{"--deepscan", "--help"}, 0, {}},
        {{"--bogus"}, 2, "'--bogus'"},
        {{"-x"}, 2, "'-x'"},
        {{"--lang=en", "--shots=1"}, 2, "'--shots=1'"},
        {{"-hh"}, 2, "'-hh'"},
        // A word that is no option, and values no page, language or appearance has.
        {{"foo"}, 2, "'foo'"},
        {{"--open=nowhere"}, 2, "'--open=nowhere'"},
        {{"--lang=xx"}, 2, "'--lang=xx'"},
        {{"--appearance=purple"}, 2, "'--appearance=purple'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        ovra::test::TempDir home;
        const auto r = runOvra(c.arguments, noDisplay(home));
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        if (c.named.isEmpty()) {
            EXPECT_TRUE(r.out.startsWith("Usage: ovra")) << r.out.toStdString();
            for (const char* mode : {"--deepscan", "--diskbench", "--probe-sensors", "--figures", "--selftest", "--icon",
                                     "--menubar", "--glyphs", "--shots", "--layout", "--liveshots", "--version",
                                     "--lang=", "--open=", "--appearance=", "--onboarding", "--autoscan", "--scanpath="})
                EXPECT_TRUE(r.out.contains(QStringLiteral("\n  ") + QString::fromLatin1(mode))) << mode;
            EXPECT_EQ(r.err, QString());
        } else {
            EXPECT_EQ(r.out, QString());
            EXPECT_TRUE(r.err.contains(c.named)) << r.err.toStdString();
        }
        // Nothing started: no settings, log or cache were made.
        EXPECT_TRUE(std::filesystem::is_empty(home.path()));
    }
}

// Without a display the window cannot open: one line says so, and the status is 1, not the
// toolkit's abort. Qt's two-dash form of its own options works as the one-dash form does.
TEST(OvraProcess, NoDisplayEndsWithOneLineAndStatusOne) {
    ovra::test::TempDir home;
    const QString missingSocket = QString::fromStdString((home / "no-such-display").string());
    const struct {
        const char* name;
        QStringList arguments;
        QString platform, waylandDisplay; // empty: unset
        QString says;
    } cases[] = {
        {"nothing named", {}, {}, {}, "ovra: no display to open the window on"},
        {"a render mode", {"--icon"}, {}, {}, "ovra: no display to open the window on"},
        {"a display that is not there", {}, "wayland", missingSocket, "ovra: no display could be reached"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto env = noDisplay(home);
        if (!c.platform.isEmpty()) env.insert("QT_QPA_PLATFORM", c.platform);
        if (!c.waylandDisplay.isEmpty()) env.insert("WAYLAND_DISPLAY", c.waylandDisplay);
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(home.path().string()));
        const auto r = runOvra(c.arguments, env);
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith(c.says)) << r.err.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.endsWith('\n')) << r.err.toStdString();
    }
    for (const QString& dashes : {QStringLiteral("-platform"), QStringLiteral("--platform")}) {
        ovra::test::TempDir own;
        const auto r = runOvra({dashes, "offscreen", "--icon"}, noDisplay(own));
        EXPECT_EQ(r.status, 0) << dashes.toStdString() << ": " << r.err.toStdString();
    }
}

namespace {

// The manual page's text of one roff line: macro names dropped, the alternating-font macros'
// words joined, quotes and escapes removed.
QString roffText(const QString& line) {
    QString text = line;
    if (line.startsWith('.')) {
        const auto macro = line.section(' ', 0, 0);
        QStringList words;
        static const QRegularExpression word(QStringLiteral("\"([^\"]*)\"|(\\S+)"));
        for (auto it = word.globalMatch(line.section(' ', 1)); it.hasNext();) {
            const auto m = it.next();
            words << (m.captured(1).isNull() ? m.captured(2) : m.captured(1));
        }
        text = macro.size() == 3 ? words.join(QString()) : words.join(' ');
    }
    text.replace(QStringLiteral("\\-"), QStringLiteral("-"));
    text.remove(QRegularExpression(QStringLiteral("\\f[BIPR]")));
    return text;
}

// (option, first sentence) of every entry of the manual's OPTIONS and MODES sections.
std::vector<std::pair<QString, QString>> manualEntries(const QString& page) {
    std::vector<std::pair<QString, QString>> entries;
    QString section;
    bool header = false;
    for (const auto& line : page.split('\n')) {
        if (line.startsWith(QStringLiteral(".SH "))) {
            section = line.mid(4);
            continue;
        }
        if (section != QStringLiteral("OPTIONS") && section != QStringLiteral("MODES")) continue;
        if (line == QStringLiteral(".TP")) {
            header = true;
            continue;
        }
        if (entries.empty() && !header) continue;
        if (header) {
            entries.emplace_back(roffText(line), QString());
            header = false;
            continue;
        }
        auto& text = entries.back().second;
        if (!text.isEmpty() && !text.endsWith(QStringLiteral("\\c"))) text += ' ';
        if (text.endsWith(QStringLiteral("\\c"))) text.chop(2);
        text += roffText(line);
    }
    for (auto& [option, text] : entries) {
        text = text.simplified();
        const auto end = text.indexOf(QStringLiteral(". "));
        if (end >= 0) text.truncate(end + 1);
    }
    return entries;
}

// (option, text) of every entry of the usage: a line "  --x", then its text indented further.
std::vector<std::pair<QString, QString>> usageEntries(const QString& usage) {
    std::vector<std::pair<QString, QString>> entries;
    for (const auto& line : usage.split('\n')) {
        if (line.startsWith(QStringLiteral("      ")) && !entries.empty())
            entries.back().second = (entries.back().second + ' ' + line).simplified();
        else if (line.startsWith(QStringLiteral("  -")))
            entries.emplace_back(line.trimmed(), QString());
    }
    return entries;
}

} // namespace

TEST(OvraProcess, HelpSaysWhatTheManualPageSays) {
    QFile page(QStringLiteral(OVRA_MAN_PAGE));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const auto manual = manualEntries(QString::fromUtf8(page.readAll()));
    ovra::test::TempDir home;
    const auto r = runOvra({"--help"}, noDisplay(home));
    ASSERT_EQ(r.status, 0);
    const auto usage = usageEntries(r.out);
    ASSERT_EQ(manual.size(), 19u); // eight options and eleven modes
    ASSERT_EQ(usage.size(), manual.size()) << r.out.toStdString();
    for (std::size_t i = 0; i < manual.size(); ++i) {
        EXPECT_EQ(usage[i].first.toStdString(), manual[i].first.toStdString());
        EXPECT_EQ(usage[i].second.toStdString(), manual[i].second.toStdString());
    }
}

TEST(OvraProcess, DeepScanReportsLeftoverInstallersAndPartialDownloadsOfTheHome) {
    ovra::test::TempDir home;
    // Outside the content folders, where the scan may choose for the user.
    const auto oldInstaller = home.write("setup/old.deb", std::string(1'000'000, 'x'));
    const auto freshInstaller = home.write("setup/fresh.rpm", std::string(600'000, 'y'));
    const auto partial = home.write("setup/movie.mp4.part", std::string(8192, 'z'));
    home.write("Documents/notes.txt", "kept");
    ageFile(oldInstaller, 40);
    ageFile(partial, 10);

    auto env = baseEnvironment();
    env.insert("HOME", QString::fromStdString(home.path().string()));
    const auto r = runOvra({"--deepscan"}, env);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();

    // The file system reports the space a file takes on disk.
    const auto onDisk = [](const std::filesystem::path& file) -> std::int64_t {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 ? std::max<std::int64_t>(1, std::int64_t{st.st_blocks} * 512) : -1;
    };
    const auto oldSize = onDisk(oldInstaller);
    const auto freshSize = onDisk(freshInstaller);
    const auto partialSize = onDisk(partial);
    ASSERT_GT(oldSize, freshSize);
    const auto lines = r.out.split('\n');
    ASSERT_EQ(lines.size(), 7) << r.out.toStdString(); // six lines and the final break
    EXPECT_TRUE(QRegularExpression("^deepscan done in \\d+\\.\\ds · .+$").match(lines[0]).hasMatch()) << lines[0].toStdString();
    const auto bytes = [](std::int64_t n) { return ovra::formattedBytes(n); };
    EXPECT_EQ(lines[1].toStdString(), "== 残留安装包: 2 项 · " + bytes(oldSize + freshSize));
    EXPECT_EQ(lines[2].toStdString(), "   old.deb · " + bytes(oldSize) + " · selected=true");
    EXPECT_EQ(lines[3].toStdString(), "   fresh.rpm · " + bytes(freshSize) + " · selected=false");
    EXPECT_EQ(lines[4].toStdString(), "== 中断的下载: 1 项 · " + bytes(partialSize));
    EXPECT_EQ(lines[5].toStdString(), "   movie.mp4.part · " + bytes(partialSize) + " · selected=true");
    EXPECT_EQ(lines[6], QString());
}

TEST(OvraProcess, DiskBenchWithSmallLimitsPrintsRatesAndStoresTheRun) {
    const auto scratch = scratchFolder();
    ASSERT_FALSE(scratch.empty());
    auto env = baseEnvironment();
    env.insert("TMPDIR", QString::fromStdString(scratch.string()));
    env.insert("OVRA_DISKBENCH_LIMITS", "chunkBytes=1048576,maxBytes=16777216,maxSeconds=2,safetyMargin=0,minimumBudget=1048576,"
                                        "minimumPhaseSeconds=0");
    const auto r = runOvra({"--diskbench"}, env);
    std::filesystem::remove_all(scratch);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(QRegularExpression("^done read=\\d+ write=\\d+ MB/s\\n$").match(r.out).hasMatch()) << r.out.toStdString();
    const QString history = env.value("XDG_DATA_HOME") + "/Ovra/disk-benchmarks.json";
    EXPECT_TRUE(QFileInfo::exists(history)) << history.toStdString();
    // Progress lines, when any came, are "w N MB/s" / "r N MB/s" on standard error only.
    for (const auto& line : r.err.split('\n', Qt::SkipEmptyParts))
        if (line.startsWith("w ") || line.startsWith("r ")) {
            EXPECT_TRUE(QRegularExpression("^[wr] \\d+ MB/s$").match(line).hasMatch()) << line.toStdString();
        }
}

TEST(OvraProcess, DiskBenchThatCannotRunPrintsFailedAndExitsOne) {
    auto env = baseEnvironment();
    env.insert("OVRA_DISKBENCH_LIMITS", "minimumBudget=1e18");
    const auto r = runOvra({"--diskbench"}, env);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "failed\n");
}

TEST(OvraProcess, TheLanguageSwitchIsStoredAlsoForAModeAndOnlyForAnExactIdentifier) {
    ovra::test::TempDir config;
    auto env = baseEnvironment();
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(config.path().string()));
    const auto stored = [&] {
        return ovra::Defaults(QString::fromStdString((config / "Ovra/Ovra.conf").string())).stringValue("ovra.lang");
    };
    EXPECT_EQ(runOvra({"--lang=en", "--icon"}, env).status, 0);
    EXPECT_EQ(stored(), QStringLiteral("en"));
    // An identifier that is not exact names no language: refused, and nothing is stored.
    EXPECT_EQ(runOvra({"--lang=JA", "--icon"}, env).status, 2);
    EXPECT_EQ(stored(), QStringLiteral("en"));
}

TEST(OvraProcess, ASecondCopyActivatesTheFirstAndEnds) {
    ovra::test::TempDir runtime;
    std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all);
    ovra::test::TempDir config;
    auto env = baseEnvironment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path().string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(config.path().string()));
    const QString socket = QString::fromStdString((runtime / "app.ovra.Ovra.instance").string());

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(OVRA_BINARY), {});
    ASSERT_TRUE(first.waitForStarted());
    ovra::test::waitFor([&] { return QFileInfo::exists(socket) || first.state() != QProcess::Running; }, 20000);
    ASSERT_TRUE(QFileInfo::exists(socket)) << first.readAllStandardError().toStdString();

    const auto second = runOvra({}, env, 20000);
    EXPECT_EQ(second.status, 0) << second.err.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    // The running copy does what a second start's options say: the appearance it keeps in its
    // settings comes from the running copy (the second one makes no app model).
    const auto settings = config / "Ovra/Ovra.conf";
    const auto appearance = [&] {
        return ovra::Defaults(QString::fromStdString(settings.string())).stringValue("ovra.appearance");
    };
    EXPECT_NE(appearance(), QStringLiteral("dark"));
    const auto options = runOvra({"--open=trash", "--appearance=dark"}, env, 20000);
    EXPECT_EQ(options.status, 0) << options.err.toStdString();
    EXPECT_TRUE(ovra::test::waitFor([&] { return appearance() == QStringLiteral("dark"); }, 10000));
    // What acts only while the window first opens is named, not dropped without a word.
    const auto startOnly = runOvra({"--autoscan"}, env, 20000);
    EXPECT_EQ(startOnly.status, 0) << startOnly.err.toStdString();
    EXPECT_TRUE(startOnly.err.contains("'--autoscan'")) << startOnly.err.toStdString();
    // A refused value never reaches the running copy.
    EXPECT_EQ(runOvra({"--appearance=purple"}, env, 20000).status, 2);
    EXPECT_EQ(first.state(), QProcess::Running);

    // A mode still runs while a copy is open: modes come before the single-instance rule.
    const auto mode = runOvra({"--icon"}, env, 20000);
    EXPECT_EQ(mode.status, 0) << mode.err.toStdString();

    first.kill();
    first.waitForFinished();
}

// What a logout (SIGTERM) and Ctrl+C in a terminal (SIGINT) do: the app quits as through its
// quit command, with status 0, its metrics history written and its instance socket gone.
TEST(OvraProcess, TerminationSignalsQuitCleanly) {
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        ovra::test::TempDir home;
        std::filesystem::create_directories(home / "run");
        std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
        const QString homePath = QString::fromStdString(home.path().string());
        auto env = baseEnvironment();
        env.insert("HOME", homePath);
        env.insert("XDG_CONFIG_HOME", homePath + "/.config");
        env.insert("XDG_DATA_HOME", homePath + "/.local/share");
        env.insert("XDG_CACHE_HOME", homePath + "/.cache");
        env.insert("XDG_RUNTIME_DIR", homePath + "/run");
        const QString socket = homePath + "/run/app.ovra.Ovra.instance";
        const QString history = homePath + "/.local/share/Ovra/metrics-history.json";

        QProcess app;
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(QStringLiteral(OVRA_BINARY), {});
        ASSERT_TRUE(app.waitForStarted());
        ovra::test::waitFor([&] { return QFileInfo::exists(socket) || app.state() != QProcess::Running; }, 30000);
        ASSERT_TRUE(QFileInfo::exists(socket)) << app.readAll().toStdString();
        // Not written yet: the history goes to disk every 30 ticks.
        EXPECT_FALSE(QFileInfo::exists(history));

        ASSERT_EQ(::kill(static_cast<pid_t>(app.processId()), signalNumber), 0);
        const bool ended = app.waitForFinished(30000);
        if (!ended) app.kill();
        ASSERT_TRUE(ended) << app.readAll().toStdString();
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << app.readAll().toStdString();
        EXPECT_EQ(app.exitCode(), 0);
        EXPECT_FALSE(QFileInfo::exists(socket));
        QFile file(history);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << history.toStdString();
        const auto doc = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
        ASSERT_TRUE(doc.is_array());
        EXPECT_GE(doc.size(), 1u);
    }
}

namespace {

// A home of its own with every XDG folder inside it, so the Trash is the home's own.
QProcessEnvironment privateHome(const std::filesystem::path& home) {
    auto env = baseEnvironment();
    const auto h = QString::fromStdString(home.string());
    env.insert("HOME", h);
    env.insert("XDG_DATA_HOME", h + "/.local/share");
    env.insert("XDG_CONFIG_HOME", h + "/.config");
    env.insert("XDG_CACHE_HOME", h + "/.cache");
    return env;
}

bool emptyOrMissing(const std::filesystem::path& folder) {
    std::error_code ec;
    return !std::filesystem::exists(folder, ec) || std::filesystem::is_empty(folder, ec);
}

} // namespace

TEST(OvraProcess, ProbeSensorsPrintsItsTwelveSectionsOnStandardError) {
    ovra::test::TempDir home;
    const auto r = runOvra({"--probe-sensors"}, privateHome(home.path()));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    const auto headers = r.err.split('\n').filter(QRegularExpression("^=== "));
    ASSERT_EQ(headers.size(), 12) << r.err.toStdString();
    // Each section in its place, with its fallback header where the machine has nothing.
    const QStringList starts{
        "=== 温度传感器（", "=== 风扇（",       "=== 硬件档案 ===", "=== 电池",  "=== GPU ===",    "=== 存储（",
        "=== NVMe SMART",   "=== 实时指标 ===", "=== 网络接口（",   "=== Wi-Fi", "=== 连通性 ===", "=== CPU 频率"};
    for (int i = 0; i < 12; ++i) EXPECT_TRUE(headers[i].startsWith(starts[i])) << headers[i].toStdString();
    EXPECT_NE(r.err.indexOf(QRegularExpression("\n  CPU 总: \\d+%（用户 \\d+% 系统 \\d+%）\n")), -1) << r.err.toStdString();
    EXPECT_NE(r.err.indexOf(QRegularExpression("\n  内存已用: \\d+\\.\\d\\d GB / \\d+\\.\\d\\d GB（")), -1);
}

TEST(OvraProcess, SelfTestPassesItsRoundTripAndLeavesTheTrashAndCachesEmpty) {
    ovra::test::TempDir home;
    const auto r = runOvra({"--selftest"}, privateHome(home.path()), 180000);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_TRUE(r.err.startsWith("=== Ovra 全功能自检 ===\n")) << r.err.toStdString();
    EXPECT_NE(r.err.indexOf(QRegularExpression("\n  移废纸篓\\+撤销 +✓ 通过\n")), -1) << r.err.toStdString();
    for (const char* section : {"[扫描器]", "[系统垃圾分组与命名抽样]", "[清理闭环]", "[应用与系统]", "[系统监视]", "[空间地图]"})
        EXPECT_NE(r.err.indexOf(QString("\n") + section + "\n"), -1) << section;
    EXPECT_TRUE(r.err.endsWith("=== 自检完成：全部关键检查通过 ===\n")) << r.err.toStdString();

    EXPECT_TRUE(emptyOrMissing(home / ".local/share/Trash/files"));
    EXPECT_TRUE(emptyOrMissing(home / ".local/share/Trash/info"));
    EXPECT_TRUE(emptyOrMissing(home / "Library/Caches"));
}
