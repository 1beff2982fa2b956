/*
 * Turns nested file() and folder() calls into DiskNode trees, where buildTree() makes the children
 * before their parent and extends the path at each level.
 */
#pragma once
// Small size trees for the space map tests.
#include "domain/DiskNode.h"

#include <initializer_list>
#include <memory>
#include <string>

namespace ovra::test {

struct TreeShape {
    std::string name;
    // Taken as given; a folder's size is not summed from its children.
    std::int64_t size = 0;
    bool folder = false;
    std::vector<TreeShape> children;
};

inline TreeShape file(std::string name, std::int64_t size) { return {std::move(name), size, false, {}}; }
inline TreeShape folder(std::string name, std::int64_t size, std::vector<TreeShape> children = {}) {
    return {std::move(name), size, true, std::move(children)};
}

inline std::shared_ptr<DiskNode> buildTree(const TreeShape& shape, const std::filesystem::path& parent = "/data") {
    // A folder a with a child x becomes /data/a and /data/a/x.
    const auto url = parent / shape.name;
    std::vector<std::shared_ptr<DiskNode>> kids;
    for (const auto& c : shape.children) kids.push_back(buildTree(c, url));
    return DiskNode::make(url, shape.name, shape.folder, shape.size, std::move(kids));
}

// Sizes in a flat folder.
inline std::shared_ptr<DiskNode> flatFolder(std::initializer_list<std::int64_t> sizes, std::int64_t total = -1) {
    TreeShape root = folder("root", 0);
    int i = 0;
    std::int64_t sum = 0;
    for (auto s : sizes) {
        root.children.push_back(file("f" + std::to_string(i++), s));
        sum += s;
    }
    // A negative total asks for the sum: {3, 4} gives 7, while a total of 0 is kept as 0.
    root.size = total >= 0 ? total : sum;
    return buildTree(root);
}

} // namespace ovra::test
