// Cleaning as an attacker would try it on a fixture home: paths the disk reads otherwise than
// they are judged, folders that are links, and folders swapped for links by a racing thread.
#include "common/AtomicFile.h"
#include "common/Paths.h"
#include "domain/CleaningEngine.h"
#include "domain/DefaultSafetyEngine.h"
#include "domain/DefinitionsLibrary.h"
#include "infrastructure/cleaning/LocalFileSystemService.h"
#include "infrastructure/cleaning/SystemErrorText.h"
#include "infrastructure/scanning/PrivacyScanner.h"
#include "infrastructure/scanning/SystemJunkScanner.h"
#include "infrastructure/system/ShredderService.h"
#include "platform/files/FileStatus.h"
#include "platform/files/FreedesktopTrash.h"
#include "testkit/TempDir.h"

#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace ovra {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A file that cannot be read gives "<missing>", so a lost file shows up as a failed comparison
// with a readable value.
std::string slurp(const fs::path& p) { return readFile(p).value_or("<missing>"); }

// A home folder inside a temp folder, with an engine and file service working on it. Members are
// initialised in declaration order, so dir must stay first, and trash, safety and fs must come
// before what is built from them.
struct Home {
    TempDir dir;
    fs::path home = dir.mkdir("home");
    fs::path documents = dir.mkdir("home/Documents");
    fs::path pictures = dir.mkdir("home/Pictures");
    fs::path projects = dir.mkdir("home/projects");
    fs::path cache = dir.mkdir("home/.cache");
    fs::path trash = home / ".local/share/Trash";
    std::shared_ptr<DefaultSafetyEngine> safety = std::make_shared<DefaultSafetyEngine>(home, std::vector<fs::path>{});
    // The callback captures this and gives the temp folder for whatever path it is asked about, so
    // a Home must stay at one address while its service is in use.
    std::shared_ptr<LocalFileSystemService> fs = std::make_shared<LocalFileSystemService>(
        FreedesktopTrash({trash, ::getuid(), [this](const fs::path&) { return dir.path(); }}));
    CleaningEngine engine{safety, fs, nullptr};

    // Runs a plan of one item. The item already carries the mildest-looking level, so a refusal
    // comes from the engine's checks on the path and not from the label.
    CleaningReport clean(const fs::path& url, DeleteIntent intent, ItemOrigin origin = ItemOrigin::chosen) const {
        CleanableItem item(Uuid::random(), url, "item", "", 1, SafetyLevel::safe);
        item.origin = origin;
        return engine.execute(CleaningPlan{{item}, intent});
    }
};

// Spellings whose text and on-disk meaning can differ must be refused outright with
// kReasonNotExact, not tidied up and then deleted. The files on both sides of the links are
// compared afterwards, so a deletion in either place is noticed.
TEST(CleaningSafety, PathsTheDiskReadsOtherwiseAreRefused) {
    Home h;
    h.dir.write("home/Documents/victim.txt", "precious");
    h.dir.write("home/Documents/keep.txt", "precious");
    h.dir.mkdir("home/Documents/inner");
    fs::create_symlink(h.documents, h.cache / "lnk");
    h.dir.mkdir("home/.cache/sub");
    // This link makes ".." ambiguous. As text, sub/lnk/../victim.txt shortens to
    // .cache/sub/victim.txt; the disk follows lnk into Documents/inner first, and ".." then leads
    // to Documents/victim.txt. A file of that name exists in both places.
    fs::create_symlink(h.documents / "inner", h.cache / "sub/lnk");
    h.dir.write("home/.cache/sub/victim.txt", "junk");
    // System calls stop at the NUL byte and would act on sub/victim.txt, while a comparison of the
    // whole string sees a longer, different name.
    const std::string withNul = (h.cache / "sub/victim.txt").native() + std::string(1, '\0') + "x";
    struct Case {
        fs::path url;
        DeleteIntent intent;
    };
    // A trailing slash makes the kernel follow lnk to Documents. The "//" and "./" spelling does
    // name the junk file, yet is refused as inexact; the relative path depends on the working
    // directory; the last case has a link as its parent folder.
    for (const auto& c : std::initializer_list<Case>{
             {h.cache.native() + "/lnk/", DeleteIntent::permanent},
             {h.cache.native() + "/lnk/", DeleteIntent::trash},
             {h.cache / "sub/lnk/../victim.txt", DeleteIntent::permanent},
             {h.cache.native() + "//sub/./victim.txt", DeleteIntent::permanent},
             {fs::path(withNul), DeleteIntent::permanent},
             {"home/.cache/sub/victim.txt", DeleteIntent::permanent},
             {h.cache / "lnk/victim.txt", DeleteIntent::trash},
         }) {
        SCOPED_TRACE(c.url.native());
        const auto report = h.clean(c.url, c.intent);
        // The count is asserted, not just expected, because the next line reads the first failure.
        ASSERT_EQ(report.failures.size(), 1u);
        EXPECT_EQ(report.failures[0].reason, CleaningEngine::kReasonNotExact);
        EXPECT_EQ(report.removedCount, 0);
    }
    EXPECT_EQ(slurp(h.documents / "victim.txt"), "precious");
    EXPECT_EQ(slurp(h.documents / "keep.txt"), "precious");
    EXPECT_EQ(slurp(h.cache / "sub/victim.txt"), "junk");

    // The link itself goes, never what it leads to.
    const auto report = h.clean(h.cache / "lnk", DeleteIntent::permanent);
    // Without the trailing slash the path names the link exactly, so this one is accepted.
    EXPECT_EQ(report.removedCount, 1);
    EXPECT_FALSE(itemExists(h.cache / "lnk"));
    EXPECT_EQ(slurp(h.documents / "keep.txt"), "precious");
}

