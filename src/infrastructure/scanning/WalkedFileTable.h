#pragma once
// The files a walk admitted, stored compactly: a file is its size, the index of its folder and
// its name as a slice of one shared buffer, so it costs a few dozen bytes whatever its path. A
// file's index is its place in the walk.
#include "platform/files/ReadOnlyFile.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ovra {

class WalkedFileOpener;

class WalkedFileTable {
public:
    // The walk hands out a folder's files one after another, so comparing with the last folder
    // finds every folder without a lookup.
    void add(std::string_view folder, std::string_view name, std::int64_t size);

    std::size_t size() const { return files_.size(); }
    std::int64_t fileSize(std::uint32_t i) const { return files_[i].size; }
    std::uint32_t folderOf(std::uint32_t i) const { return files_[i].folder; }
    const std::string& folder(std::uint32_t f) const { return folders_[f]; }
    std::string_view name(std::uint32_t i) const {
        return std::string_view(names_).substr(files_[i].nameOffset, files_[i].nameLength);
    }
    // The path into `out`, reusing its storage.
    void pathInto(std::uint32_t i, std::string& out) const;
    std::string path(std::uint32_t i) const;
    // File `i` through `opener` (made for the walk's root): relative to a descriptor of its
    // folder, no link followed below the root.
    ReadOnlyFile open(WalkedFileOpener& opener, std::uint32_t i) const;

private:
    struct Record {
        std::int64_t size;
        std::uint32_t folder;
        std::uint32_t nameOffset;
        std::uint32_t nameLength;
    };
    std::vector<Record> files_;
    std::vector<std::string> folders_;
    std::string names_;
};

} // namespace ovra
