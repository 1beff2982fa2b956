// The self-test's cleaning round trip and report, with the cleaning engine replaced.
#include "AppModelFixture.h"
#include "app/modes/SelfTest.h"
#include "testkit/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace {

using ovra::CleaningPlan;
using ovra::CleaningReport;
using ovra::SelfTest;
using ovra::UndoResult;
namespace fs = std::filesystem;

// A cleaner that moves the plan's file aside and back, with switches that break one step.
struct FakeCleaner {
    // Lies inside the temporary home in each test, so the renames below stay on one filesystem;
    // fs::rename throws when asked to cross to another.
    fs::path parking;
    bool moveFile = true; // execute really takes the file away
    // Set apart from moveFile, so that a report can claim a removal the disk doesn't show.
    std::int64_t reportedRemoved = 1;
    bool restoreFile = true; // undo really puts it back
    std::int64_t reportedRestored = 1;
    bool undoFails = false;
    // Written by execute and read by undo, so undo relies on execute having run first. It keeps
    // its value after the run, which lets the tests look up where the scratch file was.
    fs::path seen; // the file the plan named

    // Both lambdas capture this, so the FakeCleaner must outlive the Cleaner it hands out and stay
    // at the same address.
    SelfTest::Cleaner cleaner() {
        return {.execute =
                    [this](const CleaningPlan& plan) {
                        // at() throws on a plan without items, where operator[] would be undefined
                        // behaviour.
                        seen = plan.items.at(0).url;
                        if (moveFile) fs::rename(seen, parking);
                        CleaningReport r;
                        r.removedCount = reportedRemoved;
                        return r;
                    },
                .undo =
                    [this](const CleaningReport&) {
                        // With moveFile off nothing was ever parked, and renaming a missing file
                        // would throw; the check turns undo into a no-op that still reports its
                        // count.
                        if (restoreFile && fs::exists(parking)) fs::rename(parking, seen);
                        UndoResult u;
                        u.restored = reportedRestored;
                        // One blank entry is enough, since the case only needs the failed list to
                        // be non-empty.
                        if (undoFails) u.failed.push_back({});
                        return u;
                    }};
    }
};

TEST(SelfTestRoundTrip, PassesOnlyWhenTheFileLeftAndCameBackAsReported) {
    struct Case {
        const char* name;
        bool moveFile;
        std::int64_t removed;
        bool restoreFile;
        std::int64_t restored;
        bool undoFails;
        bool expected;
    };
    // Each failing row contradicts the clean one in its own way. In the second, execute reports 1
    // but leaves the file in place, so a check of counts alone would pass it. In the fifth, file
    // and count are both right and only the failed list tells. In the last, undo reports 1 while
    // the file stays parked.
    const Case cases[] = {
        {"clean round trip", true, 1, true, 1, false, true},
        {"file still there although counted removed", false, 1, true, 1, false, false},
        {"engine refused the file", false, 0, true, 0, false, false},
        {"undo could not put it back", true, 1, false, 0, false, false},
        {"undo reported a failure", true, 1, true, 1, true, false},
        {"restored counted but file missing", true, 1, false, 1, false, false},
    };
    for (const auto& c : cases) {
        // A new home for each row, because the rows with restoreFile off leave their file in the
        // parking place.
        ovra::test::TempDir home;
        FakeCleaner fake{.parking = home / "parked",
                         .moveFile = c.moveFile,
                         .reportedRemoved = c.removed,
                         .restoreFile = c.restoreFile,
                         .reportedRestored = c.restored,
                         .undoFails = c.undoFails};
        EXPECT_EQ(SelfTest::cleaningRoundTrip(fake.cleaner(), home.path()), c.expected) << c.name;
        // The scratch file was 64 KiB of 0xAB in its own folder in the home's cache folder.
        EXPECT_EQ(fake.seen.filename(), "junk.dat") << c.name;
        EXPECT_EQ(fake.seen.parent_path().parent_path(), home.path() / ".cache") << c.name;
        EXPECT_TRUE(fake.seen.parent_path().filename().string().starts_with("OvraSelfTest-")) << c.name;
        // Whatever happened, the scratch folder is gone, and the cache folder it had to make.
        EXPECT_FALSE(fs::exists(fake.seen.parent_path())) << c.name;
        EXPECT_FALSE(fs::exists(home / ".cache")) << c.name;
    }
}

TEST(SelfTestRoundTrip, TwoRunsUseTheirOwnFolders) {
    ovra::test::TempDir home;
    FakeCleaner a{.parking = home / "a"}, b{.parking = home / "b"};
    EXPECT_TRUE(SelfTest::cleaningRoundTrip(a.cleaner(), home.path()));
    EXPECT_TRUE(SelfTest::cleaningRoundTrip(b.cleaner(), home.path()));
    EXPECT_NE(a.seen.parent_path(), b.seen.parent_path());
}

