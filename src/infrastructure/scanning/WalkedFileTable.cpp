/*
 * Appends walked files to the folder, name and record lists, and joins folder and name slice again
 * when a path or an open file is wanted.
 */
#include "infrastructure/scanning/WalkedFileTable.h"

#include "platform/files/WalkedFileOpener.h"

namespace ovra {

void WalkedFileTable::add(std::string_view folder, std::string_view name, std::int64_t size) {
    if (folders_.empty() || folders_.back() != folder) folders_.emplace_back(folder);
    // The offset is read before the name is appended: after "a.txt", "b" gets offset 5 and length
    // 1.
    files_.push_back(Record{size, static_cast<std::uint32_t>(folders_.size() - 1), static_cast<std::uint32_t>(names_.size()),
                            static_cast<std::uint32_t>(name.size())});
    names_.append(name);
}

void WalkedFileTable::pathInto(std::uint32_t i, std::string& out) const {
    const std::string& folder = folders_[files_[i].folder];
    out.assign(folder);
    // The folder "/" with "a" gives "/a", not "//a".
    if (!folder.empty() && folder.back() != '/') out.push_back('/');
    out.append(name(i));
}

std::string WalkedFileTable::path(std::uint32_t i) const {
    std::string out;
    pathInto(i, out);
    return out;
}

ReadOnlyFile WalkedFileTable::open(WalkedFileOpener& opener, std::uint32_t i) const {
    return opener.open(folder(folderOf(i)), name(i));
}

} // namespace ovra
