/*
 * Pins down how the command line is read and what a start does when another copy is already
 * running. The LaunchModes tests feed argument lists to the parsing functions, mostly from tables
 * in which a row holds one list and its expected answer. The HeadlessModes tests compare the text
 * of a report and of rates. The SingleInstance tests let two objects claim one socket path in a
 * temporary folder: the second claims from its own thread while the test's thread waits for the
 * signals of the first, which show what arrived and in which order.
 */
#include "app/LaunchMode.h"
#include "app/SingleInstance.h"
#include "app/modes/HeadlessModes.h"
#include "platform/desktop/InstanceSocket.h"
#include "testkit/TempDir.h"
#include "testkit/Wait.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <sstream>

using namespace ovra;

// The position on the command line does not decide between two modes: "--diskbench --deepscan"
// gives deepscan, and "--probe-sensors --selftest" gives selftest. Switches that name no mode,
// such as --icon or --lang=en, are passed over. A longer word, an added "=1" or a single dash
// makes no match.
TEST(LaunchModes, FirstSwitchInTableOrderAndWholeArgumentsOnly) {
    const struct {
        QStringList arguments;
        std::optional<LaunchMode> want;
    } cases[] = {
        {{"ovra"}, std::nullopt},
        {{"ovra", "--icon", "--shots"}, LaunchMode::shots},
        {{"ovra", "--diskbench", "--deepscan"}, LaunchMode::deepscan},
        {{"ovra", "--liveshots", "--probe-sensors"}, LaunchMode::probeSensors},
        {{"ovra", "--probe-sensors", "--selftest"}, LaunchMode::selftest},
        {{"ovra", "--shotsx", "--deepscan=1", "-diskbench"}, std::nullopt},
        {{"ovra", "--lang=en", "--diskbench"}, LaunchMode::diskbench},
        {{"ovra", "--figures"}, LaunchMode::figures},
        {{"ovra", "--figures", "--liveshots"}, LaunchMode::liveshots},
    };
    for (const auto& c : cases) EXPECT_EQ(LaunchModes::modeOf(c.arguments), c.want) << c.arguments.join(' ').toStdString();
    EXPECT_TRUE(LaunchModes::isHeadless(LaunchMode::deepscan));
    EXPECT_TRUE(LaunchModes::isHeadless(LaunchMode::diskbench));
    EXPECT_TRUE(LaunchModes::isHeadless(LaunchMode::probeSensors));
    EXPECT_TRUE(LaunchModes::isHeadless(LaunchMode::selftest));
    EXPECT_TRUE(LaunchModes::isHeadless(LaunchMode::figures));
    // A known mode need not be headless, so callers have to ask isHeadless and not just whether
    // modeOf found something.
    EXPECT_FALSE(LaunchModes::isHeadless(LaunchMode::shots));
}

// Values are compared with their case, so "EN" is not "en". The first --lang= settles the answer
// even when its value is empty: the valid --lang=en after it is not consulted.
TEST(LaunchModes, LanguageSwitchIsExactAndTheFirstOneDecides) {
    EXPECT_EQ(LaunchModes::languageOf({"ovra", "--lang=en"}), OLang(OLang::en));
    EXPECT_EQ(LaunchModes::languageOf({"ovra", "--lang=pt-BR"}), OLang(OLang::ptBR));
    EXPECT_EQ(LaunchModes::languageOf({"ovra", "--lang=EN"}), std::nullopt);
    EXPECT_EQ(LaunchModes::languageOf({"ovra", "--lang=", "--lang=en"}), std::nullopt);
    EXPECT_EQ(LaunchModes::languageOf({"ovra"}), std::nullopt);
}

