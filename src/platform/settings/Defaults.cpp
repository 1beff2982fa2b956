#include "platform/settings/Defaults.h"

#include "common/AtomicFile.h"
#include "common/DamagedFile.h"
#include "common/OvraLog.h"
#include "common/OwnedFd.h"
#include "common/Text.h"
#include "platform/settings/AppPaths.h"

#include <QEvent>
#include <QHash>
#include <QMutexLocker>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace ovra {

namespace {

namespace fs = std::filesystem;

// Whether `settings` holds `value` at `key` already: the same value, or the text the file keeps
// for a plain value (the INI reader gives back a boolean or a number as its text).
bool holds(const QSettings& settings, const QString& key, const QVariant& value) {
    if (!settings.contains(key)) return false;
    const QVariant current = settings.value(key);
    if (current == value) return true;
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return current.typeId() == QMetaType::QString && current.toString() == value.toString();
    default: return false;
    }
}

// Makes `file` a place QSettings may write to without writing through anything: QSaveFile
// follows a link and would replace whatever it points to (a device node, as root). A link is
// replaced by a regular copy of what it showed (its target keeps its bytes); anything else
// that is not a regular file (a device, a pipe, a folder) is moved aside. False when the
// file could not be made safe: it is then not written.
bool makeSafeToWrite(const fs::path& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return errno == ENOENT;
    if (S_ISREG(st.st_mode)) return true;
    if (S_ISLNK(st.st_mode)) {
        struct stat target {};
        const bool regular = ::stat(file.c_str(), &target) == 0 && S_ISREG(target.st_mode);
        const auto bytes = regular ? readFile(file, 16u << 20) : std::optional<std::string>();
        if (auto written = writeFileAtomically(file, bytes.value_or(std::string()), 0600); !written) {
            OvraLog::app().error("设置文件是链接，无法改为普通文件，不写入：%{public}s：%{public}s",
                                 {file.native(), written.error().localizedDescription});
            return false;
        }
        OvraLog::app().error("设置文件是链接，已改为其旁新写的普通文件，链接目标未改动：%{public}s", {file.native()});
        return true;
    }
    if (const auto aside = setAsideDamaged(file)) {
        OvraLog::app().error("设置文件不是普通文件，已移至 %{public}s", {aside->native()});
        return true;
    }
    OvraLog::app().error("设置文件不是普通文件且无法移开，不写入：%{public}s", {file.native()});
    return false;
}

// Far above what the settings hold (the ignore list and the alert rules included): a larger
// file is set aside unread, with the reason logged, and a fresh one used.
constexpr off_t kMaxSettingsBytes = 8 << 20;

using Found = Defaults::Reading::Found;

// What the settings path holds, judged without blocking: something that is not a regular file
// (or a link to one) is never opened, and the file is opened non-blocking and checked again
// once open, so a pipe put there in between cannot hold the thread either.
Defaults::Reading examine(const fs::path& file) {
    Defaults::Reading r;
    auto found = [&r](Found f) {
        r.found = f;
        if (f != Found::regular) r.bytes.clear();
        return r;
    };
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return found(errno == ENOENT ? Found::missing : Found::unreadable);
    const bool link = S_ISLNK(st.st_mode);
    if (link && ::stat(file.c_str(), &st) != 0) return found(errno == ENOENT ? Found::notRegular : Found::unreadable);
    if (!S_ISREG(st.st_mode)) return found(Found::notRegular);
    // A link to a regular file is read through (it is replaced by a regular copy at the first write).
    OwnedFd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (link ? 0 : O_NOFOLLOW)));
    if (!fd) return found(errno == ELOOP ? Found::notRegular : Found::unreadable);
    if (::fstat(fd.get(), &st) != 0) return found(Found::unreadable);
    if (!S_ISREG(st.st_mode)) return found(Found::notRegular);
    r.size = st.st_size;
    r.changed = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(st.st_ctim.tv_sec) + std::chrono::nanoseconds(st.st_ctim.tv_nsec)));
    if (st.st_size > kMaxSettingsBytes) return found(Found::tooLarge);
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return found(Found::unreadable);
        if (n == 0) break;
        r.bytes.append(buffer, static_cast<std::size_t>(n));
        if (r.bytes.size() > static_cast<std::size_t>(kMaxSettingsBytes)) return found(Found::tooLarge);
    }
    return found(isValidUtf8(r.bytes) ? Found::regular : Found::notUtf8);
}

