#include "platform/files/WalkedFileOpener.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ovra {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// What the opened file holds ("" when it did not open).
std::string contentOf(ReadOnlyFile file) {
    if (!file.isOpen()) return "";
    std::string out(static_cast<std::size_t>(file.size()), '\0');
    const long n = file.readAt(out.data(), out.size(), 0);
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

// Files asked for in a walk's order cost one folder opening per folder at any depth (opening
// each by its path would look up every folder above it again: 5,050 lookups for the deep
// chain), and each file opened is the one at its place.
TEST(WalkedFileOpener, OpensEachFolderOnceForFilesInWalkOrder) {
    struct Case {
        const char* shape;
        std::vector<std::string> folders; // relative to the root, in walk order, each with a file "f"
        std::size_t opened;               // the root included
    };
    std::vector<std::string> deep, wide;
    std::string at;
    for (int i = 0; i < 100; ++i) {
        at += (at.empty() ? "" : "/") + std::string("d") + std::to_string(i);
        deep.push_back(at);
        wide.push_back("w" + std::to_string(i));
    }
    const std::vector<Case> cases = {
        {"deep chain", deep, 101},
        {"siblings", wide, 101},
        {"the root's own files, then a branch, then back to a sibling below the root", {"", "a", "a/b", "a/b/c", "z"}, 5},
    };
    for (const auto& c : cases) {
        TempDir t;
        for (const auto& folder : c.folders) t.write((folder.empty() ? "" : folder + "/") + "f", "[" + folder + "]");
        const std::string root = (t / "root-link").native();
        fs::create_directory_symlink(t.path(), root); // the root itself is opened as the walk opens it
        WalkedFileOpener opener(root);
        for (const auto& folder : c.folders)
            ASSERT_EQ(contentOf(opener.open(folder.empty() ? root : root + "/" + folder, "f")), "[" + folder + "]") << c.shape;
        EXPECT_EQ(opener.foldersOpened(), c.opened) << c.shape;
    }
}

// A walk's files are reached only the way the walk reached them: a folder swapped for a link
// after the walk, at any step below the root, or a link in place of the file, is never
// followed, whether the opener goes down from the folder asked before or jumps to the file from
// another branch; a folder the opener still holds keeps leading to the original files.
TEST(WalkedFileOpener, NeverReadsThroughALinkSwappedInAfterTheWalk) {
    struct Case {
        const char* attack;
        const char* linkAt;   // relative to the tree: replaced by a link to the decoy
        const char* decoy;    // relative to the temporary folder
        const char* before;   // the folder (in the tree) of a file the opener opened before the swap
        const char* expected; // what opening tree/a/b/x gives afterwards
    };
    const std::vector<Case> cases = {
        {"first folder below the root", "a", "decoy", nullptr, ""},
        {"last folder", "a/b", "decoy/b", nullptr, ""},
        {"the file", "a/b/x", "decoy/b/x", nullptr, ""},
        {"first folder, reached from another branch", "a", "decoy", "c", ""},
        {"the file, reached from another branch", "a/b/x", "decoy/b/x", "c", ""},
        {"first folder, its descriptors held", "a", "decoy", "a/b", "real"},
        {"the original folder moved and linked back", "a", "moved-a", nullptr, ""},
    };
    for (const auto& c : cases) {
        TempDir t;
        t.write("tree/a/b/x", "real");
        t.write("tree/c/y", "other");
        t.write("decoy/b/x", "decoy");
        const std::string root = (t / "tree").native(), folder = root + "/a/b";
        WalkedFileOpener opener(root);
        if (c.before) {
            ASSERT_TRUE(opener.open(root + "/" + c.before, std::string(c.before) == "c" ? "y" : "x").isOpen());
        }
        fs::rename(t / "tree" / c.linkAt, t / "moved");
        if (std::string(c.decoy) == "moved-a") {
            fs::rename(t / "moved", t / "moved-a");
            fs::create_directory_symlink(t / "moved-a", t / "tree" / c.linkAt);
        } else if (fs::is_directory(t / c.decoy)) {
            fs::create_directory_symlink(t / c.decoy, t / "tree" / c.linkAt);
        } else {
            fs::create_symlink(t / c.decoy, t / "tree" / c.linkAt);
        }
        EXPECT_EQ(contentOf(opener.open(folder, "x")), c.expected) << c.attack;
        WalkedFileOpener fresh(root);
        EXPECT_EQ(contentOf(fresh.open(folder, "x")), "") << c.attack;
    }
}

// Names and folder texts that would leave the place named: nothing opens.
TEST(WalkedFileOpener, OpensNothingOutsideThePlaceNamed) {
    TempDir t;
    t.write("tree/a/x", "inside");
    t.write("outside/x", "outside");
    const std::string root = (t / "tree").native();
    WalkedFileOpener opener(root);
    EXPECT_EQ(contentOf(opener.open(root + "/a", "x")), "inside");
    for (const auto& [folder, name] : std::vector<std::pair<std::string, std::string>>{{root + "/a/../../outside", "x"},
                                                                                       {root + "/a/..", "outside/x"},
                                                                                       {root + "/a", "../../outside/x"},
                                                                                       {root + "/a", ".."},
                                                                                       {root + "/a", ""},
                                                                                       {root + "/a", "/x"}}) {
        EXPECT_EQ(contentOf(opener.open(folder, name)), "") << folder << " " << name;
    }
}

} // namespace
} // namespace ovra
