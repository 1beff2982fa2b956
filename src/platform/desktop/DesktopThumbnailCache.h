#pragma once
// The desktop's shared thumbnail cache ($XDG_CACHE_HOME/thumbnails): one PNG per file, named
// after the MD5 of the file's URI, in a folder per size flavour. A thumbnail counts only while
// its Thumb::URI and Thumb::MTime still match the file; fail/ holds the desktop's recorded
// failures. Reads only; thread-safe.
#include <QImage>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ovra {

enum class ThumbnailFlavor { normal, large, xLarge, xxLarge };

class DesktopThumbnailCache {
public:
    // Whether a smaller flavour than the requested side may answer.
    enum class Match { atLeastRequested, anySize };

    explicit DesktopThumbnailCache(std::filesystem::path root = defaultRoot());
    static std::filesystem::path defaultRoot();
    const std::filesystem::path& root() const { return root_; }

    // "file://" and the absolute path, escaped the way the desktop libraries escape it.
    static std::string uriFor(const std::filesystem::path& file);
    // Lower-case hex MD5 of the URI, then ".png".
    static std::string fileNameFor(std::string_view uri);
    static std::string_view folderName(ThumbnailFlavor flavor); // "normal", "large", "x-large", "xx-large"
    static int pixels(ThumbnailFlavor flavor);                  // 128, 256, 512, 1024
    static ThumbnailFlavor flavorFor(int pixelSide);            // smallest that covers the side
    std::filesystem::path thumbnailPath(const std::filesystem::path& file, ThumbnailFlavor flavor) const;

    // A still valid thumbnail of a local file, at most pixelSide on its longer edge. The flavour
    // that covers the side is tried first, then larger ones, then (anySize) smaller ones.
    std::optional<QImage> find(const std::filesystem::path& file, int pixelSide, Match match) const;
    // Whether the desktop recorded that it could not make a thumbnail of the file as it is now.
    bool hasFailure(const std::filesystem::path& file) const;

private:
    std::filesystem::path root_;
};

} // namespace ovra
