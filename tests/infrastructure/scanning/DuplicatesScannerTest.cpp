#include "FakeSafetyEngine.h"
#include "design/locale/OLoc.h"
#include "domain/ByteCount.h"
#include "infrastructure/cleaning/LocalFileSystemService.h"
#include "infrastructure/scanning/DuplicatesScanner.h"
#include "testkit/TempDir.h"

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace ovra {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::string bytes(std::size_t n, char fill) { return std::string(n, fill); }

struct Scan {
    TempDir dir;
    std::shared_ptr<LocalFileSystemService> fs = std::make_shared<LocalFileSystemService>();
    std::shared_ptr<test::FakeSafetyEngine> safety = std::make_shared<test::FakeSafetyEngine>();

    ScanResult run(std::int64_t minSize, int maxGroups = 200, std::vector<ScanProgress>* reports = nullptr,
                   std::stop_token stop = {}) {
        DuplicatesScanner scanner(fs, safety, dir.path(), {.minSizeBytes = minSize, .maxGroups = maxGroups});
        return scanner.scan(
            [&](const ScanProgress& p) {
                if (reports) reports->push_back(p);
            },
            stop);
    }
    std::vector<std::string> names(const ScanResultGroup& g) const {
        std::vector<std::string> out;
        for (auto& i : g.items) out.push_back(i.url.lexically_relative(dir.path()).native());
        return out;
    }
};

TEST(DuplicatesScanner, GroupsOnlyIdenticalContent) {
    Scan s;
    const std::string big = bytes(100000, 'a');
    std::string middle = big;
    middle[50000] = 'b'; // same head and tail: only the full hash tells them apart
    std::string head = big;
    head[10] = 'c';
    std::string tail = big;
    tail[99990] = 'd';
    s.dir.write("a/copy.bin", big); // the older of the two
    s.dir.write("long-folder-name/copy.bin", big);
    s.dir.write("short.bin", big);
    s.dir.write("middle.bin", middle);
    s.dir.write("head.bin", head);
    s.dir.write("tail.bin", tail);
    s.dir.write("denied.bin", big);
    s.safety->denied.insert(s.dir / "denied.bin");
    fs::create_hard_link(s.dir / "short.bin", s.dir / "zz-hardlink.bin");
    s.dir.write("small/x", bytes(999, 'x'));
    s.dir.write("small/y", bytes(999, 'x'));
    s.dir.write("edge/x", bytes(1000, 'e'));
    s.dir.write("edge/y", bytes(1000, 'e'));

    const auto result = s.run(1000);
    EXPECT_EQ(result.moduleID, ModuleID::duplicates);
    ASSERT_EQ(result.groups.size(), 2u);
    const auto& g = result.groups[0];
    EXPECT_EQ(s.names(g), (std::vector<std::string>{"short.bin", "a/copy.bin", "long-folder-name/copy.bin"}));
    EXPECT_EQ(g.title, "short.bin · 3 份");
    EXPECT_EQ(g.description, "可释放约 " + formattedBytes(200000) + "（保留 1 份）");
    // The header figure is what can be freed: the kept copy does not count.
    EXPECT_EQ(g.keptSize, 100000);
    EXPECT_EQ(g.totalSize(), 300000);
    EXPECT_EQ(g.reclaimableSize(), 200000);
    EXPECT_EQ(g.systemImage, "doc.on.doc");
    EXPECT_EQ(g.safety, SafetyLevel::caution);
    EXPECT_EQ(g.id.substr(0, 7), "100000-");
    EXPECT_EQ(g.id.size(), 7u + 64u);
    EXPECT_FALSE(g.items[0].isSelected);
    EXPECT_TRUE(g.items[1].isSelected && g.items[2].isSelected);
    EXPECT_EQ(g.selectedSize(), 200000);
    EXPECT_EQ(s.names(result.groups[1]), (std::vector<std::string>{"edge/x", "edge/y"}));
}

// Names of one file count once; when the safety check refuses the name kept, another name of
// the same file stands in. Which name the walk meets first is up to the file system.
TEST(DuplicatesScanner, HardLinksCountOnceAndAnotherNameStandsInForARefusedOne) {
    struct Case {
        std::vector<std::string> denied;
        std::vector<std::vector<std::string>> expected; // "a/x|b/x": either name
    };
    const Case cases[] = {
        {{}, {{"a/x|b/x", "c/y"}}},
        {{"a/x"}, {{"b/x", "c/y"}}},
        {{"b/x"}, {{"a/x", "c/y"}}},
        {{"a/x", "b/x"}, {}},
        {{"c/y"}, {}}, // what is left are names of one file
    };
    for (const auto& c : cases) {
        Scan s;
        s.dir.write("a/x", bytes(5000, 'h'));
        fs::create_directories(s.dir / "b");
        fs::create_hard_link(s.dir / "a/x", s.dir / "b/x");
        s.dir.write("c/y", bytes(5000, 'h'));
        s.dir.write("d/one", bytes(8000, 'j')); // two names of one file, nothing else
        fs::create_hard_link(s.dir / "d/one", s.dir / "d/two");
        for (const auto& d : c.denied) s.safety->denied.insert(s.dir / d);
        const auto result = s.run(1);
        ASSERT_EQ(result.groups.size(), c.expected.size()) << testing::PrintToString(c.denied);
        for (std::size_t g = 0; g < c.expected.size(); ++g) {
            const auto names = s.names(result.groups[g]);
            ASSERT_EQ(names.size(), c.expected[g].size());
            for (std::size_t i = 0; i < names.size(); ++i) {
                const std::string& want = c.expected[g][i];
                if (want.find('|') == std::string::npos)
                    EXPECT_EQ(names[i], want);
                else
                    EXPECT_TRUE(want.substr(0, 3) == names[i] || want.substr(4) == names[i]) << names[i];
            }
            EXPECT_EQ(result.groups[g].selectedSize(), 5000);
        }
    }
}

// Empty files are files like any other: only a minimum size of 0 admits them.
TEST(DuplicatesScanner, EmptyFilesFollowTheMinimumSize) {
    Scan s;
    s.dir.writeTree({
        {"e1", ""},
        {"e2", ""},
        {"full1", "abc"},
        {"full2", "abc"},
    });
    const auto withEmpty = s.run(0);
    ASSERT_EQ(withEmpty.groups.size(), 2u);
    EXPECT_EQ(s.names(withEmpty.groups[0]), (std::vector<std::string>{"full1", "full2"}));
    EXPECT_EQ(s.names(withEmpty.groups[1]), (std::vector<std::string>{"e1", "e2"}));
    EXPECT_EQ(withEmpty.groups[1].selectedSize(), 0);
    const auto withoutEmpty = s.run(1);
    ASSERT_EQ(withoutEmpty.groups.size(), 1u);
    EXPECT_EQ(s.names(withoutEmpty.groups[0]), (std::vector<std::string>{"full1", "full2"}));
}

TEST(DuplicatesScanner, HelpersHashWholeContentAndTellHeadsAndTailsApart) {
    Scan s;
    std::string big = bytes(100000, 'a');
    s.dir.write("one", big);
    s.dir.write("two", big);
    big[50000] = 'b';
    s.dir.write("middle", big);
    const auto one = DuplicatesScanner::fullHash(s.dir / "one", 4096);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->size(), 64u);
    EXPECT_EQ(one, DuplicatesScanner::fullHash(s.dir / "two", 1 << 20));
    EXPECT_NE(one, DuplicatesScanner::fullHash(s.dir / "middle", 4096));
    EXPECT_EQ(DuplicatesScanner::partialHash(s.dir / "one", 100000), DuplicatesScanner::partialHash(s.dir / "middle", 100000));
    EXPECT_FALSE(DuplicatesScanner::partialHash(s.dir / "one", 99999)); // no longer the size the walk saw
    EXPECT_FALSE(DuplicatesScanner::fullHash(s.dir / "missing", 4096));
}