// The first element is the program's name and is never judged, which is why a lone "-bogus"
// passes. After -style, "-bogus" is that option's value and passes too. Options that need a value
// are unknown without "=", as --lang is, and plain switches are unknown with one, as --shots=1 is.
// Of "-x" and "--y" the first is reported. A single "-" counts as an option, and three dashes are
// not read as a toolkit form. A plain word like notes.txt is no option, so it is left to refusal.
TEST(LaunchModes, UnknownOptionIsTheFirstThatIsNoneOfOursNorTheToolkits) {
    const struct {
        QStringList arguments;
        std::optional<QString> want;
    } cases[] = {
        {{"ovra"}, std::nullopt},
        {{"ovra", "--shots", "--lang=ja", "--version", "-h", "--help"}, std::nullopt},
        {{"ovra", "--open=duplicates", "--appearance=dark", "--onboarding", "--autoscan", "--scanpath=/srv"}, std::nullopt},
        // The toolkit takes these out of the arguments, a value after the first group, and
        // reads Qt's two-dash form as the one-dash one.
        {{"ovra", "-platform", "xcb", "-style", "-bogus", "-reverse"}, std::nullopt},
        {{"ovra", "--platform", "xcb", "--style", "-bogus", "--reverse", "-style=fusion", "--stylesheet=a.qss"}, std::nullopt},
        {{"ovra", "notes.txt"}, std::nullopt},
        {{"-bogus"}, std::nullopt}, // the program's name
        {{"ovra", "--Shots"}, QStringLiteral("--Shots")},
        {{"ovra", "--shots=1"}, QStringLiteral("--shots=1")},
        {{"ovra", "--lang"}, QStringLiteral("--lang")},
        {{"ovra", "--open"}, QStringLiteral("--open")},
        {{"ovra", "--help=x"}, QStringLiteral("--help=x")},
        {{"ovra", "-x", "--y"}, QStringLiteral("-x")},
        {{"ovra", "-platform", "xcb", "-"}, QStringLiteral("-")},
        {{"ovra", "---platform", "xcb"}, QStringLiteral("---platform")},
    };
    for (const auto& c : cases) EXPECT_EQ(LaunchModes::unknownOption(c.arguments), c.want) << c.arguments.join(' ').toStdString();
    EXPECT_TRUE(LaunchModes::asksForHelp({"ovra", "--deepscan", "-h"}));
    // Here too the first element is the program's name, so "-h" in that place asks for nothing.
    EXPECT_FALSE(LaunchModes::asksForHelp({"-h"}));
    EXPECT_FALSE(LaunchModes::asksForHelp({"ovra", "--helpx", "-H"}));
}

