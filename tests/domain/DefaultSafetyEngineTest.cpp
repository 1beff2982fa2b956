/*
 * Checks which locations may go to the Trash, which may be deleted for good and which may not be
 * touched, on made-up paths as well as on real folders with symbolic links. Most tests build an
 * engine for one home and run a table of paths through verify for both intents. The last two cover
 * the walked checks, which share a FolderResolver between calls: they must give the same verdicts
 * as verify while resolving each folder just once.
 */
#include "common/FolderResolver.h"
#include "domain/DefaultSafetyEngine.h"
#include "testkit/TempDir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace ovra {
namespace {

namespace fs = std::filesystem;

// Verdicts are compared with their reason text, so these strings must match the engine's wording
// exactly. This one says that files in content folders may go to the Trash but not be deleted for
// good.
const std::string kContent = "内容目录中的文件仅支持移入废纸篓（可恢复），不支持彻底删除";
const std::string kArea = "位于受保护区域，禁止删除";
// The quotes around the name are the curly ones, U+201C and U+201D; plain quotes would not compare
// equal.
std::string exactText(const std::string& n) { return "\u201C" + n + "\u201D 是受保护的系统/用户目录"; }

SafetyVerdict allow() { return SafetyVerdict::allow(); }
SafetyVerdict deny(const std::string& r) { return SafetyVerdict::deny(r); }

// One location with the verdict expected for each of the two intents.
struct Case {
    std::string path;
    SafetyVerdict trash;
    SafetyVerdict permanent;
};

void expectCases(const DefaultSafetyEngine& engine, const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(engine.verify(c.path, DeleteIntent::trash), c.trash) << c.path << " trash";
        EXPECT_EQ(engine.verify(c.path, DeleteIntent::permanent), c.permanent) << c.path << " permanent";
    }
}

TEST(DefaultSafetyEngine, ContentFoldersAcceptTheTrashOnly) {
    const DefaultSafetyEngine engine(fs::path("/Users/bob"), {});
    ASSERT_EQ(engine.contentRootsLower().size(), 9u);
    // Roots are kept as lower-case components with "/" as the first one. That is why documents/x
    // counts as content, and why Music2 is not taken for something inside Music, as a plain text
    // prefix would have it.
    EXPECT_EQ(engine.contentRootsLower()[0], (ComponentList{"/", "users", "bob", "documents"}));
    // The folder itself is refused for both intents, with or without a trailing slash, while its
    // contents may go to the Trash. Dot-dot is worked out first, so Documents/../Downloads/x is
    // judged as a file in Downloads. Another user's Documents is no content folder for this home.
    expectCases(engine, {
                            {"/Users/bob/Documents/report.pdf", allow(), deny(kContent)},
                            {"/Users/bob/Downloads/setup.dmg", allow(), deny(kContent)},
                            {"/Users/bob/documents/x", allow(), deny(kContent)},
                            {"/Users/bob/Videos/clip.mkv", allow(), deny(kContent)},
                            {"/Users/bob/Library/Caches/x", allow(), allow()},
                            {"/Users/bob/Music2/x", allow(), allow()},
                            {"/Users/bob/Documents", deny(exactText("Documents")), deny(exactText("Documents"))},
                            {"/Users/bob/Documents/", deny(exactText("Documents")), deny(exactText("Documents"))},
                            {"/Users/bob/Documents/../Downloads/x", allow(), deny(kContent)},
                            {"/Users/alice/Documents/x", allow(), allow()},
                            {"/Users/bob/.ssh/id_rsa", deny("密钥目录受保护，禁止删除"), deny("密钥目录受保护，禁止删除")},
                            {"/usr/bin/ls", deny(kArea), deny(kArea)},
                        });
}