// Copies as deep and as long as each other: the older first, whatever their names; equal
// ages fall back to the text. The age is the one read when the file was opened for the scan.
TEST(DuplicatesScanner, EqualDepthsAndLengthsGoByAgeThenByText) {
    const std::vector<std::pair<std::vector<int>, std::vector<std::string>>> cases = {
        {{400000, 400000, 400000}, {"a/f", "b/f", "c/f"}},
        {{400002, 400001, 400000}, {"c/f", "b/f", "a/f"}},
        {{400001, 400002, 400001}, {"a/f", "c/f", "b/f"}},
        {{400001, 0, 400000}, {"c/f", "a/f", "b/f"}}, // dated at the epoch: no date, as fileStatus reads it
    };
    for (const auto& [hours, order] : cases) {
        Scan s;
        const char* paths[] = {"a/f", "b/f", "c/f"};
        for (std::size_t i = 0; i < 3; ++i) {
            s.dir.write(paths[i], bytes(4000, 'q'));
            fs::last_write_time(s.dir / paths[i],
                                fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(std::chrono::hours(hours[i]))));
        }
        const auto result = s.run(1);
        ASSERT_EQ(result.groups.size(), 1u);
        EXPECT_EQ(s.names(result.groups[0]), order);
    }
}

TEST(DuplicatesScanner, PathLengthCountsCharactersNotBytes) {
    EXPECT_EQ(DuplicatesScanner::perceivedLength("/文件"), 3u);
    EXPECT_EQ(DuplicatesScanner::perceivedLength("/e\xcc\x81"), 2u); // e + combining accent
    EXPECT_EQ(DuplicatesScanner::perceivedLength("/abc"), 4u);
}