// Beyond unknown options: a word that is no option nor a toolkit option's value, and a value
// one of our options does not know.
TEST(LaunchModes, StrayWordsAndUnknownValuesAreRefused) {
    // --scanpath is checked against the disk, so the table needs a folder that exists, a path
    // below it that does not, and a plain file, which is refused although it exists.
    test::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    const QString file = QString::fromStdString(dir.write("notes.txt", "x").string());
    using Kind = LaunchModes::Refusal::Kind;
    // The order of the checks shows in "foo --bogus": the unknown option is reported although the
    // stray word stands before it. Values are checked beyond the first of an option, so
    // "--open=trash --open=nowhere" is refused for the second, while handedOver would pass on just
    // the first.
    const struct {
        QStringList arguments;
        std::optional<Kind> kind; // none: accepted
        QString argument;
    } cases[] = {
        {{"ovra", "--open=trash", "--open=settings", "--open=deep-scan", "--lang=pt-BR", "--lang=system", "--appearance=dark",
          "--appearance=system", "--scanpath=" + folder},
         std::nullopt,
         {}},
        {{"ovra", "-platform", "xcb", "--platform", "offscreen", "-style", "fusion", "--onboarding"}, std::nullopt, {}},
        {{"ovra", "foo"}, Kind::strayWord, "foo"},
        {{"ovra", "--open=trash", "notes.txt"}, Kind::strayWord, "notes.txt"},
        {{"ovra", "-reverse", "xcb"}, Kind::strayWord, "xcb"}, // a flag takes no value
        {{"ovra", "foo", "--bogus"}, Kind::unknownOption, "--bogus"},
        {{"ovra", "--open=nowhere"}, Kind::badValue, "--open=nowhere"},
        {{"ovra", "--open="}, Kind::badValue, "--open="},
        {{"ovra", "--open=Trash"}, Kind::badValue, "--open=Trash"},
        {{"ovra", "--open=trash", "--open=nowhere"}, Kind::badValue, "--open=nowhere"},
        {{"ovra", "--lang=xx"}, Kind::badValue, "--lang=xx"},
        {{"ovra", "--lang=EN"}, Kind::badValue, "--lang=EN"},
        {{"ovra", "--appearance=purple"}, Kind::badValue, "--appearance=purple"},
        {{"ovra", "--scanpath="}, Kind::badValue, "--scanpath="},
        {{"ovra", "--scanpath=" + folder + "/missing"}, Kind::badValue, "--scanpath=" + folder + "/missing"},
        {{"ovra", "--scanpath=" + file}, Kind::badValue, "--scanpath=" + file},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const auto refusal = LaunchModes::refusal(c.arguments);
        // Both must be present or both absent; the accepted rows then leave the loop body before
        // the refusal is read.
        ASSERT_EQ(refusal.has_value(), c.kind.has_value());
        if (!refusal) continue;
        EXPECT_EQ(refusal->kind, *c.kind);
        EXPECT_EQ(refusal->argument, c.argument);
        const auto message = LaunchModes::refusalMessage(*refusal);
        // The quotes are part of the check: the message has to name the exact argument, with its
        // option and value together.
        EXPECT_NE(message.find("'" + c.argument.toStdString() + "'"), std::string::npos) << message;
        EXPECT_NE(message.find("Try 'ovra --help'"), std::string::npos) << message;
    }
    // A refused value is told what the option knows.
    const auto page = LaunchModes::refusalMessage(*LaunchModes::refusal({"ovra", "--open=nowhere"}));
    // Looks for two neighbouring page names in their listed order, so the message has to contain
    // the list of values and not just the refused one.
    EXPECT_NE(page.find("smart-scan, system-junk"), std::string::npos) << page;
    const auto mode = LaunchModes::refusalMessage(*LaunchModes::refusal({"ovra", "--appearance=purple"}));
    EXPECT_NE(mode.find("light, dark, system"), std::string::npos) << mode;
}

TEST(LaunchModes, ASecondStartHandsOverTheFirstOfEachOptionARunningCopyCanFollow) {
    const QStringList arguments{"ovra",         "--autoscan",        "--open=trash",   "-platform",
                                "xcb",          "--lang=en",         "--open=monitor", "--onboarding",
                                "--scanpath=/", "--appearance=dark", "--lang=de",      "--onboarding"};
    // The result keeps the order of the command line: --open=trash beats --open=monitor, --lang=en
    // beats --lang=de, and the repeated --onboarding appears once. The toolkit's "-platform xcb"
    // is in neither list.
    EXPECT_EQ(LaunchModes::handedOver(arguments),
              QStringList({"--open=trash", "--lang=en", "--onboarding", "--appearance=dark"}));
    // These options are valid for a start but cannot be followed by a running copy, so they are
    // reported apart from the ones handed over.
    EXPECT_EQ(LaunchModes::startOnly(arguments), QStringList({"--autoscan", "--scanpath=/"}));
    // A mode switch is not handed over either.
    EXPECT_TRUE(LaunchModes::handedOver({"ovra", "--shots"}).isEmpty());
}

