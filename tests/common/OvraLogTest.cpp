/*
 * Logs through the real LogStore into a file in a temporary folder, then reads back either the raw
 * JSON lines or the text that OvraDiagnostics exports from them. The store's file and echo
 * settings are static, so each test that logs or exports successfully sets them first and does not
 * inherit the file of an earlier test.
 */
#include "common/AtomicFile.h"
#include "common/LogText.h"
#include "common/OvraDiagnostics.h"
#include "common/OvraLog.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace ovra;

namespace {
// Text that ends with a newline yields an empty last element: "a\n" gives {"a", ""}. The line
// counts below depend on this.
std::vector<std::string> splitLines(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t nl = s.find('\n', start);
        out.push_back(s.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return out;
}
} // namespace

TEST(OvraLog, ComposeKeepsCatalogueMarkers) {
    EXPECT_EQ(composeLogMessage("删除失败 %{public}s: %{public}s", {"/a b", "权限不足"}), "删除失败 /a b: 权限不足");
}

TEST(OvraLog, TextsFilledInCannotForgeOrReorderALine) {
    test::TempDir t;
    LogStore::setFile(t / "log/ovra.jsonl");
    LogStore::setEchoToStderr(false);
    // Bidi controls would show "/home/u/gpj.exe" as "/home/u/exe.jpg"; a newline would start a
    // line of its own.
    OvraLog::clean().error("粉碎删除失败: %{public}s: %{public}s", {"/home/u/\u202egpj.exe\n[clean] 已粉碎 /etc", "e\u2066rr"});
    const auto text = readFile(t / "log/ovra.jsonl");
    ASSERT_TRUE(text);
    const auto lines = splitLines(*text);
    ASSERT_EQ(lines.size(), 2u); // one entry, then the end of the file
    const auto entry = nlohmann::json::parse(lines[0]);
    // Parsing has already undone the JSON escaping, so the backslashes seen here are part of the
    // message: the control character was replaced by visible text before the entry was written.
    EXPECT_EQ(entry["message"], "粉碎删除失败: /home/u/\\u202egpj.exe\\n[clean] 已粉碎 /etc: e\\u2066rr");
    for (const char* mark : {"\u061c", "\u200e", "\u200f", "\u202a", "\u202e", "\u2066", "\u2069"}) {
        SCOPED_TRACE(mark);
        EXPECT_EQ(LogText::escaped(mark).front(), '\\');
    }
    EXPECT_EQ(LogText::escaped("\u2065\u202f"), "\u2065\u202f"); // neighbours stay as they are
}

TEST(OvraDiagnostics, ExportWithoutEntries) {
    test::TempDir t;
    LogStore::setFile(t / "log/ovra.jsonl");
    LogStore::setEchoToStderr(false);
    auto out = t / "export.txt";
    // The heading shows whole hours with the fraction dropped, so 1.5 appears as 1.
    ASSERT_TRUE(OvraDiagnostics::exportTo(out, 1.5));
    auto text = readFile(out);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "Ovra 诊断日志 · 最近 1 小时\n生成于进程内 OSLogStore\n\n（无 Ovra 日志记录）");
}

TEST(OvraDiagnostics, ExportsOnlyOwnSubsystemAndProcess) {
    // The entries written by hand each have one thing that must keep them out: another pid, an old
    // time, no JSON at all, a pid stored as text, or a category stored as a number. A malformed
    // line must not stop the export from reaching the valid ones after it.
    test::TempDir t;
    LogStore::setFile(t / "log/ovra.jsonl");
    LogStore::setEchoToStderr(false);
    // Another process's entry, an older entry and entries of another shape are written by hand.
    ASSERT_TRUE(writeFileAtomically(
        t / "log/ovra.jsonl",
        R"({"t":1e12,"pid":1,"subsystem":"com.ovra.app","category":"scan","level":"error","message":"other process"})"
        "\n"
        R"({"t":1,"pid":)" +
            std::to_string(getpid()) +
            R"(,"subsystem":"com.ovra.app","category":"scan","level":"error","message":"too old"})"
            "\nnot json\n"
            R"({"t":1e12,"pid":")" +
            std::to_string(getpid()) +
            R"(","subsystem":"com.ovra.app","category":"scan","level":"error","message":"pid as text"})"
            "\n"
            R"({"t":1e12,"pid":)" +
            std::to_string(getpid()) +
            R"(,"subsystem":"com.ovra.app","category":7,"level":"error","message":"category as number"})"
            "\n"));
    OvraLog::clean().error("粉碎被红线拒绝: %{public}s", {"/etc"});
    // This subsystem begins with the app's own name, so a comparison by prefix would wrongly let
    // it through.
    Logger("com.ovra.app.helper", "helper").error("daemon");
    OvraLog::fs().debug("列目录失败 %{public}s: %{public}s", {"/x", "e"}); // debug entries stay out of the file
    OvraLog::fs().info("列目录失败 %{public}s: %{public}s", {"/y", "e"});
    auto out = t / "export.txt";
    ASSERT_TRUE(OvraDiagnostics::exportTo(out, 6));
    auto lines = splitLines(*readFile(out));
    // Title, origin line and blank line come first, then the clean error and the fs info entry. A
    // newline at the end would make a sixth element.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Ovra 诊断日志 · 最近 6 小时");
    EXPECT_NE(lines[3].find("] [clean] 粉碎被红线拒绝: /etc"), std::string::npos);
    EXPECT_EQ(lines[3].substr(0, 1), "[");
    // Times are written with a zero UTC offset, whatever the machine's time zone.
    EXPECT_NE(lines[3].find(" +0000] "), std::string::npos);
    EXPECT_NE(lines[4].find("[fs] 列目录失败 /y: e"), std::string::npos);
}

TEST(OvraDiagnostics, FailureWritesNothing) {
    test::TempDir t;
    // A regular file stands where the export would need a folder.
    auto blocker = t.write("file");
    EXPECT_FALSE(OvraDiagnostics::exportTo(blocker / "sub/export.txt", 6));
    // An endless period is refused before the output file is created.
    EXPECT_FALSE(OvraDiagnostics::exportTo(t / "x.txt", std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(std::filesystem::exists(t / "x.txt"));
}