TEST(DefaultSafetyEngine, LinksAreResolvedInTheParentPathOnly) {
    test::TempDir t;
    const fs::path home = t.mkdir("home/bob");
    t.mkdir("home/bob/Pictures");
    t.mkdir("home/bob/.ssh");
    t.mkdir("home/bob/.cache");
    // The target comes first and the new link second, here and in the calls below.
    fs::create_directory_symlink(home / "Pictures", home / ".cache/pics");
    fs::create_directory_symlink(home / ".ssh", home / ".cache/keys");
    const DefaultSafetyEngine engine(home, {});
    // Reached through the link, a key file is refused with the general area reason, not the key
    // folder one a direct path gets.
    expectCases(engine, {
                            // Through a link into a content folder or a protected area.
                            {(home / ".cache/pics/holiday.jpg").native(), allow(), deny(kContent)},
                            {(home / ".cache/keys/id_ed25519").native(), deny(kArea), deny(kArea)},
                            // The links themselves lie in the cache: removing them leaves their targets alone.
                            {(home / ".cache/pics").native(), allow(), allow()},
                            {(home / ".cache/keys").native(), allow(), allow()},
                        });
}

TEST(DefaultSafetyEngine, AHomeReachedThroughALinkKeepsItsProtection) {
    test::TempDir t;
    const fs::path real = t.mkdir("var/home/bob");
    t.mkdir("var/home/bob/Documents");
    fs::create_directory_symlink(t / "var/home", t / "home");
    // The engine is given the spelling through the link only, yet must also recognise the real one
    // under var/home, as both lead to the same files.
    const DefaultSafetyEngine engine(t / "home/bob", {});
    expectCases(engine, {
                            {(t / "home/bob/Documents").native(), deny(exactText("Documents")), deny(exactText("Documents"))},
                            {(real / "Documents").native(), deny(exactText("Documents")), deny(exactText("Documents"))},
                            {(t / "home/bob/Documents/x").native(), allow(), deny(kContent)},
                            {(real / "Documents/x").native(), allow(), deny(kContent)},
                            {(t / "home/bob").native(), deny(exactText("bob")), deny(exactText("bob"))},
                        });
}

TEST(DefaultSafetyEngine, LocalizedXdgFoldersAreContentFolders) {
    test::TempDir t;
    const fs::path home = t.mkdir("bob");
    t.write("bob/.config/user-dirs.dirs",
            "XDG_DOCUMENTS_DIR=\"$HOME/文档\"\nXDG_DESKTOP_DIR=\"$HOME\"\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n");
    // Built without the second argument, unlike the other engines here, so the folder names have
    // to come from the user-dirs.dirs file just written.
    const DefaultSafetyEngine engine(home);
    expectCases(engine, {
                            {(home / "文档/论文.odt").native(), allow(), deny(kContent)},
                            {(home / "Musik/a.flac").native(), allow(), deny(kContent)},
                            {(home / "文档").native(), deny(exactText("文档")), deny(exactText("文档"))},
                            // A folder disabled by pointing it at the home does not make the whole home a content folder.
                            {(home / ".cache/x").native(), allow(), allow()},
                        });
}

