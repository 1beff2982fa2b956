/*
 * Checks which user service units get stopped, with what command line, and which unit names are
 * accepted. Fixture files lie in a temporary directory, a fake safety engine denies chosen paths,
 * and the injected runner records each argv instead of starting a process, so the expected result
 * is a plain list of commands.
 */
#include "FakeSafetyEngine.h"
#include "common/AtomicFile.h"
#include "infrastructure/cleaning/ThreatRemediation.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <set>

namespace ovra {
namespace {

namespace fs = std::filesystem;

TEST(ThreatRemediation, StopsQualifyingUnitsInOrderWithExactArguments) {
    test::TempDir dir;
    const auto labelled = dir.write("Library/LaunchAgents/file-name.plist",
                                    "<plist><dict><key>Label</key><string>com.real.label</string></dict></plist>");
    const auto broken = dir.write("Library/LaunchAgents/com.broken.plist", "garbage");
    const auto upper = dir.write("Library/LaunchAgents/x.PLIST", "");
    const auto daemon = dir.write("Library/LaunchDaemons/d.plist", "");
    const auto elsewhere = dir.write("LaunchAgentsCopy/e.plist", "");
    const auto unit = dir.write(".config/systemd/user/sync@1.service", "");
    const auto badUnit = dir.write(".config/systemd/user/-rf.service", "");
    const auto refusedUnit = dir.write(".config/systemd/user/kept.service", "");
    auto safety = std::make_shared<test::FakeSafetyEngine>();
    // This name is well formed, so its absence from the runs below comes from the denial and not
    // from the name check.
    safety->denied = {refusedUnit};

    std::vector<std::vector<std::string>> runs;
    int active = 0;
    ThreatRemediation remediation(safety, [&](const std::vector<std::string>& argv, const ChildOptions& options) {
        EXPECT_EQ(active++, 0); // never two at once
        EXPECT_GT(options.timeout.count(), 0);
        runs.push_back(argv);
        --active;
        // The stub reports a child that started and then exited with 3, so the stop itself counts
        // as unsuccessful.
        ChildResult failed;
        failed.started = true;
        failed.exitCode = 3;
        return failed;
    });
    remediation.stopUserUnits({labelled, upper, daemon, elsewhere, broken, unit, badUnit, refusedUnit});

    // One path of eight leads to a command: the plists are no service units, "-rf.service" begins
    // with a dash and kept.service is denied. The "--" keeps systemctl from reading a unit name as
    // an option.
    EXPECT_EQ(runs, (std::vector<std::vector<std::string>>{
                        {"systemctl", "--user", "stop", "--", "sync@1.service"},
                    }));

    runs.clear();
    remediation.stopUserUnits({});
    EXPECT_TRUE(runs.empty());
}

TEST(ThreatRemediation, UnitNamesFollowSystemdRules) {
    for (const char* ok : {"a.service", "foo-bar_baz.service", "tmpl@inst.service", "x:y.service"})
        EXPECT_TRUE(ThreatRemediation::isValidServiceUnitName(ok)) << ok;
    for (const char* bad : {".service", "-x.service", "a b.service", "a;b.service", "a.timer", "a@b@c.service", "@x.service",
                            "../a.service", "a/b.service"})
        EXPECT_FALSE(ThreatRemediation::isValidServiceUnitName(bad)) << bad;
    // 250 letters plus the 8 of ".service" make 258, above systemd's limit of 255 characters.
    EXPECT_FALSE(ThreatRemediation::isValidServiceUnitName(std::string(250, 'a').append(".service")));
}

} // namespace
} // namespace ovra
