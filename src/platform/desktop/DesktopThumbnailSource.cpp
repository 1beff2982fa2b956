#include "platform/desktop/DesktopThumbnailSource.h"

#include <QMimeType>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

namespace ovra {

DesktopThumbnailSource::DesktopThumbnailSource(DesktopThumbnailCache cache, std::shared_ptr<DBusThumbnailer> thumbnailer)
    : cache_(std::move(cache)), thumbnailer_(std::move(thumbnailer)) {}

DesktopThumbnailSource::DesktopThumbnailSource()
    : DesktopThumbnailSource(DesktopThumbnailCache(), std::make_shared<DBusThumbnailer>()) {}

std::optional<QImage> DesktopThumbnailSource::thumbnail(const std::filesystem::path& file, int pixelSide) {
    // Local regular files only: a pipe or device named like a video must reach no service.
    struct stat st {};
    if (!file.is_absolute() || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    if (auto cached = cache_.find(file, pixelSide, DesktopThumbnailCache::Match::atLeastRequested)) return cached;

    // A failure the desktop recorded for the file as it is now is not retried.
    if (thumbnailer_ && thumbnailer_->available() && !cache_.hasFailure(file)) {
        const QMimeType type = mimeTypes_.mimeTypeForFile(QString::fromStdString(file.string()), QMimeDatabase::MatchDefault);
        QStringList names{type.name()};
        names += type.aliases();
        for (const auto& name : names) {
            const std::string mimeType = name.toStdString();
            if (!thumbnailer_->supports(mimeType)) continue;
            thumbnailer_->request(DesktopThumbnailCache::uriFor(file), mimeType, thumbnailer_->flavorFor(pixelSide));
            break;
        }
    }
    // What the service just wrote, or a smaller thumbnail rather than none.
    return cache_.find(file, pixelSide, DesktopThumbnailCache::Match::anySize);
}

} // namespace ovra