TEST(DuplicatesScanner, KeepsTheSetsThatFreeMostUpToTheCap) {
    Scan s;
    for (int i = 1; i <= 201; ++i) {
        s.dir.write("d" + std::to_string(i) + "/one", bytes(static_cast<size_t>(i) * 10, 'k'));
        s.dir.write("d" + std::to_string(i) + "/two", bytes(static_cast<size_t>(i) * 10, 'k'));
    }
    const auto capped = s.run(1);
    ASSERT_EQ(capped.groups.size(), 200u);
    EXPECT_EQ(capped.groups.front().selectedSize(), 2010);
    EXPECT_EQ(capped.groups.back().selectedSize(), 20);
    EXPECT_EQ(s.run(1, 3).groups.size(), 3u);
    EXPECT_TRUE(s.run(1, 0).groups.empty());
}

// Every item gives back its path byte for byte, whatever the names hold, with its last
// component as the name and the whole path as the detail; the set is titled after the copy
// kept (the one not named as a copy, else the shallower, else the shorter path).
TEST(DuplicatesScanner, ItemsCarryTheExactPathsAndNames) {
    std::string deep;
    for (int i = 0; i < 120; ++i) deep += "level/";
    struct Case {
        std::string keep, other; // relative paths
    };
    const Case cases[] = {
        {"a b/c d.bin", "a b/c d copy.bin"}, {" lead/trail ", "  lead/trail  "},
        {"new\nline", "folder\n/x\ny"},      {"\xff\xfe", "bad\xff/\xc3("},
        {"tab\tname", "dir/tab\tname"},      {"top.bin", deep + "top.bin"},
        {"x../y..", "x../w../z.."},          {"图片/原图/DSC_0002.png", "DSC_0002 (副本).png"},
    };
    for (const auto& c : cases) {
        Scan s;
        s.dir.write(c.keep, bytes(3000, 'p'));
        s.dir.write(c.other, bytes(3000, 'p'));
        const auto result = s.run(1);
        ASSERT_EQ(result.groups.size(), 1u) << testing::PrintToString(c.other);
        const auto& g = result.groups[0];
        ASSERT_EQ(g.items.size(), 2u);
        const std::string* rels[] = {&c.keep, &c.other};
        for (std::size_t i = 0; i < 2; ++i) {
            const CleanableItem& item = g.items[i];
            const std::string want = s.dir.path().native() + "/" + *rels[i];
            EXPECT_EQ(item.url.native(), want);
            EXPECT_EQ(item.detail, want);
            EXPECT_EQ(item.displayName, rels[i]->substr(rels[i]->rfind('/') + 1));
            EXPECT_EQ(item.isSelected, i == 1);
        }
        EXPECT_EQ(g.title, g.items[0].displayName + " · 2 份");
    }
}