// Moves a file that is too large, not UTF-8 or unreadable aside, so its bytes survive the
// fresh file written after it. False when it is still in the way.
bool setAsideDamagedSettings(const fs::path& file, Found found, std::int64_t size) {
    const auto aside = setAsideDamaged(file);
    const std::string where = aside ? aside->native() : file.native();
    switch (found) {
    case Found::tooLarge:
        // Reading it would hold the start for seconds; its bytes stay beside the fresh file.
        if (aside)
            OvraLog::app().error("设置文件过大（%{public}s 字节），未读取，已移至 %{public}s", {std::to_string(size), where});
        else
            OvraLog::app().error("设置文件过大（%{public}s 字节），也无法移开：%{public}s", {std::to_string(size), where});
        break;
    case Found::notUtf8:
        if (aside)
            OvraLog::app().error("设置文件不是有效的 UTF-8，已移至 %{public}s", {where});
        else
            OvraLog::app().error("设置文件不是有效的 UTF-8，也无法移开：%{public}s", {where});
        break;
    default:
        if (aside)
            OvraLog::app().error("设置文件无法读取，已移至 %{public}s", {where});
        else
            OvraLog::app().error("设置文件无法读取，也无法移开：%{public}s", {where});
        break;
    }
    return aside.has_value();
}

bool isDamaged(Found found) { return found == Found::tooLarge || found == Found::notUtf8; }

// The keys of INI text ("section/key"), as far as a cut-off file is concerned: every line
// with a "=" outside a comment.
std::set<std::string> keysOf(std::string_view text) {
    std::set<std::string> keys;
    std::string section;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            section = std::string(line.substr(0, line.find(']')));
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        std::string_view key = line.substr(0, equals);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
        keys.insert(section + "/" + std::string(key));
    }
    return keys;
}

// Whether `reading` may have caught a write of the file half done, against `known`, what the
// file held when last read or written here: damaged bytes (a character cut in two), a last
// line without its end, or keys the file held that are gone (a file emptied to be written
// anew, a write stopped before its last keys).
bool mayBeHalfWritten(const Defaults::Reading& reading, const std::string& known) {
    if (isDamaged(reading.found)) return true;
    if (reading.found != Found::regular) return false;
    if (!reading.bytes.empty() && reading.bytes.back() != '\n') return true;
    if (known.empty()) return false;
    const auto now = keysOf(reading.bytes);
    for (const auto& key : keysOf(known))
        if (!now.count(key)) return true;
    return false;
}

// The private copies' folders of this process, removed at its end: settings that live as long
// as the process (the app's own) are never destroyed, and their copies must not outlive it.
class CopyFolders {
public:
    ~CopyFolders() {
        std::error_code ec;
        for (const auto& folder : folders_) fs::remove_all(folder, ec);
    }
    void add(const std::string& folder) {
        std::lock_guard lock(mutex_);
        folders_.insert(folder);
    }
    void remove(const std::string& folder) {
        std::lock_guard lock(mutex_);
        std::error_code ec;
        fs::remove_all(folder, ec);
        folders_.erase(folder);
    }

private:
    std::mutex mutex_;
    std::set<std::string> folders_;
};

CopyFolders& copyFolders() {
    static CopyFolders folders;
    return folders;
}

