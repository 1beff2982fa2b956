#include "platform/settings/Defaults.h"

#include "platform/settings/AppPaths.h"

#include "common/OvraLog.h"

#include <QFile>
#include <QMutexLocker>
#include <QTemporaryDir>

#include <cerrno>
#include <cmath>
#include <sys/stat.h>

namespace ovra {

namespace {

constexpr qint64 settingsFileLimit = 16 << 20;

// A settings file that is missing (made on the first write) or a regular file of a plausible
// size. Anything else found there (a FIFO would block every read of it, a device worse) is left
// alone. stat() never blocks on such a file.
bool usableSettingsFile(const QString& filePath) {
    struct stat st;
    if (::stat(QFile::encodeName(filePath).constData(), &st) != 0) return true; // made on the first write, or fails plainly
    return S_ISREG(st.st_mode) && st.st_size <= settingsFileLimit;
}

} // namespace

Defaults::Defaults(const QString& filePath, QObject* parent) : QObject(parent) {
    if (usableSettingsFile(filePath)) {
        settings_ = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
        return;
    }
    // The session keeps its settings in a private file of its own and never touches the other.
    OvraLog::app().error("设置文件不是普通文件，本次运行不读写它: %{public}s", {filePath.toStdString()});
    scratch_ = std::make_unique<QTemporaryDir>();
    settings_ = std::make_unique<QSettings>(scratch_->filePath(QStringLiteral("Ovra.conf")), QSettings::IniFormat);
    unusableFile_ = filePath;
}

Defaults::~Defaults() = default;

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
        settings_->sync();
    }
    emit changed(key);
}

void Defaults::setData(const QString& key, const QByteArray& bytes) { setValue(key, QVariant(bytes)); }

void Defaults::remove(const QString& key) {
    {
        QMutexLocker lock(&mutex_);
        if (!settings_->contains(key)) return;
        settings_->remove(key);
        settings_->sync();
    }
    emit changed(key);
}

void Defaults::sync() {
    QMutexLocker lock(&mutex_);
    settings_->sync();
}

QStringList Defaults::allKeys() const {
    QMutexLocker lock(&mutex_);
    settings_->sync();
    return settings_->allKeys();
}

QString Defaults::fileName() const {
    QMutexLocker lock(&mutex_);
    return unusableFile_.isEmpty() ? settings_->fileName() : unusableFile_;
}

} // namespace ovra