TEST(DuplicatesScanner, ReportsWalkThenHashProgress) {
    Scan s;
    s.dir.write("a", bytes(5000, 'z'));
    s.dir.write("b", bytes(5000, 'z'));
    s.dir.write("lonely", bytes(7000, 'z'));
    std::vector<ScanProgress> reports;
    s.run(1, 200, &reports);
    ASSERT_EQ(reports.size(), 5u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(reports[i].fraction);
        EXPECT_EQ(reports[i].bytesFound, 0);
    }
    EXPECT_EQ(reports[3].fraction, 0.5);
    EXPECT_EQ(reports[4].fraction, 1.0);
    EXPECT_EQ(reports[4].bytesFound, 17000);
    EXPECT_EQ(reports[4].message.rfind("校验 ", 0), 0u);
}

TEST(DuplicatesScanner, StopsEarlyWithoutError) {
    Scan s;
    for (int i = 0; i < 20; ++i) s.dir.write("f" + std::to_string(i), bytes(3u << 20, 'm'));
    std::stop_source before;
    before.request_stop();
    EXPECT_TRUE(s.run(1, 200, nullptr, before.get_token()).groups.empty());

    // Stopped at the first finished full hash: whatever had not finished is left out.
    std::stop_source during;
    std::vector<ScanProgress> reports;
    DuplicatesScanner scanner(s.fs, s.safety, s.dir.path(), {.minSizeBytes = 1, .maxGroups = 200});
    const auto result = scanner.scan(
        [&](const ScanProgress& p) {
            reports.push_back(p);
            if (p.fraction) during.request_stop();
        },
        during.get_token());
    ASSERT_LE(result.groups.size(), 1u);
    if (!result.groups.empty()) {
        EXPECT_LT(result.groups[0].items.size(), 20u);
    }
    EXPECT_EQ(reports.back().fraction, 1.0); // every started hash still reports
}

// The local service, with something done right after each walk.
class ServiceActingAfterTheWalk : public LocalFileSystemService {
public:
    std::function<void()> afterWalk;
    void deepEnumerateNames(const fs::path& root, bool includeFiles, const WalkedEntryVisitor& visit,
                            std::stop_token stop) override {
        LocalFileSystemService::deepEnumerateNames(root, includeFiles, visit, stop);
        if (afterWalk) afterWalk();
    }
};

// A folder swapped for a link between the walk and the reads is not read through, whether the
// link leads to the original folder moved away (the same files, reached another way) or to a
// decoy of the same content; the copies the walk reached stay a set.
TEST(DuplicatesScanner, AFolderSwappedForALinkAfterTheWalkIsNotReadThrough) {
    for (const char* target : {"moved", "decoy"}) {
        Scan s;
        const std::string copy = bytes(5000, 'q');
        for (const char* rel : {"tree/a/b/x", "tree/c/x", "tree/c/y", "decoy/b/x"}) s.dir.write(rel, copy);
        auto service = std::make_shared<ServiceActingAfterTheWalk>();
        service->afterWalk = [&] {
            fs::rename(s.dir / "tree/a", s.dir / "moved");
            fs::create_directory_symlink(s.dir / target, s.dir / "tree/a");
        };
        DuplicatesScanner scanner(service, s.safety, s.dir / "tree", {.minSizeBytes = 1});
        const auto result = scanner.scan({});
        ASSERT_EQ(result.groups.size(), 1u) << target;
        EXPECT_EQ(s.names(result.groups[0]), (std::vector<std::string>{"tree/c/x", "tree/c/y"})) << target;
    }
}