// Every location of a walk (links not followed, as the scanners walk) gets the verdict the
// check that resolves every prefix anew gives, links to protected and content folders included.
TEST(DefaultSafetyEngine, WalkedVerdictsMatchTheFullCheck) {
    test::TempDir t;
    const fs::path home = t.mkdir("home/bob");
    t.writeTree({
        {"home/bob/Pictures/2026/beach.jpg", "x"},
        {"home/bob/.ssh/id_ed25519", "x"},
        {"home/bob/.cache/app/blob", "x"},
        {"home/bob/work/deep/er/notes.txt", "x"},
    });
    fs::create_directory_symlink(home / "Pictures", home / ".cache/pics");
    fs::create_directory_symlink(home / ".ssh", home / "work/deep/keys");
    // A relative target is resolved from the folder holding the link: two steps up from work/deep
    // is the home, so this leads to Pictures/2026.
    fs::create_directory_symlink("../../Pictures/2026", home / "work/deep/year");
    // The target does not exist, so work/dangling/x below tests a parent that cannot be resolved.
    fs::create_symlink(home / "nowhere", home / "work/dangling");
    // A link to a file, so work/key-file/x below has a parent that is no folder.
    fs::create_symlink(home / ".ssh/id_ed25519", home / "work/key-file");
    const DefaultSafetyEngine engine(home, {});
    std::vector<fs::path> walked;
    // The iterator does not descend into linked folders by default; it yields the links
    // themselves, and what lies behind them is added by hand below.
    for (const auto& e : fs::recursive_directory_iterator(t.path())) walked.push_back(e.path());
    // Through the links too, as a list of found locations may hold them.
    for (const char* rel : {".cache/pics/2026/beach.jpg", "work/deep/keys/id_ed25519", "work/deep/year/beach.jpg",
                            "work/dangling/x", "work/key-file/x"})
        walked.push_back(home / rel);
    // Texts a walk never hands out, judged the long way round: the same verdicts all the same.
    for (const std::string& odd : {home.native() + "/work/deep/../deep/er/notes.txt", home.native() + "//.ssh/id_ed25519",
                                   home.native() + "/./Pictures/2026/", home.native() + "/work/deep/keys/.",
                                   home.native() + "/.ssh/..", std::string("/"), std::string("home/bob/.ssh")})
        walked.push_back(odd);
    // Twelve locations are added by hand, so reaching twenty takes at least eight from the walk
    // itself; an empty walk cannot pass.
    ASSERT_GE(walked.size(), 20u);
    // One resolver serves all locations and both intents, so answers it remembers from earlier
    // paths are put to the test too.
    FolderResolver folders;
    for (const auto& url : walked) {
        for (auto intent : {DeleteIntent::trash, DeleteIntent::permanent}) {
            EXPECT_EQ(engine.verifyWalked(url, intent, folders), engine.verify(url, intent)) << url;
            EXPECT_EQ(engine.verifyWalkedText(url.native(), intent, folders), engine.verify(url, intent)) << url;
        }
        EXPECT_EQ(engine.isInContentFolderWalked(url, folders), engine.isInContentFolder(url)) << url;
    }
    // The links were followed to what they protect.
    EXPECT_FALSE(engine.verifyWalked(home / "work/deep/keys/id_ed25519", DeleteIntent::trash, folders).isAllowed());
    // Agreement alone would also hold if both checks missed the links, so a known outcome is
    // tested as well.
    EXPECT_TRUE(engine.isInContentFolderWalked(home / "work/deep/year/beach.jpg", folders));
}

// Checking every file of a deep tree resolves each folder once: the resolutions grow with the
// folders, where resolving every prefix of every file grows with their square.
TEST(DefaultSafetyEngine, WalkedChecksResolveEachFolderOnce) {
    test::TempDir t;
    const fs::path home = t.mkdir("home/bob");
    constexpr int depth = 200;
    fs::path folder = home / "Documents";
    fs::create_directory(folder);
    std::vector<fs::path> files;
    for (int i = 0; i < depth; ++i) {
        folder /= "level";
        fs::create_directory(folder);
        // The files are only named, not created: the verdict depends on the folders above them.
        for (const char* name : {"a", "b", "c"}) files.push_back(folder / name);
    }
    const DefaultSafetyEngine engine(home, {});
    FolderResolver folders;
    // Resolving the home beforehand keeps its own cost, which depends on where the temporary
    // folder lies, out of the counts.
    folders.resolvedFolder(home);
    const std::size_t before = folders.lookups(), full = folders.fullResolutions();
    // 600 files with two intents make 1200 checks. Resolving each prefix anew would take 3 × (1 +
    // 2 + … + 200) = 60300 level lookups per intent; here 201 must do for both.
    for (const auto& file : files) {
        ASSERT_EQ(engine.verifyWalked(file, DeleteIntent::permanent, folders), deny(kContent)) << file;
        ASSERT_EQ(engine.verifyWalked(file, DeleteIntent::trash, folders), allow()) << file;
    }
    // One lookup for Documents and one per level below it, whatever the number of files.
    EXPECT_EQ(folders.lookups() - before, static_cast<std::size_t>(depth) + 1);
    // Each new folder must build on its already resolved parent; a single resolution from the root
    // would show up here.
    EXPECT_EQ(folders.fullResolutions() - full, 0u);
}

} // namespace
} // namespace ovra