// Swaps two names atomically, over and over: `swap` is a real cache folder one moment and a
// link into the user's files the next.
class Swapper {
public:
    // Both names are resolved against a descriptor of the folder. RENAME_EXCHANGE trades them in
    // one step, so neither name is missing at any moment and a path through "swap" always finds
    // something.
    Swapper(const fs::path& folder, const std::string& a, const std::string& b) {
        fd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        // The descriptor is open before the thread starts, and the names are captured by value
        // because the thread outlives the constructor's arguments.
        thread_ = std::thread([this, a, b] {
            while (!stop_.load(std::memory_order_relaxed))
                ::syscall(SYS_renameat2, fd_, a.c_str(), fd_, b.c_str(), RENAME_EXCHANGE);
        });
    }
    // The order matters: stop, join, then close. Closing first would let the loop go on renaming
    // through a closed descriptor, or through one reused for another file.
    ~Swapper() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }

private:
    int fd_ = -1;
    // Relaxed reads in the loop are enough, since the flag passes no other data between the
    // threads and join does the rest of the synchronising.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Rounds per case: the swap has to land between a check and the act that follows it, so a single
// try would prove little.
constexpr int kRounds = 2000;

// Adds the two names a Swapper trades: "swap", at first the real folder, and "alt", a link to the
// decoy's folder. Both lead to a file called "item", so one path reaches junk or decoy depending
// on the moment.
struct RaceHome : Home {
    fs::path realFolder = dir.mkdir("home/.cache/swap");
    int realFd = ::open(realFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); // follows it wherever it is renamed
    // Spelled through the name "swap" on purpose: the path stays the same while what it reaches
    // changes.
    fs::path item = cache / "swap/item";
    fs::path decoy;

    // The decoy lies in `decoyFolder` ("Documents" or "projects"), which "alt" links to.
    explicit RaceHome(const std::string& decoyFolder) {
        decoy = home / decoyFolder / "item";
        dir.write("home/" + decoyFolder + "/item", "decoy");
        fs::create_symlink(home / decoyFolder, cache / "alt");
    }
    ~RaceHome() { ::close(realFd); }

    // Puts a fresh item into the real folder, whatever name it has at the moment.
    void refill() const {
        // Opening relative to realFd keeps the refill itself out of the race. Through the name
        // "swap" it could truncate the decoy and write "junk" into it, and the test would then
        // blame the code it exercises.
        const int fd = ::openat(realFd, "item", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "junk", 4), 4);
        ::close(fd);
    }
};