TEST(HeadlessModes, DeepScanReportListsFiveItemsPerGroupAtMost) {
    ScanResult result;
    ScanResultGroup group;
    group.title = "残留安装包";
    // Seven items are two more than a group lists. The even ones are selected, so f0 and f1 show
    // both forms of the flag.
    for (int i = 0; i < 7; ++i) {
        CleanableItem item(Uuid::random(), "/home/u/f" + std::to_string(i), "f" + std::to_string(i), "", 1000, SafetyLevel::safe,
                           i % 2 == 0);
        group.items.push_back(item);
    }
    result.groups.push_back(group);
    const auto text = HeadlessModes::deepScanReport(1.26, "完成", result);
    std::istringstream lines(text);
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);) all.push_back(line);
    // One line for the run, one for the group and five for items make seven. The check also guards
    // the indexing below.
    ASSERT_EQ(all.size(), 7u);
    // The duration is rounded to one decimal: 1.26 becomes 1.3.
    EXPECT_EQ(all[0], "deepscan done in 1.3s · 完成");
    // The heading counts the whole group, 7, and not the five lines shown. Comparing just the
    // start of the line leaves the formatted size open.
    EXPECT_EQ(all[1].rfind("== 残留安装包: 7 项 · ", 0), 0u) << all[1];
    EXPECT_EQ(all[2].rfind("   f0 · ", 0), 0u) << all[2];
    EXPECT_NE(all[2].find(" · selected=true"), std::string::npos);
    EXPECT_NE(all[3].find(" · selected=false"), std::string::npos);
    EXPECT_EQ(all[6].rfind("   f4 · ", 0), 0u);
}

// Truncation turns 512.99 into 512, and -0.5 into "0" without a minus sign. NaN and infinity have
// no whole number, so they are written as "0" as well.
TEST(HeadlessModes, RatesAreWholeNumbersTruncatedTowardZero) {
    EXPECT_EQ(HeadlessModes::wholeRate(512.99), "512");
    EXPECT_EQ(HeadlessModes::wholeRate(-0.5), "0");
    EXPECT_EQ(HeadlessModes::wholeRate(std::numeric_limits<double>::quiet_NaN()), "0");
    EXPECT_EQ(HeadlessModes::wholeRate(std::numeric_limits<double>::infinity()), "0");
}

