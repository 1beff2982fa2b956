#pragma once
// The one name of the disk the benchmark measures (the disk under the user's data), on its page
// and in the runs it stores: the first internal volume's drive model once it is known, else the
// key "系统磁盘". The kinds of disk a volume reads without its model ("内置硬盘", ...) say no more
// than that key, so they give the same name. Names are keys; screens show them translated.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace ovra {

struct StorageHealth;

struct SystemDiskName {
    static constexpr std::string_view systemDisk = "系统磁盘";
    static constexpr std::string_view hardDisk = "内置硬盘";
    static constexpr std::string_view solidState = "内置固态硬盘";
    static constexpr std::string_view unknownKind = "内置磁盘";
    // Every key that names the disk without its model.
    static constexpr std::array<std::string_view, 4> keys{systemDisk, hardDisk, solidState, unknownKind};

    static bool isKey(std::string_view name);
    // The name for the volumes read so far (none before the first reading): the first internal
    // volume's model, else that volume's own name when it has no model; "系统磁盘" when there is
    // no internal volume or only its kind is known.
    static std::string of(const std::vector<StorageHealth>& volumes);
};

} // namespace ovra