// For a permanent clean and the shredder the decoy lies where the rules allow deleting for
// good; for a trash clean, in Documents, which may be trashed but never through a link.
TEST(CleaningSafety, RacingLinkSwapNeverReachesTheDecoy) {
    struct Case {
        const char* name;
        const char* decoyFolder;
        std::function<void(const RaceHome&)> run;
    };
    // The results are dropped because a refusal and a removal are both acceptable while the names
    // are being swapped; the decoy's content is what decides.
    const std::vector<Case> cases{
        {"permanent clean", "projects", [](const RaceHome& h) { (void)h.clean(h.item, DeleteIntent::permanent); }},
        {"trash clean", "Documents", [](const RaceHome& h) { (void)h.clean(h.item, DeleteIntent::trash); }},
        {"rule item, trash clean", "Documents",
         [](const RaceHome& h) { (void)h.clean(h.item, DeleteIntent::trash, ItemOrigin::cleanupRule); }},
        {"rule item, permanent clean", ".ssh",
         [](const RaceHome& h) { (void)h.clean(h.item, DeleteIntent::permanent, ItemOrigin::cleanupRule); }},
        {"shredder", "projects",
         [](const RaceHome& h) {
             const ShredderService shredder(h.safety, 1);
             (void)shredder.shred({h.item});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RaceHome h(c.decoyFolder);
        {
            // The inner scope ends the swapping thread before the later checks, which need the
            // names to hold still.
            Swapper swapper(h.cache, "swap", "alt");
            for (int round = 0; round < kRounds; ++round) {
                h.refill();
                c.run(h);
                ASSERT_EQ(slurp(h.decoy), "decoy") << "round " << round;
            }
        }
        // Nothing of the decoy went into the Trash either.
        std::error_code ec;
        // With an error code given, a missing Trash folder yields an empty range and no exception,
        // as can happen when a case deletes for good.
        for (const auto& e : fs::directory_iterator(h.trash / "files", ec)) EXPECT_NE(slurp(e.path()), "decoy");
        // Once the folder stays in place, the real item goes. (During the race a busy machine
        // may move it between every check and act, so no round need have found it in place.)
        if (fs::is_symlink(h.cache / "swap"))
            ASSERT_EQ(::syscall(SYS_renameat2, AT_FDCWD, (h.cache / "swap").c_str(), AT_FDCWD, (h.cache / "alt").c_str(),
                                RENAME_EXCHANGE),
                      0);
        // By now "swap" is the real folder again, whichever way the race ended. The same action
        // must therefore succeed; otherwise code that refused everything would pass the rounds
        // above.
        h.refill();
        c.run(h);
        // Looked up through realFd, so the answer is about the real folder's entry and not about
        // whatever a name leads to.
        EXPECT_NE(::faccessat(h.realFd, "item", F_OK, AT_SYMLINK_NOFOLLOW), 0);
        EXPECT_EQ(slurp(h.decoy), "decoy");
    }
}

// Links stand where the scanners expect cache folders, and their targets hold ordinary user files.
// Nothing offered may resolve into Documents or Pictures.
TEST(CleaningSafety, ScanOffersNothingFromFoldersThatAreLinks) {
    Home h;
    h.dir.write("home/Documents/tax-2025.txt", std::string(8192, 't'));
    h.dir.write("home/Pictures/holiday.jpg", std::string(8192, 'p'));
    h.dir.write("home/Documents/app/cache/data.bin", std::string(8192, 'd'));
    h.dir.write("home/Pictures/Default/GPUCache/data_0", std::string(8192, 'g'));
    // Cache folders that are links into the user's files...
    fs::create_symlink(h.documents, h.cache / "thumbnails");
    fs::create_symlink(h.pictures, h.cache / "mozilla");
    h.dir.mkdir("home/.var/app/org.example.App");
    fs::create_symlink(h.documents / "app/cache", h.home / ".var/app/org.example.App/cache");
    h.dir.mkdir("home/.config/chromium");
    fs::create_symlink(h.pictures, h.home / ".config/chromium/Default");
    fs::create_symlink(h.documents, h.home / ".npm");
    // ...beside one real cache, which is offered.
    h.dir.write("home/.cache/realapp/blob", std::string(8192, 'r'));

    const auto definitions = DefinitionsLibrary::bundled().definitions;
    // Fixed answers replace the two sources, so the result does not depend on the machine running
    // the test.
    SystemJunkScanner junk(
        definitions, h.fs, h.safety, h.home,
        SystemJunkScanner::Sources{[] { return std::set<std::string>{}; }, [](const std::string&) { return true; }});
    PrivacyScanner privacy(definitions, h.fs, h.safety, h.home);
    std::vector<fs::path> offered;
    for (ScannerModule* scanner : std::initializer_list<ScannerModule*>{&junk, &privacy}) {
        const auto result = scanner->scan(ProgressCallback{}, {});
        ASSERT_TRUE(result);
        for (const auto& g : result.value().groups)
            for (const auto& item : g.items) offered.push_back(item.url);
    }
    // Without this check, scanners that offered nothing at all would pass the loop below.
    EXPECT_NE(std::find(offered.begin(), offered.end(), h.cache / "realapp"), offered.end());
    for (const auto& url : offered) {
        SCOPED_TRACE(url.native());
        // An offered path may look like a cache folder, so it is judged by where it leads once
        // links are resolved.
        const auto resolved = resolvingSymlinks(url);
        EXPECT_FALSE(isSameOrInside(resolved, h.documents));
        EXPECT_FALSE(isSameOrInside(resolved, h.pictures));
    }

    // The clean checks again: an item behind a link that a stale scan still lists is refused.
    const auto report = h.clean(h.cache / "thumbnails/tax-2025.txt", DeleteIntent::trash);
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0].reason, CleaningEngine::kReasonNotExact);
    EXPECT_EQ(slurp(h.documents / "tax-2025.txt"), std::string(8192, 't'));
}

