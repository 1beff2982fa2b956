#pragma once
// Whether a file belongs to an installed package and still has the content the package
// shipped: the local stand-in for a code signature.
#include <filesystem>

namespace ovra {

enum class PackageIntegrity { intact, modified, notOwned };

class PackageOwnership {
public:
    virtual ~PackageOwnership() = default;
    virtual PackageIntegrity integrity(const std::filesystem::path& file) const = 0;
};

// The dpkg database: "<info>/<package>.list" names each package's files and
// "<info>/<package>.md5sums" their checksums. A file owned without a recorded checksum counts
// as intact (configuration files carry none).
class DpkgPackageOwnership : public PackageOwnership {
public:
    explicit DpkgPackageOwnership(std::filesystem::path infoDir = "/var/lib/dpkg/info") : infoDir_(std::move(infoDir)) {}
    PackageIntegrity integrity(const std::filesystem::path& file) const override;

private:
    std::filesystem::path infoDir_;
};

} // namespace ovra