TEST(SelfTestRoundTrip, ScratchFolderKeepsWhatTheHomeHad) {
    ovra::test::TempDir home;
    home.write(".cache/app/keep", "keep");
    // Declared outside the block so the path can still be checked once the scratch folder's object
    // is destroyed.
    fs::path made;
    {
        const SelfTest::ScratchFolder scratch(home.path());
        made = scratch.path();
        EXPECT_EQ(made.parent_path(), home / ".cache");
        EXPECT_TRUE(fs::is_directory(made));
    }
    EXPECT_FALSE(fs::exists(made));
    EXPECT_TRUE(fs::exists(home / ".cache/app/keep"));
    EXPECT_TRUE(SelfTest::thumbnailRoundTrip(home.path()));
    // The iterator doesn't descend, so the count of 1 is the app folder alone: neither the scratch
    // folder nor the thumbnail run left anything beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(home / ".cache"), fs::directory_iterator()), 1);
}

// Everything the report found in the home of a fixture in Chinese layout, and nothing left of
// the run afterwards but what the Trash keeps of its own.
TEST(SelfTestReport, RunsOnTheXdgFoldersAndLeavesTheHomeAsItWas) {
    ovra::test::AppModelFixture fixture;
    fixture.dir.write(".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/下载\"\n");
    // 1 << 20 is 1,048,576 bytes. Both downloads get the same content, which makes the single
    // duplicate group expected below.
    const std::string mib(1 << 20, 'd');
    fixture.dir.write("下载/a.bin", mib);
    fixture.dir.write("下载/b.bin", mib);
    fixture.dir.write(".cache/app/blob", "cache");
    // Relative paths of files and folders in a set, so the order of the directory walk doesn't
    // matter. Only names are compared; a changed file content would go unnoticed.
    auto listing = [&] {
        std::set<std::string> out;
        for (auto it = fs::recursive_directory_iterator(fixture.dir.path()); it != fs::recursive_directory_iterator(); ++it) {
            const auto rel = it->path().lexically_relative(fixture.dir.path()).string();
            // Skips the Trash folder and its contents, but .local and .local/share still count, so
            // a run that first creates those would show up as a difference.
            if (!rel.starts_with(".local/share/Trash")) out.insert(rel);
        }
        return out;
    };
    const auto env = fixture.environment();
    // Taken after the environment is built, so that anything its setup puts in the home belongs to
    // the starting state.
    const auto before = listing();
    FakeCleaner fake{.parking = fixture.dir / "parked"};
    std::ostringstream err;
    SelfTest::run(*env, fake.cleaner(), err);
    const auto text = err.str();
    EXPECT_NE(text.find("  重复文件"), std::string::npos) << text;
    EXPECT_NE(text.find("ms  1 组\n"), std::string::npos) << text; // the download folder is ~/下载
    EXPECT_NE(text.find("维护(清缩略图缓存)"), std::string::npos) << text;
    EXPECT_EQ(text.find("Library"), std::string::npos) << text;
    EXPECT_EQ(listing(), before);
}

TEST(SelfTestReport, AFailingRoundTripMarksTheReportAndFailsTheRun) {
    ovra::test::AppModelFixture fixture;
    const auto env = fixture.environment();
    // The same combination as the refused file above: nothing moves and both counts are 0.
    FakeCleaner fake{.parking = fixture.dir / "parked", .moveFile = false, .reportedRemoved = 0, .reportedRestored = 0};
    std::ostringstream err;
    EXPECT_FALSE(SelfTest::run(*env, fake.cleaner(), err));
    const auto text = err.str();
    EXPECT_TRUE(text.starts_with("=== Ovra 全功能自检 ===\n")) << text;
    EXPECT_NE(text.find("[扫描器]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  移废纸篓+撤销                ✗ 失败\n"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("=== 自检完成：存在失败项（见上）===\n")) << text;
}

TEST(SelfTestReport, CheckLinesPadTitlesByCharacterAndNeverCutThem) {
    // Four characters here take 12 bytes in UTF-8, so padding by bytes would put the time 8
    // columns too far left.
    EXPECT_EQ(SelfTest::checkLine("重复文件", 42, "3 组"), "  重复文件                       42ms  3 组");
    const std::string longTitle(25, 'x');
    // A title and a time too long for their columns are both kept whole, with one space still
    // between them.
    EXPECT_EQ(SelfTest::checkLine(longTitle, 1234567, "d"), "  " + longTitle + " 1234567ms  d");
}

} // namespace
