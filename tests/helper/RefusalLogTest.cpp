#include "common/OvraLog.h"
#include "helper/RefusalLog.h"
#include "testkit/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ovra {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The log of one test: a file of its own, read back message by message.
struct LogFile {
    test::TempDir t;
    std::filesystem::path previous = LogStore::file();
    Logger log{"com.ovra.test", "refusals"};
    explicit LogFile(std::uintmax_t cap = 4u << 20) { LogStore::setFile(t / "helper.jsonl", cap); }
    ~LogFile() { LogStore::setFile(previous); }
    std::vector<std::string> messages(const std::string& generation = "") const {
        std::vector<std::string> out;
        std::ifstream in(t / ("helper.jsonl" + generation));
        for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line).at("message"));
        return out;
    }
};

// 20,000 refused connections in 1.6 s from one peer, with a removal logged before them: two
// lines (the first refusal and the count of the others), and the removal stays in a log far
// smaller than the lines a flood would write one each.
TEST(RefusalLog, AFloodIsOneLineAndOneCountAndTheRemovalRecordsStay) {
    LogFile file(16 * 1024);
    file.log.info("删除请求: 1 项, 已删除 1 项");
    Clock::time_point now{100s};
    RefusalLog refusals(file.log, 600s, [&] { return now; });
    for (int i = 0; i < 20'000; ++i) {
        refusals.log(LogLevel::error, "未授权的客户端", "uid 1000 /tmp/flood", 4000 + i % 100);
        now += 80us;
    }
    EXPECT_EQ(refusals.untilSummary(), std::chrono::milliseconds(600'000 - 1'600));
    refusals.summarise(true);
    EXPECT_FALSE(refusals.untilSummary());
    const auto messages = file.messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "删除请求: 1 项, 已删除 1 项");
    EXPECT_EQ(messages[1], "拒绝连接（未授权的客户端）: pid 4000 uid 1000 /tmp/flood");
    EXPECT_EQ(messages[2], "1 秒内另拒绝 19999 次连接: 未授权的客户端: uid 1000 /tmp/flood ×19999");
    EXPECT_TRUE(file.messages(".1").empty()) << "never rotated";
}

// Counts are written when their interval ends, at the next refusal or when the wait for it is
// over; the refusal after a summary opens a new interval and is logged in full again. Peers
// beyond the named ones are counted together, so many peers cannot lengthen the line.
TEST(RefusalLog, EachIntervalNamesItsPeersAndCountsTheRest) {
    LogFile file;
    Clock::time_point now{100s};
    RefusalLog refusals(file.log, 60s, [&] { return now; });
    EXPECT_FALSE(refusals.untilSummary());
    refusals.log(LogLevel::error, "未授权的客户端", "uid 1000 /a", 1);
    EXPECT_FALSE(refusals.untilSummary()) << "nothing counted yet";
    for (int peer = 0; peer < 20; ++peer)
        for (int i = 0; i < 3; ++i) refusals.log(LogLevel::error, "未授权的客户端", "uid 1000 /p" + std::to_string(peer));
    refusals.log(LogLevel::error, "连接数已达上限（16）", "");
    now += 59s;
    EXPECT_EQ(refusals.untilSummary(), 1000ms);
    refusals.summarise();
    EXPECT_EQ(file.messages().size(), 1u) << "not yet due";
    now += 1s;
    EXPECT_EQ(refusals.untilSummary(), 0ms);
    refusals.summarise();
    now += 5s;
    refusals.log(LogLevel::fault, "未配置", "uid 0", 7);
    refusals.log(LogLevel::fault, "未配置", "uid 0", 8);
    now += 61s;
    refusals.log(LogLevel::fault, "未配置", "uid 0", 9); // writes the count, then this one in full
    const auto messages = file.messages();
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[0], "拒绝连接（未授权的客户端）: pid 1 uid 1000 /a");
    // The first eight peers by name, the other twelve and the busy refusal counted together.
    std::string named;
    for (const char* peer : {"/p0", "/p1", "/p2", "/p3", "/p4", "/p5", "/p6", "/p7"})
        named += std::string(named.empty() ? "" : "; ") + "未授权的客户端: uid 1000 " + peer + " ×3";
    EXPECT_EQ(messages[1], "60 秒内另拒绝 61 次连接: " + named + "; 其他客户端 ×37");
    EXPECT_EQ(messages[2], "拒绝连接（未配置）: pid 7 uid 0");
    EXPECT_EQ(messages[3], "61 秒内另拒绝 1 次连接: 未配置: uid 0 ×1");
    EXPECT_EQ(messages[4], "拒绝连接（未配置）: pid 9 uid 0");
}

} // namespace
} // namespace ovra
