/*
 * Judges a file by comparing its MD5 with the checksum dpkg recorded. integrity() finds the owning
 * packages, goes through their checksum lists until one names the path, and only then has md5Of()
 * read the file.
 */
#include "platform/desktop/PackageOwnership.h"

#include "platform/privileged/DpkgDatabase.h"

#include <QCryptographicHash>
#include <QFile>

#include <optional>
#include <string>

namespace ovra {

namespace {

std::optional<std::string> md5Of(const std::filesystem::path& file) {
    QFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&f)) return std::nullopt;
    return hash.result().toHex().toStdString();
}

} // namespace

DpkgPackageOwnership::DpkgPackageOwnership() : DpkgPackageOwnership(std::make_shared<const DpkgDatabase>()) {}

DpkgPackageOwnership::DpkgPackageOwnership(std::shared_ptr<const DpkgDatabase> dpkg) : dpkg_(std::move(dpkg)) {}

PackageIntegrity DpkgPackageOwnership::integrity(const std::filesystem::path& file) const {
    // Lookups use the normalised path: "/usr/bin/../lib/x" is searched as "/usr/lib/x". Symbolic
    // links are not followed here.
    const std::filesystem::path path = file.lexically_normal();
    const auto owners = dpkg_ ? dpkg_->owners(path) : std::nullopt;
    if (!owners || owners->empty()) return PackageIntegrity::notOwned;
    // The first owner with a checksum for it decides (a shared file has the same content in each).
    bool unanswered = false;
    for (const auto& owner : *owners) {
        const auto sums = dpkg_->checksums(owner);
        if (!sums) {
            unanswered = true;
            continue;
        }
        const auto expected = sums->find(path);
        if (expected == sums->end()) continue;
        const auto actual = md5Of(file);
        // A file that cannot be read has no actual sum and so counts as modified.
        return actual && *actual == expected->second ? PackageIntegrity::intact : PackageIntegrity::modified;
    }
    // No owner listed the path. One owner without an answer is enough to withhold "intact".
    return unanswered ? PackageIntegrity::notOwned : PackageIntegrity::intact;
}

} // namespace ovra
