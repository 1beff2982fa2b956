#pragma once

#include <QCache>
#include <QImage>
#include <QString>

namespace ovra {

// Generated thumbnails keyed by file path alone (the size a thumbnail was made for is not part
// of the key), at most 800, least recently used dropped first. GUI thread only.
class ThumbnailCache {
public:
    static ThumbnailCache& shared();

    static constexpr int countLimit = 800;
    std::optional<QImage> find(const QString& path);
    void insert(const QString& path, const QImage& image);
    int size() const { return static_cast<int>(cache_.size()); }
    void clear() { cache_.clear(); }

private:
    ThumbnailCache() : cache_(countLimit) {}
    QCache<QString, QImage> cache_;
};

} // namespace ovra
