#pragma once
// Thumbnails the desktop can give for a local file: one already in its cache, else one its
// thumbnail service makes when it handles the file's type. The file itself is never opened by
// another program. Thread-safe; a request waits at most the service's time-out.
#include "platform/desktop/DBusThumbnailer.h"
#include "platform/desktop/DesktopThumbnailCache.h"

#include <QImage>
#include <QMimeDatabase>

#include <filesystem>
#include <memory>
#include <optional>

namespace ovra {

class DesktopThumbnailSource {
public:
    DesktopThumbnailSource(DesktopThumbnailCache cache, std::shared_ptr<DBusThumbnailer> thumbnailer);
    // The user's cache and session bus.
    DesktopThumbnailSource();

    // At most pixelSide on its longer edge, or nothing.
    std::optional<QImage> thumbnail(const std::filesystem::path& file, int pixelSide);

private:
    DesktopThumbnailCache cache_;
    std::shared_ptr<DBusThumbnailer> thumbnailer_;
    QMimeDatabase mimeTypes_;
};

} // namespace ovra
