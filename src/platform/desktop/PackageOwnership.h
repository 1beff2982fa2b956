#pragma once
// Whether a file belongs to an installed package and still has the content the package
// shipped: the local stand-in for a code signature.
#include <filesystem>
#include <memory>

namespace ovra {

class DpkgDatabase;

enum class PackageIntegrity { intact, modified, notOwned };

class PackageOwnership {
public:
    virtual ~PackageOwnership() = default;
    virtual PackageIntegrity integrity(const std::filesystem::path& file) const = 0;
};

// dpkg's record: the packages owning the file and the checksums they recorded. A file owned
// without a recorded checksum counts as intact (configuration files carry none); one whose
// record dpkg could not give is vouched for by nobody.
class DpkgPackageOwnership : public PackageOwnership {
public:
    DpkgPackageOwnership(); // dpkg's own database
    explicit DpkgPackageOwnership(std::shared_ptr<const DpkgDatabase> dpkg);
    PackageIntegrity integrity(const std::filesystem::path& file) const override;

private:
    std::shared_ptr<const DpkgDatabase> dpkg_;
};

} // namespace ovra