// Folders that merely look like a Trash must be treated as ordinary ones: cleaning their files
// moves them to the home Trash, where they can be restored.
TEST(CleaningSafety, OnlyRealTrashFoldersMakeADeletionPermanent) {
    Home h;
    const std::string uid = std::to_string(::getuid());
    h.dir.write("home/work/.Trash-old/notes.txt", "notes");
    // The freedesktop.org rules place .Trash-uid and .Trash/uid at the top of a volume; home/work
    // is an ordinary folder, so these two have the right names in the wrong place.
    h.dir.write("home/work/.Trash-" + uid + "/files/draft.txt", "draft");
    h.dir.write("home/work/.Trash/" + uid + "/files/plan.txt", "plan");
    for (const char* rel : {"work/.Trash-old/notes.txt", "work/.Trash-0/files/draft.txt", "work/.Trash/0/files/plan.txt"}) {
        // The 0 in the list stands for the user id. For uid 1000, "work/.Trash-0/files/draft.txt"
        // becomes "work/.Trash-1000/files/draft.txt"; the first path matches neither pattern and
        // stays as it is.
        std::string r = rel;
        if (auto at = r.find("-0/"); at != std::string::npos) r.replace(at, 3, "-" + uid + "/");
        if (auto at = r.find("/0/"); at != std::string::npos) r.replace(at, 3, "/" + uid + "/");
        SCOPED_TRACE(r);
        EXPECT_FALSE(h.fs->isInTrash(h.home / r));
        const auto report = h.clean(h.home / r, DeleteIntent::trash);
        EXPECT_EQ(report.removedCount, 1);
        ASSERT_EQ(report.restorable.size(), 1u); // went to the Trash: it can come back
        EXPECT_TRUE(isStrictlyInside(report.restorable[0].trashedURL, h.trash / "files"));
    }
    // The home Trash is one.
    h.dir.write("home/.local/share/Trash/files/old.txt", "old");
    EXPECT_TRUE(h.fs->isInTrash(h.trash / "files/old.txt"));
    const auto report = h.clean(h.trash / "files/old.txt", DeleteIntent::trash);
    EXPECT_EQ(report.removedCount, 1);
    // A file already in the Trash has nowhere further to go: the trash intent deletes it for good,
    // so nothing is restorable.
    EXPECT_TRUE(report.restorable.empty());
}

TEST(CleaningSafety, ErrorsReachTheUserInTheirLanguage) {
    Home h;
    const auto report = h.clean(h.cache / "gone-after-check", DeleteIntent::permanent);
    EXPECT_TRUE(report.failures.empty()); // already gone: skipped
    // The service is called directly here. The engine skips a missing item silently, whereas the
    // service reports it as an error with its own text.
    const auto removed = h.fs->remove(h.cache / "missing");
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error().localizedDescription, "项目不存在");
    fs::create_symlink(h.documents, h.cache / "link");
    h.dir.write("home/Documents/x", "x");
    const auto through = h.fs->remove(h.cache / "link/x");
    ASSERT_FALSE(through);
    EXPECT_EQ(through.error().localizedDescription, "路径经过符号链接，已拒绝");
    EXPECT_EQ(slurp(h.documents / "x"), "x");

    struct Case {
        std::error_code error;
        const char* key;
    };
    // Both permission errors share one text, and codes from the generic and the system category
    // are recognised alike. EPROTO has no text of its own and gets the general one with a
    // placeholder.
    for (const auto& c : std::initializer_list<Case>{
             {{EACCES, std::generic_category()}, "权限不足"},
             {{EPERM, std::system_category()}, "权限不足"},
             {{EXDEV, std::generic_category()}, "不能跨卷移动"},
             {{ENOSPC, std::generic_category()}, "磁盘空间不足"},
             {{EROFS, std::generic_category()}, "所在的卷为只读"},
             {make_error_code(TrashError::noTrashOnVolume), "该卷上没有可用的废纸篓"},
             {{EPROTO, std::generic_category()}, "操作失败（错误 %d）"},
         })
        EXPECT_EQ(systemErrorKey(c.error), c.key) << c.error.message();
    // The placeholder is filled with the error number: on Linux, where EPROTO is 71, the text ends
    // in "错误 71）".
    EXPECT_EQ(systemErrorText({EPROTO, std::generic_category()}), "操作失败（错误 " + std::to_string(EPROTO) + "）");
}

} // namespace
} // namespace ovra
