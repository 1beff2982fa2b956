#pragma once
#include "common/Uuid.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ovra {

// One node of a disk-usage tree. A shared object: a parent holds its children by reference,
// and the builder changes size and children in place. Not locked: a tree is changed only by
// the one thread building it, and read only once finished.
class DiskNode {
public:
    DiskNode(std::filesystem::path url, std::string name, bool isDirectory, std::int64_t size,
             std::vector<std::shared_ptr<DiskNode>> children = {})
        : id(Uuid::random()),
          url(std::move(url)),
          name(std::move(name)),
          isDirectory(isDirectory),
          size(size),
          children(std::move(children)) {}

    static std::shared_ptr<DiskNode> make(std::filesystem::path url, std::string name, bool isDirectory, std::int64_t size,
                                          std::vector<std::shared_ptr<DiskNode>> children = {}) {
        return std::make_shared<DiskNode>(std::move(url), std::move(name), isDirectory, size, std::move(children));
    }

    DiskNode(const DiskNode&) = delete;
    DiskNode& operator=(const DiskNode&) = delete;

    const Uuid id;
    const std::filesystem::path url;
    const std::string name;
    const bool isDirectory;
    std::int64_t size;
    std::vector<std::shared_ptr<DiskNode>> children;
};

} // namespace ovra
