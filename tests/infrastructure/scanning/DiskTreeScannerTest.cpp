/*
 * Checks the tree of folder sizes built by scanning a disk, and the step that folds its minor
 * entries into one rest node. The collapse tests use nodes made by hand, with sizes chosen freely;
 * the scan tests measure real temporary trees. Sizes are blocks occupied on disk, so test files
 * must truly hold blocks, and folders add their own. Progress counts the entries below the root,
 * which is why the root's own blocks are subtracted when totals are compared.
 */
#include "common/ChildProcess.h"
#include "common/Format.h"
#include "infrastructure/cleaning/LocalFileSystemService.h"
#include "infrastructure/scanning/DiskTreeScanner.h"
#include "platform/files/FileStatus.h"
#include "testkit/TempDir.h"

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <unistd.h>

namespace ovra {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
// The 64-bit type matters: 10000 * MiB is about 10.5 billion, beyond a 32-bit int.
constexpr std::int64_t MiB = 1 << 20;

// A file that really holds `bytes` of blocks without writing them.
void allocate(const fs::path& p, std::int64_t bytes) {
    fs::create_directories(p.parent_path());
    const int fd = ::open(p.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // posix_fallocate returns the error number itself instead of setting errno. Merely extending
    // the file with ftruncate would leave a hole that occupies no blocks, and the scanner would
    // see almost nothing.
    ASSERT_EQ(::posix_fallocate(fd, 0, bytes), 0);
    ::close(fd);
}

// The size is taken as given and not summed from the children, so a test can set a parent's total
// independently. The path need not exist.
std::shared_ptr<DiskNode> node(const std::string& name, std::int64_t size, bool dir = true,
                               std::vector<std::shared_ptr<DiskNode>> children = {}) {
    return DiskNode::make("/x/" + name, name, dir, size, std::move(children));
}

std::vector<std::string> names(const DiskNode& n) {
    std::vector<std::string> out;
    for (auto& c : n.children) out.push_back(c->name);
    return out;
}

DiskTreeScanner scanner() { return DiskTreeScanner(std::make_shared<LocalFileSystemService>()); }
DiskTreeScanner everyEntryScanner() {
    // A zero interval switches off the spacing between reports, so tests can count on one for
    // every entry.
    return DiskTreeScanner(std::make_shared<LocalFileSystemService>(), {.progressInterval = std::chrono::milliseconds(0)});
}

TEST(DiskTreeScannerCollapse, KeepsTwelveLargestThenTheRest) {
    std::vector<std::shared_ptr<DiskNode>> kids;
    // Each child is 5 % of the total, far above the 0.5 % floor, so only the limit of twelve folds
    // any away: the eight left over make 8 × 100 = 800 MiB.
    for (int i = 0; i < 20; ++i) kids.push_back(node("d" + std::to_string(i), 100 * MiB));
    auto root = node("root", 2000 * MiB, true, kids);
    scanner().collapse(*root, root->size);
    ASSERT_EQ(root->children.size(), 13u);
    EXPECT_EQ(root->children[0]->name, "d0"); // equal sizes keep their order
    EXPECT_EQ(root->children[11]->name, "d11");
    EXPECT_EQ(root->children[12]->name, "其他");
    EXPECT_EQ(root->children[12]->size, 800 * MiB);
}

TEST(DiskTreeScannerCollapse, PoolsTinyShareAndOtherFilesButNotOther) {
    auto inner = node("inner", 20 * MiB, true, {node("a", 15 * MiB), node("b", 5 * MiB)});
    auto realOther = node("其他", 300 * MiB, true, {node("keep", 300 * MiB), node("tiny", 1)});
    auto root = node("root", 10000 * MiB, true,
                     {node("tiny", 49 * MiB), node("其他文件", 600 * MiB), realOther, inner, node("big", 9000 * MiB)});
    scanner().collapse(*root, root->size);
    // Below 0.5 % of 10000 MiB (50 MiB) goes, and so does any "其他文件".
    EXPECT_EQ(names(*root), (std::vector<std::string>{"big", "其他", "其他"}));
    // 49 (tiny) + 600 (其他文件) + 20 (inner) = 669 MiB. The pool comes last even though it is larger
    // than the real 其他 of 300 MiB before it.
    EXPECT_EQ(root->children[2]->size, 669 * MiB);
    EXPECT_EQ(root->children[1]->children.size(), 2u); // a real "其他" stays as it was
    auto leaf = node("leaf", 5);
    // A node without children and a total of 0 must pass through without gaining a rest node.
    scanner().collapse(*leaf, 0);
    EXPECT_TRUE(leaf->children.empty());
}

TEST(DiskTreeScanner, FileAndEmptyFolderRoots) {
    TempDir t;
    allocate(t / "f.bin", MiB);
    int reports = 0;
    auto file = scanner().scan(t / "f.bin", [&](const ScanProgress&) { ++reports; });
    EXPECT_FALSE(file->isDirectory);
    EXPECT_GE(file->size, MiB);
    EXPECT_EQ(file->name, "f.bin");
    auto empty = scanner().scan(t.mkdir("empty"), [&](const ScanProgress&) { ++reports; });
    EXPECT_TRUE(empty->isDirectory);
    EXPECT_TRUE(empty->children.empty());
    // An empty folder is not zero bytes: it counts the blocks the folder itself occupies.
    EXPECT_EQ(empty->size, fileStatus(t / "empty")->allocatedSize);
    EXPECT_EQ(reports, 0);
}

TEST(DiskTreeScanner, MatchesDuAndCountsHardLinksOnce) {
    TempDir t;
    const fs::path root = t.mkdir("root");
    // The folders hold 9 to 22 MiB. The twelve largest are d13 down to d2, which leaves d1, d0 and
    // the small notes for the rest node.
    for (int i = 0; i < 14; ++i) allocate(root / ("d" + std::to_string(i)) / "data", (9 + i) * MiB);
    allocate(root / "d0/sub/deeper/small", 100 * 1024);
    // The 22 MiB must stay with d13. Counted under d1 they would make it 32 MiB and put it first;
    // counted twice they would break the match with du.
    fs::create_hard_link(root / "d13/data", root / "d1/again");
    for (int i = 0; i < 30; ++i) t.write("root/notes/n" + std::to_string(i), std::string(5000, 'n'));

    std::mutex reportsLock;
    std::vector<ScanProgress> reports;
    auto tree = everyEntryScanner().scan(root, [&](const ScanProgress& p) {
        // The lock allows reports from several threads at once; the vector is read only after scan
        // has returned.
        std::lock_guard lock(reportsLock);
        reports.push_back(p);
    });
    // du also counts a hard-linked file once. With -B1 it prints occupied bytes, then a tab and
    // the path, so the text before the tab is the number.
    const auto du = runChild({"du", "-s", "-B1", root.native()});
    ASSERT_TRUE(du.succeeded()) << du.standardError;
    EXPECT_EQ(formatInt(tree->size), du.standardOutput.substr(0, du.standardOutput.find('\t')));

    ASSERT_EQ(tree->children.size(), 13u);
    EXPECT_EQ(tree->children[0]->name, "d13");
    EXPECT_EQ(tree->children[11]->name, "d2");
    EXPECT_EQ(tree->children[12]->name, "其他");
    std::int64_t sum = 0;
    for (auto& c : tree->children) sum += c->size;
    EXPECT_EQ(sum, tree->size - fileStatus(root)->allocatedSize);

    // Reports for every entry counted, at any depth, totals growing to the entries' sum.
    EXPECT_GE(reports.size(), 14u + 30u + 3u);
    // The largest total is sought instead of the last one, so the check does not depend on the
    // order in which reports arrive.
    std::int64_t most = 0;
    for (const auto& r : reports) {
        most = std::max(most, r.bytesFound);
        EXPECT_FALSE(r.fraction);
    }
    EXPECT_EQ(most, tree->size - fileStatus(root)->allocatedSize);
    EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [](const ScanProgress& r) { return r.message == "small"; }));
}

