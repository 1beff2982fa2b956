#include "platform/settings/Defaults.h"

#include "platform/settings/AppPaths.h"

#include <QHash>
#include <QMutexLocker>

#include <cmath>

namespace ovra {

Defaults::Defaults(const QString& filePath, QObject* parent)
    : QObject(parent), settings_(std::make_unique<QSettings>(filePath, QSettings::IniFormat)) {}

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
    settings_->sync();
    return settings_->allKeys();
}

QString Defaults::fileName() const {
    QMutexLocker lock(&mutex_);
    return settings_->fileName();
}

} // namespace ovra
