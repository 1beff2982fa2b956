#include "infrastructure/system/ShredderService.h"

#include "common/MountIdentity.h"
#include "common/OvraLog.h"
#include "common/OwnedFd.h"
#include "common/Paths.h"
#include "platform/files/OwnedDir.h"
#include "platform/files/ParentFolder.h"
#include "platform/kernel/SecureRandom.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace ovra {

namespace {

std::string errnoText(int error) { return std::strerror(error); }

std::vector<std::string> entryNames(int dirFd) {
    std::vector<std::string> names;
    OwnedFd listFd(::dup(dirFd));
    if (!listFd) return names;
    const OwnedDir dir(::fdopendir(listFd.get()));
    if (!dir) return names;
    listFd.release(); // the stream owns it now
    while (const dirent* e = ::readdir(dir.get())) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    return names;
}

} // namespace

// One shred run. Every step works relative to an open parent folder and re-checks the
// identity of what it opens, so a link or another file swapped in after the check is never
// written to.
class ShredderService::Run {
    // What the user picks by hand is judged as for a move to the Trash: the files of the
    // content folders (documents, pictures, ...) are what one shreds, while every protected
    // location keeps its denial.
    static constexpr DeleteIntent kIntent = DeleteIntent::trash;

public:
    Run(const SafetyEngine& safety, int passes, const CheckHook& afterCheck, std::stop_token stop)
        : safety_(safety), passes_(passes), afterCheck_(afterCheck), stop_(std::move(stop)), buffer_(chunkBytes) {}

    bool item(const std::filesystem::path& listed, std::int64_t& freed) {
        // A trailing "/" claims a folder: the location without it is judged, and anything but
        // a folder there is refused (ENOTDIR) rather than shredded as the file it is.
        std::string text = listed.native();
        const bool folderOnly = text.size() > 1 && text.back() == '/';
        while (text.size() > 1 && text.back() == '/') text.pop_back();
        const std::filesystem::path path(std::move(text));
        // Only the exact location that is judged is ever opened: its folders are opened without
        // following links, so a folder swapped for a link fails the open instead of leading the
        // overwrite elsewhere.
        const auto judged = safety_.judgedLocation(path);
        if (!judged) return refuse(path);
        const auto& location = *judged;
        if (!safety_.verify(location, kIntent).isAllowed()) return refuse(location);
        std::error_code ec;
        const ParentFolder parent = ParentFolder::open(location, ec);
        if (!parent.valid()) return removalFailed(location, ec.value());
        return entry(parent.fd(), parent.name(), location, freed, /*checked=*/true, folderOnly);
    }

private:
    bool refuse(const std::filesystem::path& path) {
        OvraLog::clean().error("粉碎被红线拒绝: %{public}s", {path.string()});
        return false;
    }

    bool mountPoint(const std::filesystem::path& path) {
        OvraLog::clean().error("粉碎删除失败: %{public}s: %{public}s", {path.string(), "mount point"});
        return false;
    }

    // True when something with identity `child`, reached through the folder `parentFd`, lies
    // on another mount than the folder.
    static bool isMountPoint(int parentFd, const MountIdentity& child) {
        const auto parent = MountIdentity::of(parentFd);
        return !parent || !sameMount(*parent, child);
    }

    bool removalFailed(const std::filesystem::path& path, int error) {
        OvraLog::clean().error("粉碎删除失败: %{public}s: %{public}s", {path.string(), errnoText(error)});
        return false;
    }

