// Runs the built program as a user would start it.
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <cstdlib>
#include <filesystem>

namespace {

struct Run {
    int status = -1;
    QString out;
    QString err;
};

QProcessEnvironment baseEnvironment() {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

Run runOvra(const QStringList& arguments, const QProcessEnvironment& env, int timeoutMs = 60000) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(OVRA_BINARY), arguments);
    Run r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// A folder on the build tree's disk: the benchmark refuses memory-backed folders like a tmpfs /tmp.
std::filesystem::path scratchFolder() {
    std::string tmpl = std::string(OVRA_SCRATCH_DIR) + "/bench.XXXXXX";
    if (!mkdtemp(tmpl.data())) return {};
    return tmpl;
}

} // namespace

TEST(OvraProcess, DiskBenchWithSmallLimitsPrintsRatesAndStoresTheRun) {
    const auto scratch = scratchFolder();
    ASSERT_FALSE(scratch.empty());
    auto env = baseEnvironment();
    env.insert("TMPDIR", QString::fromStdString(scratch.string()));
    env.insert("OVRA_DISKBENCH_LIMITS",
               "chunkBytes=1048576,maxBytes=16777216,maxSeconds=2,safetyMargin=0,minimumBudget=1048576,"
               "minimumPhaseSeconds=0");
    const auto r = runOvra({"--diskbench"}, env);
    std::filesystem::remove_all(scratch);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(QRegularExpression("^done read=\\d+ write=\\d+ MB/s\\n$").match(r.out).hasMatch()) << r.out.toStdString();
    const QString history = env.value("XDG_DATA_HOME") + "/Ovra/disk-benchmarks.json";
    EXPECT_TRUE(QFileInfo::exists(history)) << history.toStdString();
    // Progress lines, when any came, are "w N MB/s" / "r N MB/s" on standard error only.
    for (const auto& line : r.err.split('\n', Qt::SkipEmptyParts))
        if (line.startsWith("w ") || line.startsWith("r "))
            EXPECT_TRUE(QRegularExpression("^[wr] \\d+ MB/s$").match(line).hasMatch()) << line.toStdString();
}

TEST(OvraProcess, DiskBenchThatCannotRunPrintsFailedAndExitsOne) {
    auto env = baseEnvironment();
    env.insert("OVRA_DISKBENCH_LIMITS", "minimumBudget=1e18");
    const auto r = runOvra({"--diskbench"}, env);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "failed\n");
}

TEST(OvraProcess, ModesWithoutTheirSubsystemSayNotAvailableAndExitTwo) {
    const auto env = baseEnvironment();
    const auto r = runOvra({"--icon", "--shots"}, env);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains("--shots")) << r.err.toStdString();  // "--shots" is tested first
    EXPECT_TRUE(r.err.contains("not available"));
}

TEST(OvraProcess, ASecondCopyActivatesTheFirstAndEnds) {
    ovra::test::TempDir runtime;
    std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all);
    auto env = baseEnvironment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path().string()));
    const QString socket = QString::fromStdString((runtime / "app.ovra.Ovra.instance").string());

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(OVRA_BINARY), {});
    ASSERT_TRUE(first.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(socket) && clock.elapsed() < 20000 && first.state() == QProcess::Running)
        QThread::msleep(50);
    ASSERT_TRUE(QFileInfo::exists(socket)) << first.readAllStandardError().toStdString();

    const auto second = runOvra({}, env, 20000);
    EXPECT_EQ(second.status, 0) << second.err.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    // A mode still runs while a copy is open: modes come before the single-instance rule.
    const auto mode = runOvra({"--shots"}, env, 20000);
    EXPECT_EQ(mode.status, 2);

    first.kill();
    first.waitForFinished();
}