// However long one folder takes, the progress keeps moving while it is measured: the reports
// come from inside it, each with the total counted so far.
TEST(DiskTreeScanner, ReportsWhileInsideOneLargeFolder) {
    TempDir t;
    const fs::path root = t.mkdir("root");
    for (int i = 0; i < 300; ++i) t.write("root/one/many/f" + std::to_string(i), std::string(100, 'x'));
    std::mutex reportsLock;
    std::vector<ScanProgress> reports;
    auto tree = everyEntryScanner().scan(root, [&](const ScanProgress& p) {
        std::lock_guard lock(reportsLock);
        reports.push_back(p);
    });
    std::size_t inside = 0;
    std::set<std::int64_t> totals;
    for (const auto& r : reports) {
        // Only the 300 files have names starting with f; the folders above them are "one" and
        // "many".
        if (r.message.rfind("f", 0) == 0) ++inside;
        totals.insert(r.bytesFound);
    }
    EXPECT_EQ(inside, 300u);
    EXPECT_GE(totals.size(), 2u);
    EXPECT_EQ(*totals.rbegin(), tree->size - fileStatus(root)->allocatedSize);
}

TEST(DiskTreeScanner, FoldersBelowLevelSixBecomeLeaves) {
    TempDir t;
    const fs::path root = t.mkdir("root");
    allocate(root / "1/2/3/4/5/6/7/8/big", 9 * MiB);
    auto tree = scanner().scan(root, {});
    const DiskNode* n = tree.get();
    // Walks down the single chain; each of the six levels must still be a folder with exactly one
    // child.
    for (const char* level : {"1", "2", "3", "4", "5", "6"}) {
        ASSERT_EQ(n->children.size(), 1u) << level;
        n = n->children[0].get();
        EXPECT_EQ(n->name, level);
        EXPECT_TRUE(n->isDirectory);
    }
    ASSERT_EQ(n->children.size(), 1u);
    const DiskNode& seven = *n->children[0];
    EXPECT_EQ(seven.name, "7");
    // 7 is a folder on disk but is shown as a leaf. Its size still includes the 9 MiB file two
    // levels further down, so nothing is lost from the totals.
    EXPECT_FALSE(seven.isDirectory);
    EXPECT_GE(seven.size, 9 * MiB);
    EXPECT_TRUE(seven.children.empty());
}

