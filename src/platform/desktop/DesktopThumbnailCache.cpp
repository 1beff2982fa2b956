/*
 * Finds ready-made thumbnails of local files in the desktop's shared cache, and tells whether a
 * thumbnailer recorded a failure for a file. A file is first reduced to its URI and modification
 * time; the MD5 of the URI names the PNG to look for in each folder, and the texts stored in that
 * PNG must agree with both before it counts. Both lookups share these steps, so an entry made
 * before the file last changed is passed over. The cache is only read, and its root folder is the
 * only state an object holds.
 */
#include "platform/desktop/DesktopThumbnailCache.h"

#include "common/PercentEncoding.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QImageReader>
#include <QStandardPaths>
#include <QString>

#include <algorithm>
#include <array>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace ovra {

namespace {

// Must stay in ascending size and in the order of the enumerators' values: flavorFor takes the
// first one large enough, and find uses that enumerator's value as an index into this array.
constexpr std::array<ThumbnailFlavor, 4> kFlavors{ThumbnailFlavor::normal, ThumbnailFlavor::large, ThumbnailFlavor::xLarge,
                                                  ThumbnailFlavor::xxLarge};
// Cache files are the desktop's, not ours: anything far above the largest flavour is not one.
constexpr int kLargestAccepted = 2048;

// What a cached PNG has to agree with to count as a picture of the file; the time is in whole
// seconds.
struct FileIdentity {
    std::string uri;
    long long mtime = 0;
};

// Local regular files only (links followed, as the thumbnailers do).
std::optional<FileIdentity> identify(const std::filesystem::path& file) {
    // A relative path is refused here, although uriFor by itself would resolve one against the
    // working directory.
    if (file.empty() || !file.is_absolute()) return std::nullopt;
    struct stat st {};
    // For a link the type and time are those of its target, while the URI keeps the link's own
    // path.
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileIdentity{DesktopThumbnailCache::uriFor(file), static_cast<long long>(st.st_mtim.tv_sec)};
}

QString qpath(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// The thumbnail at png, when it is one of the file as it is now.
std::optional<QImage> readMatching(const std::filesystem::path& png, const FileIdentity& id) {
    QImageReader reader(qpath(png), "png");
    if (!reader.canRead()) return std::nullopt;
    // Asked for before read(), so that an oversized picture is turned down without being decoded.
    // A size the reader cannot tell passes on to the decoding.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kLargestAccepted || size.height() > kLargestAccepted)) return std::nullopt;
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    // Writers differ in what they escape; the decoded forms must agree.
    const QByteArray uri = image.text(QStringLiteral("Thumb::URI")).toUtf8();
    // A PNG without the URI text is rejected, since nothing ties it to the file.
    if (uri.isEmpty() ||
        QByteArray::fromPercentEncoding(uri) != QByteArray::fromPercentEncoding(QByteArray::fromStdString(id.uri)))
        return std::nullopt;
    // Whole seconds; some thumbnailers add a fraction ("1797240774.478311").
    const QString mtimeText = image.text(QStringLiteral("Thumb::MTime")).trimmed();
    const qsizetype dot = mtimeText.indexOf(QLatin1Char('.'));
    bool ok = false;
    // With "1797240774.478311" the dot is at 10 and the ten digits before it are parsed; without a
    // dot the whole text is. A missing or non-numeric text leaves ok false, and the thumbnail is
    // rejected.
    const long long mtime = mtimeText.left(dot < 0 ? mtimeText.size() : dot).toLongLong(&ok);
    if (!ok || mtime != id.mtime) return std::nullopt;
    return image;
}

} // namespace

DesktopThumbnailCache::DesktopThumbnailCache(std::filesystem::path root) : root_(std::move(root)) {}

std::filesystem::path DesktopThumbnailCache::defaultRoot() {
    return std::filesystem::path(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation).toStdString()) /
           "thumbnails";
}

