#include "infrastructure/cleaning/IgnoreListStore.h"

#include "common/Paths.h"
#include "domain/FileUrl.h"
#include "platform/settings/Defaults.h"

#include <QStringList>

#include <algorithm>

namespace ovra {

IgnoreListStore::IgnoreListStore(std::shared_ptr<Defaults> defaults) : defaults_(std::move(defaults)) {
    if (!defaults_) return;
    const QVariant v = defaults_->value(QString::fromLatin1(key));
    // An INI file gives a one-element list back as a plain string.
    if (v.typeId() != QMetaType::QStringList && v.typeId() != QMetaType::QString) return;
    for (const QString& s : v.toStringList()) {
        if (!s.startsWith(QLatin1String("file:"))) {
            paths_.insert(s.toStdString()); // written as plain text before entries were URLs
            continue;
        }
        if (auto path = pathFromFileUrlText(s.toStdString())) paths_.insert(path->native());
    }
}

bool IgnoreListStore::isIgnored(const std::filesystem::path& url) const {
    const std::string p = standardized(url).native();
    std::lock_guard guard(lock_);
    if (paths_.empty()) return false;
    if (paths_.count(p)) return true;
    // Every proper ancestor: the text before each "/" after the first character.
    for (size_t i = p.find('/', 1); i != std::string::npos; i = p.find('/', i + 1)) {
        if (paths_.count(p.substr(0, i))) return true;
    }
    return false;
}

void IgnoreListStore::add(const std::filesystem::path& url) {
    std::lock_guard guard(lock_);
    paths_.insert(standardized(url).native());
    writeLocked();
}

void IgnoreListStore::remove(const std::string& path) {
    std::lock_guard guard(lock_);
    paths_.erase(path);
    writeLocked();
}

std::vector<std::string> IgnoreListStore::all() const {
    std::vector<std::string> out;
    {
        std::lock_guard guard(lock_);
        out.assign(paths_.begin(), paths_.end());
    }
    std::sort(out.begin(), out.end());
    return out;
}

void IgnoreListStore::writeLocked() {
    if (!defaults_) return;
    QStringList list;
    list.reserve(static_cast<qsizetype>(paths_.size()));
    // As file URLs: a name that is not UTF-8 (common in archives unpacked from other code
    // pages) keeps its bytes, where a text conversion would replace them.
    for (const auto& p : paths_) list << QString::fromStdString(fileUrlText(p));
    defaults_->setValue(QString::fromLatin1(key), list);
}

} // namespace ovra
