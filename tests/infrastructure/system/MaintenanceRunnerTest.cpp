#include "infrastructure/system/MaintenanceRunner.h"
#include "testkit/FailureText.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace ovra {
namespace {

using Tasks = std::vector<UserMaintenanceTask>;

TEST(MaintenanceRunnerTest, CasesAndRawValues) {
    EXPECT_EQ(UserMaintenanceTasks::allCases(), (Tasks{UserMaintenanceTask::flushQuickLook, UserMaintenanceTask::flushFontCache,
                                                       UserMaintenanceTask::flushDNS, UserMaintenanceTask::rebuildLaunchServices,
                                                       UserMaintenanceTask::restartFinder, UserMaintenanceTask::restartDock}));
    for (auto task : UserMaintenanceTasks::allCases())
        EXPECT_EQ(UserMaintenanceTasks::fromRawValue(UserMaintenanceTasks::rawValue(task)), task);
    EXPECT_EQ(UserMaintenanceTasks::fromRawValue("flushDNS"), UserMaintenanceTask::flushDNS);
    EXPECT_EQ(UserMaintenanceTasks::fromRawValue("FlushDNS"), std::nullopt);
    EXPECT_EQ(UserMaintenanceTasks::fromRawValue(""), std::nullopt);
    EXPECT_EQ(UserMaintenanceTasks::title(UserMaintenanceTask::restartDock), "重启程序坞");
}

TEST(MaintenanceRunnerTest, AvailabilityNeedsACounterpartAndItsProgram) {
    std::vector<std::string> asked;
    const MaintenanceRunner runner({}, [&](const std::string& program) {
        asked.push_back(program);
        return program != "nautilus";
    });
    EXPECT_FALSE(runner.isAvailable(UserMaintenanceTask::flushQuickLook)); // no counterpart: nothing looked up
    EXPECT_FALSE(runner.isAvailable(UserMaintenanceTask::restartDock));
    EXPECT_FALSE(runner.isAvailable(UserMaintenanceTask::restartFinder)); // not installed
    EXPECT_TRUE(runner.isAvailable(UserMaintenanceTask::flushFontCache));
    EXPECT_EQ(asked, (std::vector<std::string>{"nautilus", "fc-cache"}));
    EXPECT_TRUE(MaintenanceRunner().isAvailable(UserMaintenanceTask::flushFontCache) ||
                !std::filesystem::exists("/usr/bin/fc-cache"));
}

struct Rig {
    std::vector<std::vector<std::string>> calls;
    ChildResult answer;
    MaintenanceRunner runner{[this](const std::vector<std::string>& argv, const ChildOptions& options) {
        EXPECT_GT(options.timeout.count(), 0);
        calls.push_back(argv);
        return answer;
    }};
};

TEST(MaintenanceRunnerTest, ResultTexts) {
    struct Case {
        UserMaintenanceTask task;
        bool started;
        int exitCode;
        int signal;
        bool timedOut;
        std::optional<std::string> failure; // nothing: it succeeded
    };
    const Case cases[] = {
        {UserMaintenanceTask::flushDNS, true, 0, 0, false, std::nullopt},
        {UserMaintenanceTask::flushFontCache, true, 2, 0, false, "退出码 2"},
        // A quit request to a file manager that is not running fails: the status decides.
        {UserMaintenanceTask::restartFinder, true, 1, 0, false, "退出码 1"},
        {UserMaintenanceTask::rebuildLaunchServices, true, -1, 9, false, "退出码 137"},
        {UserMaintenanceTask::flushDNS, true, -1, 9, true, "超时"},
        {UserMaintenanceTask::flushDNS, false, -1, 0, false, "No such file or directory"},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.answer.started = c.started;
        rig.answer.exitCode = c.exitCode;
        rig.answer.signal = c.signal;
        rig.answer.timedOut = c.timedOut;
        if (!c.started) rig.answer.error = "No such file or directory";
        EXPECT_EQ(test::failureText(rig.runner.runNow(c.task)), c.failure) << UserMaintenanceTasks::rawValue(c.task);
        ASSERT_EQ(rig.calls.size(), 1u);
    }

    Rig rig;
    rig.answer.started = true;
    rig.answer.exitCode = 0;
    EXPECT_TRUE(rig.runner.runNow(UserMaintenanceTask::flushDNS));
    EXPECT_EQ(rig.calls[0], (std::vector<std::string>{"resolvectl", "flush-caches"}));
    for (auto task : {UserMaintenanceTask::flushQuickLook, UserMaintenanceTask::restartDock})
        EXPECT_EQ(test::failureText(rig.runner.runNow(task)), "此系统上没有对应的工具");
    EXPECT_EQ(rig.calls.size(), 1u);
}

TEST(MaintenanceRunnerTest, RealChildMissingProgram) {
    // The real runner reports a program that is not installed as a launch failure.
    if (findProgram("nautilus")) GTEST_SKIP() << "a file manager is installed here";
    const auto failure = test::failureText(MaintenanceRunner().runNow(UserMaintenanceTask::restartFinder));
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->empty());
}

} // namespace
} // namespace ovra