std::string DesktopThumbnailCache::uriFor(const std::filesystem::path& file) {
    // The desktop libraries escape a file URI keeping these marks besides the unreserved set;
    // the cache name is the hash of exactly that text.
    const std::string path = (file.is_absolute() ? file : std::filesystem::absolute(file)).string();
    return "file://" + percentEncode(path, "!*'()/&=:@+$,");
}

std::string DesktopThumbnailCache::fileNameFor(std::string_view uri) {
    // The name is the digest's 32 lowercase hex digits followed by ".png".
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray(uri.data(), static_cast<qsizetype>(uri.size())), QCryptographicHash::Md5).toHex();
    return digest.toStdString() + ".png";
}

std::string_view DesktopThumbnailCache::folderName(ThumbnailFlavor flavor) {
    switch (flavor) {
    case ThumbnailFlavor::normal: return "normal";
    case ThumbnailFlavor::large: return "large";
    case ThumbnailFlavor::xLarge: return "x-large";
    case ThumbnailFlavor::xxLarge: return "xx-large";
    }
    return "normal";
}

// Relies on the enumerators counting up from 0: the shifts 0 to 3 give 128, 256, 512 and 1024.
int DesktopThumbnailCache::pixels(ThumbnailFlavor flavor) { return 128 << static_cast<int>(flavor); }

ThumbnailFlavor DesktopThumbnailCache::flavorFor(int pixelSide) {
    // A side of 200 is over 128 but within 256, so it gets large; anything above 1024 falls
    // through to the largest flavour.
    for (const auto flavor : kFlavors)
        if (pixelSide <= pixels(flavor)) return flavor;
    return ThumbnailFlavor::xxLarge;
}

std::filesystem::path DesktopThumbnailCache::thumbnailPath(const std::filesystem::path& file, ThumbnailFlavor flavor) const {
    return root_ / folderName(flavor) / fileNameFor(uriFor(file));
}

std::optional<QImage> DesktopThumbnailCache::find(const std::filesystem::path& file, int pixelSide, Match match) const {
    const auto id = identify(file);
    if (!id) return std::nullopt;
    // Zero and negative sides become 1, so the scaling below always has a real target.
    pixelSide = std::max(pixelSide, 1);
    const std::string name = fileNameFor(id->uri);
    const auto fitting = static_cast<std::size_t>(flavorFor(pixelSide));
    // Flavours at least as large as asked come first, smallest of them leading. For a side of 300
    // that is x-large, then xx-large; with anySize large and normal follow, nearest first.
    std::vector<ThumbnailFlavor> order(kFlavors.begin() + static_cast<std::ptrdiff_t>(fitting), kFlavors.end());
    if (match == Match::anySize)
        for (std::size_t i = fitting; i-- > 0;) order.push_back(kFlavors[i]);
    for (const auto flavor : order) {
        auto image = readMatching(root_ / folderName(flavor) / name, *id);
        if (!image) continue;
        // Only ever shrinks: for a side of 300 a 512x256 picture becomes 300x150, while a smaller
        // one is returned as it is, so callers may get less than they asked for.
        if (std::max(image->width(), image->height()) > pixelSide)
            *image = image->scaled(pixelSide, pixelSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return image;
    }
    return std::nullopt;
}

bool DesktopThumbnailCache::hasFailure(const std::filesystem::path& file) const {
    const auto id = identify(file);
    if (!id) return false;
    const std::string name = fileNameFor(id->uri);
    // One folder per program that recorded failures.
    std::error_code ec;
    // A missing "fail" folder sets ec and ends the loop before its first round, which gives false.
    for (std::filesystem::directory_iterator it(root_ / "fail", ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_directory(ec)) continue;
        // The same match as for thumbnails, so a recorded failure stops counting once the file's
        // modification time changes.
        if (readMatching(it->path() / name, *id)) return true;
    }
    return false;
}

} // namespace ovra
