/*
 * Moves items to the Trash of their volume and back, keeping a .trashinfo record of the original
 * place for each. moveToTrash picks the folder through trashFor, claims a free name by creating
 * the record exclusively, and only then moves the item. restore finds the record, compares it with
 * the place the caller expects, moves the item out and then deletes the record. entryLocation
 * decides for restore and forgetEntry whether a path is an entry of a Trash of this user. The
 * methods share only options_, so runs at the same time meet on disk, where exclusive creation and
 * moves that do not replace keep names apart.
 */
#include "platform/files/FreedesktopTrash.h"

#include "common/AtomicFile.h"
#include "common/Format.h"
#include "common/OwnedFd.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "platform/files/MountTable.h"
#include "platform/files/ParentFolder.h"
#include "platform/files/TrashInfo.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ovra {

namespace fs = std::filesystem;

namespace {

class TrashCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "ovra.trash"; }
    std::string message(int c) const override {
        switch (static_cast<TrashError>(c)) {
        case TrashError::noTrashOnVolume: return "该卷上没有可用的废纸篓";
        case TrashError::notInTrash: return "项目不在废纸篓中";
        case TrashError::infoMissing: return "废纸篓中缺少该项目的原始位置信息";
        case TrashError::infoMismatch: return "废纸篓中的项目不属于该原始位置";
        case TrashError::cannotTrashTrash: return "不能把废纸篓移到废纸篓";
        }
        // Reached for a number that matches none of the cases above.
        return "废纸篓错误";
    }
};

// Reads errno, so it must run before another call can overwrite the failure's value.
std::error_code lastError() { return {errno, std::generic_category()}; }

// lstat makes a link to a sticky folder count as no sticky folder.
bool isStickyFolder(const fs::path& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX);
}

// A Trash folder of the user: a real folder (no link) that the user owns.
bool isOwnFolder(const fs::path& p, uid_t uid) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid;
}