    // `folderOnly`: only a folder is taken (the folder walk opens it with O_DIRECTORY and
    // checks its identity, so a file swapped in later is not taken either).
    bool entry(int parentFd, const std::string& name, const std::filesystem::path& path, std::int64_t& freed, bool checked,
               bool folderOnly = false) {
        if (!checked && !safety_.verify(path, kIntent).isAllowed()) return refuse(path);
        struct stat st {};
        if (::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return removalFailed(path, errno);
        if (folderOnly && !S_ISDIR(st.st_mode)) return removalFailed(path, ENOTDIR);
        if (afterCheck_) afterCheck_(path);
        if (S_ISLNK(st.st_mode)) return ::unlinkat(parentFd, name.c_str(), 0) == 0;
        if (S_ISDIR(st.st_mode)) return folder(parentFd, name, path, st, freed);
        if (S_ISREG(st.st_mode)) return file(parentFd, name, path, st, freed);
        // Pipes, sockets and device nodes hold no content of their own: opening one could
        // block or reach a device, so they are only unlinked.
        if (::unlinkat(parentFd, name.c_str(), 0) != 0) return removalFailed(path, errno);
        return true;
    }

    bool folder(int parentFd, const std::string& name, const std::filesystem::path& path, const struct stat& checked,
                std::int64_t& freed) {
        // Another mount here (another file system, or a bind mount of this one) is not part of
        // what was chosen.
        const auto named = FileIdentity::ofEntry(parentFd, name.c_str());
        if (!named || isMountPoint(parentFd, named->mount)) return mountPoint(path);
        OwnedFd dirFd(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        const auto opened = dirFd ? FileIdentity::of(dirFd.get()) : std::nullopt;
        if (!opened || !sameFile(*opened, *named) || opened->mount.device != checked.st_dev || opened->inode != checked.st_ino) {
            OvraLog::clean().error("粉碎删除失败: %{public}s: %{public}s", {path.string(), "changed while shredding"});
            return false;
        }
        bool allGone = true;
        for (const auto& child : entryNames(dirFd.get()))
            if (!entry(dirFd.get(), child, path / child, freed, false)) allGone = false;
        if (!allGone) return false;
        return ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0;
    }

    bool file(int parentFd, const std::string& name, const std::filesystem::path& path, const struct stat& checked,
              std::int64_t& freed) {
        const bool empty = checked.st_size <= 0;
        // An empty file has nothing to overwrite, so it is only opened to check what it is.
        OwnedFd fd(
            ::openat(parentFd, name.c_str(), (empty ? O_RDONLY : O_WRONLY) | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        if (!fd) return removalFailed(path, errno);
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0) return removalFailed(path, errno);
        if (!S_ISREG(st.st_mode) || st.st_dev != checked.st_dev || st.st_ino != checked.st_ino) {
            OvraLog::clean().error("粉碎删除失败: %{public}s: %{public}s", {path.string(), "changed while shredding"});
            return false;
        }
        // A file bind-mounted over this name is another file's content (the same device when
        // it comes from this file system): never overwritten.
        const auto opened = MountIdentity::of(fd.get());
        if (!opened || isMountPoint(parentFd, *opened)) return mountPoint(path);
        if (st.st_nlink != 1) {
            // Overwriting would destroy the content under its other names too.
            OvraLog::clean().error("粉碎删除失败: %{public}s: %{public}s", {path.string(), "file has other hard links"});
            return false;
        }
        if (st.st_size > 0 && !overwrite(fd.get(), st.st_size, path)) return false;
        if (::unlinkat(parentFd, name.c_str(), 0) != 0) return removalFailed(path, errno);
        freed += st.st_size;
        return true;
    }

    // True when at least one pass ran and every pass that ran reached storage. A stop request
    // skips the remaining passes; before the first one it leaves the file as it is. Only the
    // allocated ranges are written: writing a sparse file's holes would allocate them, and
    // could fill the volume with blocks that never held the content.
    bool overwrite(int fd, std::int64_t size, const std::filesystem::path& path) {
        int done = 0;
        for (int pass = 0; pass < passes_; ++pass) {
            if (stop_.stop_requested()) break;
            off_t position = 0;
            while (position < size) {
                off_t dataStart = ::lseek(fd, position, SEEK_DATA);
                if (dataStart < 0) {
                    if (errno == ENXIO) break; // no data after `position`
                    dataStart = position;      // no hole support: all of it is data
                }
                off_t dataEnd = ::lseek(fd, dataStart, SEEK_HOLE);
                if (dataEnd < 0 || dataEnd > size) dataEnd = static_cast<off_t>(size);
                if (!writeRange(fd, dataStart, dataEnd, path)) return false;
                position = dataEnd;
            }
            if (::fsync(fd) != 0) return removalFailed(path, errno);
            ++done;
        }
        if (done == 0) {
            OvraLog::clean().error("粉碎删除失败: %{public}s: %{public}s", {path.string(), "stopped before overwriting"});
            return false;
        }
        return true;
    }

    bool writeRange(int fd, off_t from, off_t to, const std::filesystem::path& path) {
        for (off_t offset = from; offset < to;) {
            const auto chunk = static_cast<std::size_t>(std::min<off_t>(to - offset, static_cast<off_t>(chunkBytes)));
            const std::span<std::byte> bytes(buffer_.data(), chunk);
            if (!fillSecureRandom(bytes)) return removalFailed(path, EIO);
            std::size_t written = 0;
            while (written < chunk) {
                const ssize_t n = ::pwrite(fd, bytes.data() + written, chunk - written, offset + static_cast<off_t>(written));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) return removalFailed(path, n < 0 ? errno : EIO);
                written += static_cast<std::size_t>(n);
            }
            offset += static_cast<off_t>(chunk);
        }
        return true;
    }

    const SafetyEngine& safety_;
    int passes_;
    const CheckHook& afterCheck_;
    std::stop_token stop_;
    std::vector<std::byte> buffer_;
};

ShredderService::ShredderService(std::shared_ptr<const SafetyEngine> safety, int passes, CheckHook afterCheck)
    : safety_(std::move(safety)), passes_(std::max(passes, 1)), afterCheck_(std::move(afterCheck)) {}

ShredderService::Result ShredderService::shred(const std::vector<std::filesystem::path>& items, const ProgressCallback& progress,
                                               std::stop_token stop) const {
    Result result;
    if (items.empty() || !safety_) {
        result.failed = items;
        return result;
    }
    Run run(*safety_, passes_, afterCheck_, stop);
    const auto count = static_cast<double>(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (stop.stop_requested()) break;
        if (progress) progress(ScanProgress{i / count, lastComponent(items[i]), result.freedBytes});
        std::int64_t freed = 0;
        if (run.item(items[i], freed)) {
            ++result.shredded;
            result.freedBytes += freed;
        } else {
            result.failed.push_back(items[i]);
        }
    }
    return result;
}

} // namespace ovra
