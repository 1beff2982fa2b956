/*
 * Hands out images as QImage copies, which share their pixels and stay valid after the cache drops
 * the entry.
 */
#include "design/controls/ThumbnailCache.h"

namespace ovra {

ThumbnailCache& ThumbnailCache::shared() {
    static ThumbnailCache cache;
    return cache;
}

std::optional<QImage> ThumbnailCache::find(const QString& path) {
    if (const QImage* hit = cache_.object(path)) return *hit;
    return std::nullopt;
}

// The cache owns the new object; a cost of 1 each turns its cost limit into a count.
void ThumbnailCache::insert(const QString& path, const QImage& image) { cache_.insert(path, new QImage(image), 1); }

} // namespace ovra