TEST(DuplicatesScanner, SparseCopiesGetTheNoteAndSpecialFilesNeverBlock) {
    Scan s;
    for (const char* name : {"sparse1", "sparse2"}) {
        const int fd = ::open((s.dir / name).c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 8 << 20), 0);
        ::close(fd);
    }
    ASSERT_EQ(::mkfifo((s.dir / "fifo1").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((s.dir / "fifo2").c_str(), 0644), 0);
    const auto result = s.run(0);
    ASSERT_EQ(result.groups.size(), 1u);
    EXPECT_EQ(s.names(result.groups[0]), (std::vector<std::string>{"sparse1", "sparse2"}));
    EXPECT_NE(result.groups[0].description.find(oLoc(" · 含共享数据块的副本（reflink），删除可能不释放空间")), std::string::npos);
}

// A hole reads as zeros: files that are one hole from start to end are equal to each other and
// to files that store the zeros, and their set's key is the SHA-256 of the bytes they read as.
// A single byte in the middle of the hole (same head and tail) tells a file apart. Files stored
// beside the holes join them also when no other stored file equals them.
TEST(DuplicatesScanner, HolesReadAsTheZerosTheyAre) {
    constexpr off_t size = 3 << 20;
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
        {{"hole-a", "hole-b", "hole-with-a-zero", "hole-with-an-x", "stored-zeros"},
         {"hole-a", "hole-b", "hole-with-a-zero", "stored-zeros"}},
        {{"hole-a", "hole-with-an-x", "stored-zeros"}, {"hole-a", "stored-zeros"}},
        {{"hole-with-a-zero", "hole-with-an-x", "hole-a"}, {"hole-a", "hole-with-a-zero"}},
    };
    for (const auto& [files, set] : cases) {
        Scan s;
        for (const auto& name : files) {
            if (name == "stored-zeros") {
                s.dir.write(name, std::string(size, '\0'));
                continue;
            }
            const int fd = ::open((s.dir / name).c_str(), O_CREAT | O_WRONLY, 0644);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::ftruncate(fd, size), 0);
            if (name != "hole-a" && name != "hole-b") {
                ASSERT_EQ(::pwrite(fd, name == "hole-with-an-x" ? "x" : "\0", 1, size / 2), 1);
            }
            ::close(fd);
        }
        const auto result = s.run(1);
        ASSERT_EQ(result.groups.size(), 1u) << files.size();
        auto names = s.names(result.groups[0]);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, set);
        s.dir.write("zeros", std::string(size, '\0'));
        EXPECT_EQ(result.groups[0].id, std::to_string(size) + "-" + *DuplicatesScanner::fullHash(s.dir / "zeros", 4096));
    }
}

// Copies at every depth of a nested tree, met on the way down, in a side branch and back up,
// are all found and named by their exact paths (files are opened relative to their folders).
TEST(DuplicatesScanner, FindsCopiesAtEveryDepth) {
    Scan s;
    const std::vector<std::string> copies = {"top", "a/x", "a/b/x", "a/b/c/x", "a/b/c/d/e/x", "a/side/x", "z/x", "a/b/c2/x"};
    for (const auto& rel : copies) s.dir.write(rel, bytes(5000, 'q'));
    s.dir.write("a/b/other", bytes(5000, 'r'));
    const auto result = s.run(1);
    ASSERT_EQ(result.groups.size(), 1u);
    auto names = s.names(result.groups[0]);
    std::sort(names.begin(), names.end());
    auto want = copies;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names, want);
}

