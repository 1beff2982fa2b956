#include "platform/settings/Defaults.h"

#include "common/AtomicFile.h"
#include "common/DamagedFile.h"
#include "common/OvraLog.h"
#include "platform/settings/AppPaths.h"

#include <QHash>
#include <QMutexLocker>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <sys/stat.h>

namespace ovra {

namespace {

namespace fs = std::filesystem;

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

// Opens the settings: a file that is not a regular file (or a link to one) is made safe
// first, so it is never read either; a file QSettings cannot read is set aside and a fresh
// one used, so the next setting does not overwrite what it held.
std::unique_ptr<QSettings> openSettings(const QString& filePath) {
    const fs::path file = filePath.toStdString();
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) makeSafeToWrite(file);
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > kMaxSettingsBytes) {
        // Reading it would hold the start for seconds; its bytes stay beside the fresh file.
        if (const auto aside = setAsideDamaged(file))
            OvraLog::app().error("设置文件过大（%{public}s 字节），未读取，已移至 %{public}s",
                                 {std::to_string(st.st_size), aside->native()});
        else
            OvraLog::app().error("设置文件过大（%{public}s 字节），也无法移开：%{public}s",
                                 {std::to_string(st.st_size), file.native()});
    }
    auto settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
    if (settings->status() == QSettings::NoError || ::lstat(file.c_str(), &st) != 0) return settings;
    settings.reset();
    if (const auto aside = setAsideDamaged(file))
        OvraLog::app().error("设置文件无法读取，已移至 %{public}s", {aside->native()});
    else
        OvraLog::app().error("设置文件无法读取，也无法移开：%{public}s", {file.native()});
    return std::make_unique<QSettings>(filePath, QSettings::IniFormat);
}

// Writes the pending changes unless the file cannot be made safe to write. The caller holds
// the lock.
void save(QSettings& settings) {
    if (makeSafeToWrite(settings.fileName().toStdString())) settings.sync();
}

} // namespace

// A file that cannot be read is set aside ("Ovra.conf.damaged-<date>") before a fresh one is
// written; the file is never written through a link, nor when it is not a regular file.
Defaults::Defaults(const QString& filePath, QObject* parent) : QObject(parent), settings_(openSettings(filePath)) {}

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
        settings_->setValue(key, value);
        save(*settings_);
    }
    emit changed(key);
}

void Defaults::setData(const QString& key, const QByteArray& bytes) { setValue(key, QVariant(bytes)); }

void Defaults::remove(const QString& key) {
    {
        QMutexLocker lock(&mutex_);
        if (!settings_->contains(key)) return;
        settings_->remove(key);
        save(*settings_);
    }
    emit changed(key);
}

void Defaults::sync() {
    QMutexLocker lock(&mutex_);
    save(*settings_);
}

QStringList Defaults::reload() {
    QStringList differing;
    {
        QMutexLocker lock(&mutex_);
        const auto snapshot = [this] {
            QHash<QString, QVariant> values;
            for (const auto& key : settings_->allKeys()) values.insert(key, settings_->value(key));
            return values;
        };
        const auto before = snapshot();
        settings_->sync();
        const auto after = snapshot();
        for (auto it = after.constBegin(); it != after.constEnd(); ++it)
            if (!before.contains(it.key()) || before.value(it.key()) != it.value()) differing << it.key();
        for (auto it = before.constBegin(); it != before.constEnd(); ++it)
            if (!after.contains(it.key())) differing << it.key();
    }
    differing.sort();
    for (const auto& key : differing) emit changed(key);
    return differing;
}

QStringList Defaults::allKeys() const {
    QMutexLocker lock(&mutex_);
    save(*settings_);
    return settings_->allKeys();
}

QString Defaults::fileName() const {
    QMutexLocker lock(&mutex_);
    return settings_->fileName();
}

} // namespace ovra
