/*
 * Lists what lies in the user's Trash folders, at home and on external volumes, as one group with
 * the largest items first. trashLocations supplies the "files" folders, and scan pairs every entry
 * with its record in the "info" folder beside them to show the original name, folder and deletion
 * time. topOf and deletionDateText turn the record's path and date into something to display; an
 * entry without a usable record is still listed, under its name in the Trash.
 */
#include "infrastructure/scanning/TrashScanner.h"

#include "common/AtomicFile.h"
#include "common/Format.h"
#include "common/Paths.h"
#include "common/TildePath.h"
#include "common/Uuid.h"
#include "design/locale/Localization.h"
#include "design/locale/OLocale.h"
#include "infrastructure/scanning/ScannerMetadata.h"
#include "platform/files/FreedesktopTrash.h"
#include "platform/files/TrashInfo.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <unistd.h>

namespace ovra {

TrashScanner::Sources TrashScanner::Sources::forCurrentUser() {
    // The volumes are a function, so each scan sees what is mounted at that time. The empty last
    // field is the date locale, which makes scan use the application's own.
    return Sources{FreedesktopTrash::forCurrentUser().homeTrash(), [] { return MountedVolumes().list(); }, ::getuid(), {}};
}

TrashScanner::TrashScanner(std::shared_ptr<FileSystemService> fs, std::filesystem::path home)
    : TrashScanner(std::move(fs), std::move(home), Sources::forCurrentUser()) {}

TrashScanner::TrashScanner(std::shared_ptr<FileSystemService> fs, std::filesystem::path home, Sources sources)
    : metadata_(ScannerMetadata::trash()), fs_(std::move(fs)), home_(std::move(home)), sources_(std::move(sources)) {}

std::vector<std::filesystem::path> TrashScanner::trashLocations() const {
    // The home folder is added without a check and must stay first, because the loop compares
    // every volume folder with out.front().
    std::vector<std::filesystem::path> out{sources_.homeTrash / "files"};
    if (!sources_.volumes) return out;
    for (const auto& volume : sources_.volumes()) {
        if (volume.isInternal || volume.mountPoint.empty()) continue;
        // Only real Trash folders of this user: a sticky $top/.Trash, folders that are no links.
        for (const auto& trashDir : FreedesktopTrash::volumeTrashFolders(standardized(volume.mountPoint), sources_.uid)) {
            const auto candidate = trashDir / "files";
            // The home Trash may itself live on this volume; list it once.
            if (standardized(candidate) == standardized(out.front())) continue;
            if (fs_->exists(candidate) && !fs_->isSymbolicLink(candidate)) out.push_back(candidate);
        }
    }
    return out;
}

namespace {

// The folder that relative paths of a Trash's .trashinfo files start from: the home Trash
// names absolute paths; $top/.Trash/$uid and $top/.Trash-$uid name them below $top.
std::filesystem::path topOf(const std::filesystem::path& filesFolder) {
    // "/media/usb/.Trash/1000/files" and "/media/usb/.Trash-1000/files" both give "/media/usb";
    // the first form has one level more to climb.
    const auto trash = filesFolder.parent_path();
    if (trash.parent_path().filename() == ".Trash") return trash.parent_path().parent_path();
    return trash.parent_path();
}

} // namespace

// Empty when no minute can be read from the date, the plain "yyyy-MM-dd HH:mm" text when Qt cannot
// parse it, otherwise the short format of the locale.
std::string TrashScanner::deletionDateText(const std::string& deletionDate, std::string_view locale) {
    const std::string minute = TrashInfo{{}, deletionDate}.deletionMinute();
    if (minute.empty()) return {};
    const QDateTime when = QDateTime::fromString(QString::fromStdString(minute), QStringLiteral("yyyy-MM-dd HH:mm"));
    if (!when.isValid()) return minute;
    // The size is passed along because a string_view need not end in a null character.
    return QLocale(QString::fromUtf8(locale.data(), static_cast<qsizetype>(locale.size())))
        .toString(when, QLocale::ShortFormat)
        .toStdString();
}

Expected<ScanResult> TrashScanner::scan(const ProgressCallback& progress, std::stop_token stop) {
    std::vector<CleanableItem> items;
    std::int64_t total = 0;
    // Settled once before the loop, so all rows show their dates in the same format.
    const std::string dateLocale =
        sources_.dateLocale.empty() ? OLocale::swiftUILocale().name().toStdString() : sources_.dateLocale;
    for (const auto& location : trashLocations()) {
        // Records are matched by the name in the Trash: "files/a.txt" belongs to
        // "info/a.txt.trashinfo".
        const auto infoFolder = location.parent_path() / "info";
        for (const auto& url : fs_->contentsOfDirectory(location)) {
            if (stop.stop_requested()) break;
            const std::int64_t size = fs_->allocatedSize(url);
            // Where it came from and when it left, as other Trash clients show it; an entry
            // without a readable .trashinfo shows where it lies in the Trash.
            std::string name = lastComponent(url), detail = url.native();
            if (const auto text = readFile(infoFolder / (lastComponent(url) + ".trashinfo"), 64 << 10))
                if (const auto info = TrashInfo::parse(*text)) {
                    // A relative path starts at the top of the volume: "docs/a.txt" in
                    // "/media/usb/.Trash-1000/files" came from "/media/usb/docs/a.txt".
                    const auto origin = standardized(info->path.is_absolute() ? info->path : topOf(location) / info->path);
                    // The name in the Trash can differ from the original when two deleted files
                    // had the same one, so the recorded name is preferred. A path without a last
                    // component leaves the Trash name in place.
                    if (!lastComponent(origin).empty()) name = lastComponent(origin);
                    detail = tildeAbbreviated(origin.parent_path(), home_);
                    if (const auto when = deletionDateText(info->deletionDate, dateLocale); !when.empty())
                        detail += " · " + oLocF("删除于 %@", {when});
                }
            // name and detail are moved from here, which is why the progress report below takes
            // the name from the url again. Entries of size 0 are kept, since they too lie in the
            // Trash.
            items.emplace_back(Uuid::random(), url, std::move(name), std::move(detail), size, SafetyLevel::safe);
            total += size;
            if (progress) progress(ScanProgress{std::nullopt, lastComponent(url), total});
        }
    }
    // Sorts the entries of all locations together; equal sizes keep the order of the folders, home
    // Trash first.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.size > b.size; });
    // An empty Trash gives a result without groups, not a group without items.
    ScanResult result{ModuleID::trash, {}};
    if (!items.empty())
        result.groups.push_back(ScanResultGroup{"trash", "废纸篓内容", "清空将彻底删除这些项目（不可恢复）。含外置卷废纸篓。",
                                                "trash.circle", SafetyLevel::safe, std::move(items)});
    return result;
}

} // namespace ovra
