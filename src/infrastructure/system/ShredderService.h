#pragma once
// Destroys chosen files: every regular file is overwritten with fresh random bytes several
// times, each pass forced to storage, then deleted. Folders are handled entry by entry and
// removed when emptied; links are deleted without touching their targets. Every item at every
// level is first put to the safety engine as for a move to the Trash (the user chose it by
// hand: content folders are allowed, every protected location stays denied). Nothing on
// another mount (another file system or a bind mount of this one) is entered or written.
#include "domain/SafetyEngine.h"
#include "domain/ScanProgress.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace ovra {

class ShredderService {
public:
    static constexpr std::size_t chunkBytes = 1'048'576;

    struct Result {
        std::int64_t shredded = 0;                 // top-level items completely removed
        std::vector<std::filesystem::path> failed; // top-level items not completely removed, in list order
        std::int64_t freedBytes = 0;               // sizes of the files of the shredded items
    };

    // Called between the identity check of an entry and its opening; lets tests race the
    // shredder the way another process could.
    using CheckHook = std::function<void(const std::filesystem::path&)>;

    // A pass count below 1 becomes 1.
    ShredderService(std::shared_ptr<const SafetyEngine> safety, int passes, CheckHook afterCheck = {});

    int passes() const { return passes_; }

    // Runs on the calling thread, items in list order; progress is called there before each
    // item. A stop request is honoured before each item and before each overwrite pass.
    Result shred(const std::vector<std::filesystem::path>& items, const ProgressCallback& progress = {},
                 std::stop_token stop = {}) const;

private:
    class Run;

    std::shared_ptr<const SafetyEngine> safety_;
    int passes_;
    CheckHook afterCheck_;
};

} // namespace ovra
