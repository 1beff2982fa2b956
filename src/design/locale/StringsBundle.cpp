/*
 * Finds a language's table file under a root, parses it on first request and hands out the shared
 * read-only table afterwards. table() goes through the cache and calls open() on a miss; open()
 * and has() both build names with pathFor() and try the lower-cased folder second. Ownership is
 * shared, so a caller may keep a table after the bundle is gone.
 */
#include "design/locale/StringsBundle.h"

#include "common/OvraLog.h"
#include "common/Text.h"

#include <QFile>

// Resources of a static library are registered explicitly; Q_INIT_RESOURCE must be used
// outside any namespace.
static void ovraInitStringsResource() { Q_INIT_RESOURCE(ovra_strings); }

namespace ovra {

namespace {
constexpr char kTableFile[] = "Localizable.json";
} // namespace

std::shared_ptr<StringsBundle> StringsBundle::builtIn() {
    // The initialiser runs once even with several threads calling, and registers the resources
    // before the path into them is used.
    static const std::shared_ptr<StringsBundle> bundle = [] {
        ovraInitStringsResource();
        return std::make_shared<StringsBundle>(QStringLiteral(":/Ovra_DesignSystem.bundle"));
    }();
    return bundle;
}

StringsBundle::StringsBundle(QString root) : root_(std::move(root)) {}

QString StringsBundle::pathFor(std::string_view folderName) const {
    return root_ + QLatin1Char('/') + QString::fromUtf8(folderName.data(), static_cast<qsizetype>(folderName.size())) +
           QStringLiteral(".lproj/") + QLatin1String(kTableFile);
}

bool StringsBundle::has(std::string_view id) const {
    return QFile::exists(pathFor(id)) || QFile::exists(pathFor(asciiLower(id)));
}

std::shared_ptr<const StringsTable> StringsBundle::table(std::string_view id) const {
    // The lock is held while the file is read, so two threads asking for the same language cannot
    // both parse it.
    std::lock_guard lock(mutex_);
    if (auto it = cache_.find(id); it != cache_.end()) return it->second;
    auto table = open(id);
    // A null result is cached too, so a missing file is not looked for again.
    cache_.emplace(std::string(id), table);
    return table;
}

std::shared_ptr<const StringsTable> StringsBundle::open(std::string_view id) const {
    QString path = pathFor(id);
    if (!QFile::exists(path)) path = pathFor(asciiLower(id));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        OvraLog::app().error("找不到语言 %{public}s 的字符串表，显示原文", {std::string(id)});
        return nullptr;
    }
    auto table = StringsTable::fromJson(file.readAll(), std::string(id));
    if (!table) {
        OvraLog::app().error("语言 %{public}s 的字符串表无法读取，显示原文: %{public}s",
                             {std::string(id), table.error().localizedDescription});
        return nullptr;
    }
    return std::move(*table);
}

} // namespace ovra
