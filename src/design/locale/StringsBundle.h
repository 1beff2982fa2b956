#pragma once
// The strings tables of every language, one folder "<id>.lproj" per language under a root
// (the compiled-in resources by default). Tables are read once per language and kept for
// the life of the bundle. Thread-safe.
#include "design/locale/StringsTable.h"

#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace ovra {

class StringsBundle {
public:
    // The tables compiled into the program.
    static std::shared_ptr<StringsBundle> builtIn();

    // Tables under `root`: a resource path (":/...") or a folder.
    explicit StringsBundle(QString root);

    const QString& root() const { return root_; }

    // The table of language `id` ("pt-BR"), also found under the lower-cased name
    // ("pt-br.lproj"). Null when there is none or it cannot be read; that is logged once
    // per language and the caller shows the source texts.
    std::shared_ptr<const StringsTable> table(std::string_view id) const;
    // Whether a table for `id` is present, without reading it.
    bool has(std::string_view id) const;

private:
    QString pathFor(std::string_view folderName) const;
    std::shared_ptr<const StringsTable> open(std::string_view id) const;

    QString root_;
    mutable std::mutex mutex_;
    mutable std::map<std::string, std::shared_ptr<const StringsTable>, std::less<>> cache_;
};

} // namespace ovra