// A folder of this process's own for the private copy of the settings file: in the user's
// runtime folder (emptied at logout), else the temporary folder, else beside the settings file.
std::string makeCopyFolder(const fs::path& file) {
    std::error_code ec;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    for (const fs::path& where :
         {runtime && *runtime == '/' ? fs::path(runtime) : fs::path(), fs::temp_directory_path(ec), file.parent_path()}) {
        if (where.empty()) continue;
        std::string pattern = (where / ".ovra-settings-XXXXXX").native();
        if (!::mkdtemp(pattern.data())) continue;
        copyFolders().add(pattern);
        return pattern;
    }
    OvraLog::app().error("无法为设置文件建立私有副本的文件夹：%{public}s", {file.native()});
    return {};
}

// Writes the private copy and dates it `stamp` seconds after 1970: each copy written gets a date
// of its own, so the INI reader, which skips a file whose size and date it has seen, reads it.
void writeCopy(const std::string& copy, const std::string& bytes, std::int64_t stamp) {
    OwnedFd fd(::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return;
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
    const struct timespec dates[2] = {{stamp, 0}, {stamp, 0}};
    ::futimens(fd.get(), dates);
}

QHash<QString, QVariant> valuesOf(const QSettings& settings) {
    QHash<QString, QVariant> values;
    for (const auto& key : settings.allKeys()) values.insert(key, settings.value(key));
    return values;
}

} // namespace

// A file that cannot be read is set aside ("Ovra.conf.damaged-<date>") before a fresh one is
// written; the file is never written through a link, nor when it is not a regular file.
Defaults::Defaults(const QString& filePath, std::chrono::milliseconds settle, QObject* parent)
    : QObject(parent), file_(filePath), copyFolder_(makeCopyFolder(filePath.toStdString())), settle_(settle) {
    QMutexLocker lock(&mutex_);
    const fs::path file = file_.toStdString();
    Reading found = examine(file);
    if (found.found == Found::notRegular) {
        makeSafeToWrite(file);
        found = examine(file);
    }
    // Another program's write caught half done: nothing is taken or set aside yet; the
    // settings start empty and what is changed here waits until the file is whole.
    if (holdBackLocked(found)) {
        openCopyLocked();
        return;
    }
    if (isDamaged(found.found) || found.found == Found::unreadable) {
        setAsideDamagedSettings(file, found.found, found.size);
        found = examine(file);
    }
    openCopyLocked();
    takeLocked(found);
    settings_->sync();
    if (settings_->status() != QSettings::FormatError) return;
    // Bytes the INI reader cannot take: kept aside, and a fresh file used.
    setAsideDamagedSettings(file, Found::unreadable, found.size);
    openCopyLocked();
}

Defaults::~Defaults() {
    settings_.reset();
    if (!copyFolder_.empty()) copyFolders().remove(copyFolder_);
}

void Defaults::openCopyLocked() {
    settings_.reset();
    if (!copy_.empty()) ::unlink(copy_.c_str());
    // A name of its own for each INI object: the reader keeps what it read of a name for the
    // next object opened on it.
    copy_ = copyFolder_.empty() ? std::string() : copyFolder_ + "/settings-" + std::to_string(++copies_) + ".conf";
    copied_.clear();
    if (!copy_.empty()) writeCopy(copy_, copied_, ++copyStamp_);
    settings_ = std::make_unique<QSettings>(QString::fromStdString(copy_), QSettings::IniFormat);
    settings_->installEventFilter(this);
}

void Defaults::takeLocked(const Reading& reading) {
    const std::string& bytes = reading.found == Found::regular ? reading.bytes : std::string();
    if (bytes == copied_ || copy_.empty()) return;
    writeCopy(copy_, bytes, ++copyStamp_);
    copied_ = bytes;
}

void Defaults::giveLocked(const Reading& reading) {
    if (copy_.empty()) return;
    const std::string written = readFile(copy_, static_cast<std::size_t>(kMaxSettingsBytes) * 2).value_or(copied_);
    copied_ = written;
    const bool present = reading.found == Found::regular;
    if (present ? written == reading.bytes : written.empty()) return;
    const fs::path file = file_.toStdString();
    if (!makeSafeToWrite(file)) return;
    ++writes_;
    if (auto done = writeFileAtomically(file, written, 0600); !done)
        OvraLog::app().error("设置文件写入失败：%{public}s：%{public}s", {file.native(), done.error().localizedDescription});
}

