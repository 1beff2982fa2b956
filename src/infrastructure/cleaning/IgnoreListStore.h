#pragma once
// Paths the user never wants offered for cleaning again, kept in the settings under
// "ovra.ignoreList" as file URLs (the path's bytes percent-encoded, so any name comes back
// as it was; plain paths stored before are read as well). A location is ignored when it
// equals an ignored path or lies below one.
// Thread-safe: any thread may call it.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace ovra {

class Defaults;

class IgnoreListStore {
public:
    static constexpr const char* key = "ovra.ignoreList";

    // Reads the list once; a missing or malformed value gives an empty list.
    explicit IgnoreListStore(std::shared_ptr<Defaults> defaults);

    bool isIgnored(const std::filesystem::path& url) const;
    // Stores the standardized path ("." and ".." resolved, links kept) and writes the list back.
    void add(const std::filesystem::path& url);
    // Removes exactly this text (as all() gave it) and writes the list back.
    void remove(const std::string& path);
    // Sorted by plain byte comparison.
    std::vector<std::string> all() const;

private:
    void writeLocked();

    std::shared_ptr<Defaults> defaults_;
    mutable std::mutex lock_;
    std::unordered_set<std::string> paths_;
};

} // namespace ovra