// A private folder of the user: created 0700 when missing, never a link.
bool ensurePrivateFolder(const fs::path& p, uid_t uid, bool checkOwner) {
    // EEXIST also covers a file or a link of that name, so lstat below still has to confirm a real
    // folder. The mode of a folder that already exists is left as it is.
    if (::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return !checkOwner || st.st_uid == uid;
}

// The Trash folder comes first because the other two are made inside it; checkOwner applies to it
// alone.
bool ensureTrashFolders(const fs::path& trashDir, uid_t uid, bool checkOwner) {
    return ensurePrivateFolder(trashDir, uid, checkOwner) && ensurePrivateFolder(trashDir / "files", uid, false) &&
           ensurePrivateFolder(trashDir / "info", uid, false);
}

// Cuts a name to at most `limit` bytes without splitting a UTF-8 sequence.
std::string cutBytes(const std::string& s, size_t limit) {
    if (s.size() <= limit) return s;
    // s[n] is the first byte cut off; while it continues a character, the cut moves back. With two
    // three-byte characters and a limit of 4, s[4] is a continuation byte and s[3] a lead byte, so
    // 3 bytes stay.
    size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

// "name", "name.2", "report.2.pdf", ... short enough for "<name>.trashinfo" to fit NAME_MAX.
std::string candidateName(const std::string& name, int k) {
    // 255 is NAME_MAX and 10 the length of ".trashinfo"; with 8 more bytes kept spare, the
    // candidate, number and extension included, gets at most 237.
    constexpr size_t kMaxName = 255 - 10 - 8;
    const fs::path p(name);
    // A name such as ".bashrc" is all stem and has no extension. "archive.tar.gz" splits at its
    // last dot, so its second candidate is "archive.tar.2.gz".
    std::string ext = p.has_stem() && p.stem() != p.filename() ? p.extension().native() : std::string();
    std::string stem = name.substr(0, name.size() - ext.size());
    // A long extension is treated as part of the stem and may be cut with it. Otherwise one of 250
    // bytes would make the unsigned subtraction from kMaxName below wrap around.
    if (ext.size() > 32) {
        stem = name;
        ext.clear();
    }
    const std::string suffix = k == 1 ? std::string() : "." + formatInt(k);
    stem = cutBytes(stem, kMaxName - ext.size() - suffix.size());
    return stem + suffix + ext;
}

bool writeNewFile(int folderFd, const std::string& name, const std::string& data, std::error_code& ec) {
    // O_EXCL lets just one creator have the name; the others get EEXIST, which moveToTrash takes
    // as a sign to try the next candidate.
    OwnedFd fd(::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid()) {
        ec = lastError();
        return false;
    }
    const char* ptr = data.data();
    size_t left = data.size();
    while (left > 0) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped.
        const ssize_t n = ::write(fd.get(), ptr, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved before the unlinkat below, which may change errno; the half-written record is
            // removed so that it does not keep the name occupied.
            ec = lastError();
            ::unlinkat(folderFd, name.c_str(), 0);
            return false;
        }
        ptr += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

const std::error_category& trashErrorCategory() {
    // Error categories compare by address, so all codes must refer to this single instance.
    static TrashCategory category;
    return category;
}

std::error_code make_error_code(TrashError e) { return {static_cast<int>(e), trashErrorCategory()}; }

FreedesktopTrash::FreedesktopTrash(Options options) : options_(std::move(options)) {
    // Later checks compare whole paths with homeTrash, which works only if both sides have the
    // same standardized form.
    options_.homeTrash = standardized(options_.homeTrash);
    // The default captures a copy of the root instead of this, so it stays valid when the object
    // is copied or moved.
    if (!options_.topDirectoryOf)
        options_.topDirectoryOf = [root = options_.root](const fs::path& p) { return MountTable(root).mountPointOf(p); };
}

FreedesktopTrash FreedesktopTrash::forCurrentUser() {
    fs::path dataHome;
    // Relative values are ignored, as the base directory rules say; a Trash must never land
    // in the current folder.
    if (const char* v = std::getenv("XDG_DATA_HOME"); v && *v == '/')
        dataHome = v;
    else
        dataHome = homeFolder() / ".local/share";
    return FreedesktopTrash(Options{dataHome / "Trash", ::getuid(), {}});
}

fs::path FreedesktopTrash::mountTopDirectory(const fs::path& input) {
    fs::path cur = standardized(input);
    struct stat st;
    // A path that does not exist yet is judged by its nearest existing ancestor.
    while (::stat(cur.c_str(), &st) != 0) {
        if (cur == cur.root_path() || cur.empty()) return "/";
        cur = cur.parent_path();
    }
    const dev_t dev = st.st_dev;
    // Climbs while the parent is on the same device. With /mnt on one device and /mnt/usb on
    // another, /mnt/usb/a climbs to /mnt/usb and stops there.
    while (cur != cur.root_path()) {
        const fs::path parent = cur.parent_path();
        struct stat pst;
        if (::stat(parent.c_str(), &pst) != 0 || pst.st_dev != dev) break;
        cur = parent;
    }
    return cur;
}

std::error_code FreedesktopTrash::trashFor(const fs::path& item, Location& out) const {
    const uid_t uid = options_.uid;
    const fs::path& home = options_.homeTrash;
    std::error_code ec;
    fs::create_directories(home.parent_path(), ec);
    // The result is used only if the item shares the home Trash's volume; a failure here does not
    // stop an item on another volume.
    const bool homeReady = ensureTrashFolders(home, uid, false);
    // The parent is asked, not the item: an item that is itself a mount point would otherwise
    // count as lying on its own volume.
    const fs::path itemTop = standardized(options_.topDirectoryOf(item.parent_path()));
    const fs::path homeTop = standardized(options_.topDirectoryOf(home));
    if (itemTop == homeTop) {
        // ensureTrashFolders gives no reason for a failure, so EACCES stands in when creating the
        // parent folders reported none.
        if (!homeReady) return ec ? ec : std::error_code(EACCES, std::generic_category());
        out = Location{home, home.parent_path()};
        return {};
    }
    const std::string uidText = formatInt(static_cast<std::int64_t>(uid));
    // $topdir/.Trash is shared only when the administrator made it a real sticky folder.
    const fs::path shared = itemTop / ".Trash";
    if (isStickyFolder(shared)) {
        const fs::path mine = shared / uidText;
        // Unlike at home, the owner is checked: another user may have made this folder on a shared
        // volume. If it fails, the .Trash-uid folder below is tried.
        if (ensureTrashFolders(mine, uid, true)) {
            out = Location{mine, itemTop};
            return {};
        }
    }
    const fs::path own = itemTop / (".Trash-" + uidText);
    if (ensureTrashFolders(own, uid, true)) {
        out = Location{own, itemTop};
        return {};
    }
    return make_error_code(TrashError::noTrashOnVolume);
}

std::error_code FreedesktopTrash::moveToTrash(const fs::path& item, fs::path& trashedPath) const {
    if (!isExactPath(item)) return {EINVAL, std::generic_category()};
    std::error_code ec;
    const ParentFolder parent = ParentFolder::open(item, ec);
    if (!parent.valid()) return ec;
    if (!parent.itemStatus()) return lastError();

    Location loc;
    if (auto e = trashFor(item, loc)) return e;
    // Refuses the Trash folder itself and any folder holding it, since the move would put a folder
    // inside itself.
    if (isSameOrInside(loc.trashDir, item)) return make_error_code(TrashError::cannotTrashTrash);
    // From here on both folders are reached by descriptor, so the record and the item land in the
    // same folders even if a path is swapped meanwhile.
    const OwnedFd filesFd(::open((loc.trashDir / "files").c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const OwnedFd infoFd(::open((loc.trashDir / "info").c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!filesFd || !infoFd) return lastError();

    TrashInfo info;
    // On a volume the path is stored relative to its top, so it still fits when the volume is
    // mounted elsewhere: /mnt/usb/docs/a.txt under /mnt/usb becomes docs/a.txt. The home Trash
    // stores the full path.
    info.path =
        isStrictlyInside(item, loc.baseDir) && loc.trashDir != options_.homeTrash ? item.lexically_relative(loc.baseDir) : item;
    info.deletionDate = TrashInfo::deletionDateText(WallClock::now());
    const std::string text = info.serialize();
    const std::string name = item.filename().native();

    for (int k = 1; k < 100000; ++k) {
        const std::string candidate = candidateName(name, k);
        const std::string infoName = candidate + ".trashinfo";
        // The record is written before the move, so its exclusive creation reserves the candidate
        // name.
        if (!writeNewFile(infoFd.get(), infoName, text, ec)) {
            if (ec.value() == EEXIST) continue;
            return ec;
        }
        struct stat tst;
        // An entry can stand in files without a record. Its name is skipped, and the record just
        // written is withdrawn so that it does not describe that entry.
        if (::fstatat(filesFd.get(), candidate.c_str(), &tst, AT_SYMLINK_NOFOLLOW) == 0) {
            ::unlinkat(infoFd.get(), infoName.c_str(), 0);
            continue;
        }
        const auto moved = parent.moveItem(filesFd.get(), candidate);
        if (!moved) {
            trashedPath = loc.trashDir / "files" / candidate;
            return {};
        }
        ::unlinkat(infoFd.get(), infoName.c_str(), 0);
        // EEXIST means the name was taken after the check above, so the next number is tried;
        // other errors go to the caller.
        if (moved.value() != EEXIST) return moved;
    }
    return {EEXIST, std::generic_category()};
}

// Only looks and creates nothing, unlike trashFor; the result is empty when the volume has no
// Trash of this user.
std::vector<fs::path> FreedesktopTrash::volumeTrashFolders(const fs::path& top, uid_t uid) {
    std::vector<fs::path> out;
    const std::string uidText = formatInt(static_cast<std::int64_t>(uid));
    const fs::path shared = top / ".Trash";
    if (isStickyFolder(shared) && isOwnFolder(shared / uidText, uid)) out.push_back(shared / uidText);
    if (isOwnFolder(top / (".Trash-" + uidText), uid)) out.push_back(top / (".Trash-" + uidText));
    return out;
}

// True at any depth below a Trash, its info folder included, but false for the Trash folder
// itself.
bool FreedesktopTrash::isInTrash(const fs::path& path) const {
    const fs::path p = standardized(path);
    if (isStrictlyInside(p, options_.homeTrash)) return true;
    if (!p.is_absolute() || p == p.root_path()) return false;
    const fs::path top = standardized(options_.topDirectoryOf(p.parent_path()));
    for (const auto& trashDir : volumeTrashFolders(top, options_.uid))
        if (isStrictlyInside(p, trashDir)) return true;
    return false;
}

void FreedesktopTrash::forgetEntry(const fs::path& trashedPath) const {
    Location loc;
    // Without this check, a path outside the user's Trash could lead to the removal of an
    // unrelated .trashinfo file.
    if (!entryLocation(trashedPath, loc)) return;
    const fs::path entry = standardized(trashedPath);
    struct stat st;
    if (::lstat(entry.c_str(), &st) == 0) return; // still there: its record stays valid
    std::error_code ec;
    fs::remove(loc.trashDir / "info" / (entry.filename().native() + ".trashinfo"), ec);
}

// Accepts only direct children of a files folder, so something deeper inside a trashed folder is
// no entry. `out` may be filled even when a later check returns false; use it only on true.
bool FreedesktopTrash::entryLocation(const fs::path& trashedPath, Location& out) const {
    const fs::path t = standardized(trashedPath);
    if (!t.is_absolute() || !t.has_filename()) return false;
    const fs::path filesDir = t.parent_path();
    if (filesDir.filename() != "files") return false;
    const fs::path trashDir = filesDir.parent_path();
    const std::string uidText = formatInt(static_cast<std::int64_t>(options_.uid));
    if (trashDir == options_.homeTrash) {
        out = Location{trashDir, trashDir.parent_path()};
    } else {
        // A volume's Trash lies at the top of the mount that holds it.
        const fs::path top = standardized(options_.topDirectoryOf(trashDir));
        // A folder that merely has the right name is refused unless it is one of the Trash folders
        // at the top of its mount.
        const auto real = volumeTrashFolders(top, options_.uid);
        if (std::find(real.begin(), real.end(), trashDir) == real.end()) return false;
        out = Location{trashDir, top};
    }
    struct stat st;
    if (::lstat(trashDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != options_.uid) return false;
    if (::lstat(filesDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return true;
}

std::error_code FreedesktopTrash::restore(const fs::path& trashedPath, const fs::path& original,
                                          const std::function<std::string(int)>& alternativeName, fs::path* restoredTo) const {
    Location loc;
    if (!entryLocation(trashedPath, loc)) return make_error_code(TrashError::notInTrash);
    const fs::path entry = standardized(trashedPath);
    const fs::path infoFile = loc.trashDir / "info" / (entry.filename().native() + ".trashinfo");
    const auto text = readFile(infoFile, 64 * 1024);
    const auto info = text ? TrashInfo::parse(*text) : std::nullopt;
    if (!info) return make_error_code(TrashError::infoMissing);
    // Undoes the relative form moveToTrash stores: docs/a.txt with base /mnt/usb gives
    // /mnt/usb/docs/a.txt.
    const fs::path recorded = standardized(info->path.is_absolute() ? info->path : loc.baseDir / info->path);
    const fs::path wanted = standardized(original);
    // The caller may name the place through a link while the record holds the real folder, so both
    // spellings of the wanted path are accepted.
    if (recorded != wanted && recorded != resolvingSymlinksInParent(wanted)) return make_error_code(TrashError::infoMismatch);

    // The item goes back where it was when it was trashed (the recorded location, whose
    // folders held no link then), through folders opened without following links: a folder
    // swapped for a link meanwhile makes the restore fail instead of leading it elsewhere.
    const OwnedFd filesFd(::open((loc.trashDir / "files").c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!filesFd) return lastError();
    const std::string entryName = entry.filename().native();
    struct stat st;
    if (::fstatat(filesFd.get(), entryName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return lastError();

    // Missing folders are made again inside their parents' descriptors: a link standing in
    // the original path fails the restore and leaves nothing at its target.
    const fs::path parent = recorded.parent_path();
    std::error_code ec;
    const OwnedFd parentFd = ParentFolder::openOrCreateFolder(parent, ec);
    if (!parentFd) return ec;

    std::string name = recorded.filename().native();
    for (int n = 1;; ++n) {
        struct stat dst;
        if (::fstatat(parentFd.get(), name.c_str(), &dst, AT_SYMLINK_NOFOLLOW) != 0) {
            // Something may take the name after the check above; the move then fails with EEXIST
            // instead of replacing it, and the next name is tried.
            const auto moved = moveNoReplaceAt(filesFd.get(), entryName, parentFd.get(), name);
            if (!moved) break;
            if (moved.value() != EEXIST) return moved;
        }
        // Without a callback, a taken name ends the restore; with one, it is asked for names with
        // n from 1 up.
        if (n >= 100000 || !alternativeName) return {EEXIST, std::generic_category()};
        name = alternativeName(n);
    }
    // Reported in the caller's spelling of the folder, with the name really used. The record goes
    // only now, after the move, so a failed restore can be tried again.
    const fs::path destination = wanted.parent_path() / name;
    ::unlink(infoFile.c_str());
    if (restoredTo) *restoredTo = destination;
    return {};
}

} // namespace ovra