// The second copy asks the first to come forward and passes on the desktop's activation token
// it was started with, so the first copy's window may come forward on another workspace.
TEST(SingleInstance, SecondClaimActivatesTheFirstWithItsActivationToken) {
    // In each row the second claim must activate the first exactly once; the rows differ in the
    // token that comes with it. An empty expected value means that the activation arrives without
    // a token.
    struct Case {
        const char* name;
        const char *waylandToken, *startupId; // the two variables the desktop may set
        QByteArray expected;
    };
    const Case cases[] = {
        {"no token", "", "", {}},
        {"a Wayland token", "3f1c0c2e-8a55-4e9b-a1f7-0d6f5b2c9e11", "", "3f1c0c2e-8a55-4e9b-a1f7-0d6f5b2c9e11"},
        {"an X11 startup id", "", "host;1234;5678_TIME1000", "host;1234;5678_TIME1000"},
        {"the Wayland token first", "wl-token", "x-token", "wl-token"},
        // A token with a space or a line break would end or forge the request: none goes along.
        {"a malformed token", "two words", "", {}},
        {"a token with a line break", "a\nactivate", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row gives a new socket path, so no row meets the socket of the one
        // before.
        test::TempDir runtime;
        const QString path = QString::fromStdString((runtime / "instance").string());
        SingleInstance first(path);
        ASSERT_EQ(first.claim(), SingleInstance::Role::primary);
        // The spy has to be in place before the second claim starts, or the activation could be
        // missed.
        QSignalSpy activated(&first, &SingleInstance::activateRequested);
        // Both variables are set in each row, if need be to an empty string, so that a token from
        // the desktop the tests run on cannot reach the second claim.
        test::EnvGuard wayland("XDG_ACTIVATION_TOKEN", c.waylandToken);
        test::EnvGuard x11("DESKTOP_STARTUP_ID", c.startupId);

        // The second copy blocks while it connects, so it runs on a thread of its own here.
        std::optional<SingleInstance::Role> secondRole;
        // The second object is made inside the thread and ends there, so it is used by no other
        // thread.
        std::thread second([&] { secondRole = SingleInstance(path).claim(); });
        // The wait comes before the join because the first copy receives the request on this
        // thread; joining at once would block it while the second claim still needs an answer.
        ovra::test::waitUntil([&] { return !activated.isEmpty(); }, 5000);
        // secondRole is written by the other thread, so it may be read only after the join.
        second.join();
        EXPECT_EQ(secondRole, SingleInstance::Role::secondary);
        // Exactly one activation, and a guard for the first() calls below.
        ASSERT_EQ(activated.size(), 1);
        EXPECT_EQ(activated.first().first().toByteArray(), c.expected);
    }
}

TEST(SingleInstance, AStaleSocketFileIsTakenOverAndNoRuntimeFolderMeansNoCheck) {
    test::TempDir runtime;
    // An ordinary empty file stands in for what an ended copy leaves behind: the path exists, but
    // nobody listens on it.
    const auto stale = runtime.write("instance", "");
    SingleInstance first(QString::fromStdString(stale.string()));
    EXPECT_EQ(first.claim(), SingleInstance::Role::primary);

    // Without a runtime folder there is no socket path, and claim reports unchecked, so a caller
    // can tell this from being the first copy.
    test::EnvGuard noRuntime("XDG_RUNTIME_DIR", "");
    EXPECT_TRUE(SingleInstance::defaultSocketPath().isEmpty());
    EXPECT_EQ(SingleInstance().claim(), SingleInstance::Role::unchecked);
}

// The options of a second start reach the running copy before its request to come forward; a
// line with anything a start would refuse is dropped whole, and the window still comes forward.
TEST(SingleInstance, TheOptionsOfASecondStartReachTheFirstBeforeItsActivation) {
    test::TempDir runtime;
    const QString path = QString::fromStdString((runtime / "instance").string());
    SingleInstance first(path);
    ASSERT_EQ(first.claim(), SingleInstance::Role::primary);
    // Both signals write to the same list, which makes their order checkable; two separate spies
    // would show just the counts.
    QStringList events;
    QObject::connect(&first, &SingleInstance::optionsReceived, [&](const QStringList& o) { events << "options " + o.join(' '); });
    QObject::connect(&first, &SingleInstance::activateRequested, [&](const QByteArray&) { events << "activate"; });
    // Both tokens are emptied so that the test does not depend on the desktop it runs on.
    test::EnvGuard wayland("XDG_ACTIVATION_TOKEN", "");
    test::EnvGuard x11("DESKTOP_STARTUP_ID", "");

    std::optional<SingleInstance::Role> secondRole;
    std::thread second([&] { secondRole = SingleInstance(path).claim({"--open=trash", "--appearance=dark"}); });
    // Waits for both events, since stopping at the first would compare a list that is still
    // incomplete.
    test::waitUntil([&] { return events.size() == 2; }, 5000);
    second.join();
    EXPECT_EQ(secondRole, SingleInstance::Role::secondary);
    EXPECT_EQ(events, QStringList({"options --open=trash --appearance=dark", "activate"}));

    // Written by something other than a second start.
    events.clear();
    // The four lines hold an unknown page, an option for a start alone, a stray word, and no
    // option at all. --scanpath=/ is valid on a command line, but it is among those startOnly
    // returns, so it spoils a line handed to a running copy. The valid --open=trash beside it is
    // dropped too.
    for (const QByteArray& forged :
         {QByteArray("options --open=nowhere\nactivate\n"), QByteArray("options --open=trash --scanpath=/\nactivate\n"),
          QByteArray("options --open=trash foo\nactivate\n"), QByteArray("options \nactivate\n")}) {
        // Sends the raw bytes past claim, which would build the request itself; the thread leaves
        // this one free to receive them.
        std::thread sender([&] { InstanceSocket::send(path, forged, std::chrono::milliseconds(2000)); });
        test::waitUntil([&] { return !events.isEmpty(); }, 5000);
        sender.join();
        // An options line that was accepted would be recorded before "activate", so the exact
        // comparison would fail.
        EXPECT_EQ(events, QStringList({"activate"})) << forged.constData();
        // Each request is judged by its own events.
        events.clear();
    }
}