// Files of one size and head and tail are read side by side: whichever comes first, every file
// ends up in the set of the files equal to it, also past the number read side by side and
// when only their tails tell them apart.
TEST(DuplicatesScanner, FilesReadSideBySideFormTheSetsOfTheirContent) {
    const std::string a = bytes(70000, 'a');
    std::string b = a;
    b[35000] = 'b'; // same head and tail as a
    std::string c = a;
    c[50000] = 'c';
    std::string d = a;
    d.back() = 'd'; // same head as a; its tail is not read below DuplicatesScanner::tailsFrom
    const std::vector<std::pair<std::vector<const std::string*>, std::vector<std::vector<int>>>> cases = {
        {{&a, &a, &b, &a}, {{0, 1, 3}}},
        {{&b, &a, &a, &b}, {{0, 3}, {1, 2}}},
        {{&a, &b, &c}, {}},
        {{&b, &c, &a, &c, &b, &a}, {{0, 4}, {1, 3}, {2, 5}}},
        {std::vector<const std::string*>(DuplicatesScanner::comparedTogether + 2, &a), {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}},
        {{&d, &a, &d, &b, &a}, {{0, 2}, {1, 4}}},
        {{&a, &d, &a, &d, &a, &d, &a, &d, &b, &c}, {{0, 2, 4, 6}, {1, 3, 5, 7}}},
    };
    for (const auto& [contents, sets] : cases) {
        Scan s;
        for (std::size_t i = 0; i < contents.size(); ++i) s.dir.write("f" + std::to_string(i), *contents[i]);
        std::set<std::vector<std::string>> want, got;
        for (const auto& set : sets) {
            std::vector<std::string> names;
            for (int i : set) names.push_back("f" + std::to_string(i));
            std::sort(names.begin(), names.end());
            want.insert(names);
        }
        for (const auto& g : s.run(1).groups) {
            auto names = s.names(g);
            std::sort(names.begin(), names.end());
            got.insert(names);
        }
        EXPECT_EQ(got, want) << contents.size();
    }
}

// Many sets at once, more than are hashed side by side in one go, of lengths around the hash's
// block boundaries and of several pieces, some with a stranger of their size and head: each set
// holds copies of one content, and its key is its size and the SHA-256 of that content.
TEST(DuplicatesScanner, EverySetIsKeyedByTheDigestOfItsOwnContent) {
    Scan s;
    const std::size_t lengths[] = {1, 55, 56, 63, 64, 65, 128, 1000, 8191, 8192, 8193, 70000};
    constexpr int sets = 90;
    for (int n = 0; n < sets; ++n) {
        const std::size_t length = lengths[n % std::size(lengths)] + static_cast<std::size_t>(n / std::size(lengths)) * 640;
        std::string content(length, '\0');
        for (std::size_t i = 0; i < length; ++i)
            content[i] = static_cast<char>((i * 131 + static_cast<std::size_t>(n) * 7) % 251);
        for (int copy = 0; copy < 2 + n % 3; ++copy)
            s.dir.write("set" + std::to_string(n) + "/c" + std::to_string(copy), content);
        if (n % 4 == 0 && length > 2) {
            content[length / 2] ^= 1;
            s.dir.write("set" + std::to_string(n) + "/stranger", content);
        }
    }
    const auto result = s.run(1, 1000);
    ASSERT_EQ(result.groups.size(), static_cast<std::size_t>(sets));
    for (const auto& g : result.groups) {
        const auto names = s.names(g);
        ASSERT_GE(names.size(), 2u);
        const std::string folder = names[0].substr(0, names[0].find('/'));
        for (const auto& name : names) {
            EXPECT_EQ(name.substr(0, name.find('/')), folder);
            EXPECT_NE(name.substr(name.find('/') + 1), "stranger");
        }
        EXPECT_EQ(names.size(), static_cast<std::size_t>(2 + std::stoi(folder.substr(3)) % 3)) << folder;
        const auto size = fs::file_size(g.items[0].url);
        EXPECT_EQ(g.id, std::to_string(size) + "-" + *DuplicatesScanner::fullHash(g.items[0].url, 4096)) << folder;
    }
}

} // namespace
} // namespace ovra