std::shared_ptr<Defaults> Defaults::openUserDefaults() {
    return std::make_shared<Defaults>(QString::fromStdString(AppPaths::fromEnvironment().configFile.string()));
}

bool Defaults::contains(const QString& key) const {
    QMutexLocker lock(&mutex_);
    return settings_->contains(key);
}

QVariant Defaults::value(const QString& key) const {
    QMutexLocker lock(&mutex_);
    return settings_->value(key);
}

bool Defaults::boolValue(const QString& key, bool fallback) const {
    QVariant v = value(key);
    if (!v.isValid()) return fallback;
    const QString s = v.toString().trimmed().toLower();
    if (s == "true" || s == "1" || s == "yes") return true;
    if (s == "false" || s == "0" || s == "no") return false;
    return fallback;
}

qint64 Defaults::intValue(const QString& key, qint64 fallback) const {
    QVariant v = value(key);
    if (!v.isValid()) return fallback;
    bool ok = false;
    qint64 i = v.toString().trimmed().toLongLong(&ok);
    if (ok) return i;
    double d = v.toString().trimmed().toDouble(&ok);
    if (ok && std::isfinite(d) && std::fabs(d) < 9e18) return static_cast<qint64>(d);
    return fallback;
}

double Defaults::doubleValue(const QString& key, double fallback) const {
    QVariant v = value(key);
    if (!v.isValid()) return fallback;
    bool ok = false;
    double d = v.toString().trimmed().toDouble(&ok);
    return ok ? d : fallback;
}

QString Defaults::stringValue(const QString& key, const QString& fallback) const {
    QVariant v = value(key);
    if (!v.isValid()) return fallback;
    return v.toString();
}

QStringList Defaults::stringList(const QString& key) const {
    QVariant v = value(key);
    if (!v.isValid()) return {};
    return v.toStringList();
}

std::optional<QByteArray> Defaults::data(const QString& key) const {
    QVariant v = value(key);
    if (!v.isValid()) return std::nullopt;
    return v.toByteArray();
}

void Defaults::setValue(const QString& key, const QVariant& value) {
    {
        QMutexLocker lock(&mutex_);
        // Every write waits for the disk. What the file holds now is read first (nothing is
        // pending, so nothing is written), and a value it holds already (a setting restored as
        // the app starts) is not written again.
        saveLocked();
        if (!holds(*settings_, key, value)) {
            settings_->setValue(key, value);
            saveLocked();
        }
    }
    emit changed(key);
}

void Defaults::setData(const QString& key, const QByteArray& bytes) { setValue(key, QVariant(bytes)); }

void Defaults::remove(const QString& key) {
    {
        QMutexLocker lock(&mutex_);
        if (!settings_->contains(key)) return;
        settings_->remove(key);
        saveLocked();
    }
    emit changed(key);
}

void Defaults::sync() {
    QMutexLocker lock(&mutex_);
    saveLocked();
}

Defaults::Reading Defaults::read() const {
    std::uint64_t writes = 0;
    {
        QMutexLocker lock(&mutex_);
        writes = writes_;
    }
    Reading reading = examine(file_.toStdString());
    reading.writes = writes;
    return reading;
}

