#include "platform/desktop/PackageOwnership.h"

#include "common/AtomicFile.h"

#include <QCryptographicHash>
#include <QFile>

#include <string_view>

namespace ovra {

namespace {

bool hasLine(std::string_view text, std::string_view line) {
    std::size_t pos = 0;
    while ((pos = text.find(line, pos)) != std::string_view::npos) {
        const bool startOk = pos == 0 || text[pos - 1] == '\n';
        const std::size_t end = pos + line.size();
        if (startOk && (end == text.size() || text[end] == '\n')) return true;
        pos = end;
    }
    return false;
}

// The checksum recorded for `relative` ("usr/bin/x"), if any.
std::optional<std::string> recordedMd5(std::string_view sums, std::string_view relative) {
    std::size_t pos = 0;
    while (pos < sums.size()) {
        const std::size_t end = std::min(sums.find('\n', pos), sums.size());
        const std::string_view line = sums.substr(pos, end - pos);
        pos = end + 1;
        if (line.size() > 34 && line.substr(34) == relative && line.substr(32, 2) == "  ") return std::string(line.substr(0, 32));
    }
    return std::nullopt;
}

std::optional<std::string> md5Of(const std::filesystem::path& file) {
    QFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&f)) return std::nullopt;
    return hash.result().toHex().toStdString();
}

} // namespace

PackageIntegrity DpkgPackageOwnership::integrity(const std::filesystem::path& file) const {
    const std::string path = file.lexically_normal().string();
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(infoDir_, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        if (it->path().extension() != ".list") continue;
        const auto list = readFile(it->path(), 64u << 20);
        if (!list || !hasLine(*list, path)) continue;
        auto sumsFile = it->path();
        sumsFile.replace_extension(".md5sums");
        const auto sums = readFile(sumsFile, 64u << 20);
        const auto expected = sums ? recordedMd5(*sums, std::string_view(path).substr(1)) : std::nullopt;
        if (!expected) return PackageIntegrity::intact;
        const auto actual = md5Of(file);
        return actual && *actual == *expected ? PackageIntegrity::intact : PackageIntegrity::modified;
    }
    return PackageIntegrity::notOwned;
}

} // namespace ovra