TEST(DiskTreeScanner, SmallFilesOnlyShowAsTheRest) {
    TempDir t;
    // Each file is about a tenth of the total, so the 0.5 % share would keep them all: files this
    // small are folded for their own size, not their share.
    for (int i = 0; i < 10; ++i) allocate(t / "root" / ("f" + std::to_string(i)), MiB);
    auto tree = scanner().scan(t / "root", {});
    ASSERT_EQ(names(*tree), (std::vector<std::string>{"其他"}));
    EXPECT_GE(tree->children[0]->size, 10 * MiB);
}

TEST(DiskTreeScanner, StoppedScanReturnsAPartialTree) {
    TempDir t;
    for (int i = 0; i < 5; ++i) allocate(t / "root" / ("d" + std::to_string(i)) / "x", 9 * MiB);
    std::stop_source source;
    // The stop is requested before the scan begins. Of the 45 MiB on disk not even one folder's 9
    // MiB may be counted, yet a tree is still returned and not null.
    source.request_stop();
    auto tree = scanner().scan(t / "root", {}, source.get_token());
    EXPECT_LT(tree->size, 9 * MiB);
}

TEST(DiskTreeScanner, PseudoFileSystemsAreNotMeasured) {
    // Without a mounted /proc there is nothing to check, so the test is skipped instead of
    // failing.
    if (!fs::exists("/proc/self")) GTEST_SKIP();
    auto tree = scanner().scan("/proc", {});
    EXPECT_EQ(tree->size, 0);
    EXPECT_TRUE(tree->children.empty());
}

} // namespace
} // namespace ovra