QStringList Defaults::reload(Reading reading) {
    QStringList differing;
    {
        QMutexLocker lock(&mutex_);
        const fs::path file = file_.toStdString();
        // Read before this object's last write: what it read is gone already.
        if (reading.writes != writes_) reading = examine(file);
        if (reading.found == Found::notRegular || reading.found == Found::unreadable) {
            // Never opened: the settings stay as they are, and the next write moves it aside.
            OvraLog::app().error("设置文件不是可读的普通文件，未重新读取：%{public}s", {file.native()});
            return {};
        }
        // Perhaps caught half written: the settings stay as they are until it is whole, or
        // until it has stayed so.
        if (holdBackLocked(reading)) return {};
        const auto before = valuesOf(*settings_);
        if (isDamaged(reading.found)) {
            // Damaged while the app runs: kept aside, and the settings as they were written anew.
            if (setAsideDamagedSettings(file, reading.found, reading.size)) rewriteLocked(before);
            return {};
        }
        takeLocked(reading);
        settings_->sync();
        if (settings_->status() == QSettings::FormatError) {
            if (setAsideDamagedSettings(file, Found::unreadable, reading.size)) rewriteLocked(before);
            return {};
        }
        // Changes made here while the file was held back go to it now.
        giveLocked(reading);
        const auto after = valuesOf(*settings_);
        for (auto it = after.constBegin(); it != after.constEnd(); ++it)
            if (!before.contains(it.key()) || before.value(it.key()) != it.value()) differing << it.key();
        for (auto it = before.constBegin(); it != before.constEnd(); ++it)
            if (!after.contains(it.key())) differing << it.key();
    }
    differing.sort();
    for (const auto& key : differing) emit changed(key);
    return differing;
}

void Defaults::saveLocked() {
    const fs::path file = file_.toStdString();
    const Reading reading = examine(file);
    if (reading.found == Found::notRegular) {
        // Put there since the last read: moved aside (a link replaced), and the settings
        // written to a fresh file, as the write would otherwise keep only what changed.
        if (makeSafeToWrite(file)) rewriteLocked(valuesOf(*settings_));
        return;
    }
    // Another program's write caught half done: nothing is written over it (nor taken from
    // it); the changes wait for the file to be whole.
    if (holdBackLocked(reading)) return;
    // The write reads the file first: damage put there since the last read would be read back
    // and saved over, so it is set aside and the settings written to a fresh file (or, when it
    // cannot be moved, nothing is written over it).
    if (isDamaged(reading.found)) {
        if (setAsideDamagedSettings(file, reading.found, reading.size)) rewriteLocked(valuesOf(*settings_));
        return;
    }
    // Unreadable for now: nothing is written over it; the changes wait for the next write.
    if (reading.found == Found::unreadable) return;
    takeLocked(reading);
    settings_->sync();
    giveLocked(reading);
}

void Defaults::rewriteLocked(const QHash<QString, QVariant>& values) {
    openCopyLocked();
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) settings_->setValue(it.key(), it.value());
    settings_->sync();
    giveLocked(examine(file_.toStdString()));
}

bool Defaults::eventFilter(QObject* watched, QEvent* event) {
    // Every change is written at once (saveLocked); the toolkit's own deferred write would read
    // the file again without the checks above.
    if (event->type() == QEvent::UpdateRequest && watched == settings_.get()) return true;
    return QObject::eventFilter(watched, event);
}

QStringList Defaults::allKeys() const {
    QMutexLocker lock(&mutex_);
    const_cast<Defaults*>(this)->saveLocked(); // reads the file now
    return settings_->allKeys();
}

QString Defaults::fileName() const { return file_; }

bool Defaults::holdBackLocked(const Reading& reading) {
    const auto age = std::chrono::system_clock::now() - reading.changed;
    // A change time far ahead of the clock (the clock set back) holds nothing back for good.
    const bool settled = age >= settle_ || age < -settle_;
    if (settled || !mayBeHalfWritten(reading, copied_)) {
        heldBack_.reset();
        return false;
    }
    heldBack_ = reading.changed;
    return true;
}

std::optional<std::chrono::milliseconds> Defaults::untilSettled() const {
    QMutexLocker lock(&mutex_);
    if (!heldBack_) return std::nullopt;
    const auto left = *heldBack_ + settle_ - std::chrono::system_clock::now();
    return std::max(std::chrono::milliseconds(0), std::chrono::ceil<std::chrono::milliseconds>(left));
}

} // namespace ovra
