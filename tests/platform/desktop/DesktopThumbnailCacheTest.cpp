/*
 * Checks the lookup in the desktop's shared thumbnail cache: how a path becomes a URI and then a
 * file name, which size folder serves a request, and when a stored picture still counts. The tests
 * write a source file, derive its cache name from its URI and place PNGs below a temporary cache
 * root, in a size folder for thumbnails or below fail for recorded failures. Each picture carries
 * the URI and modification time of its source, and a lookup holds both against the file as it is
 * now.
 */
#include "common/Format.h"
#include "platform/desktop/DesktopThumbnailCache.h"
#include "testkit/TempDir.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace ovra {
namespace {

namespace fs = std::filesystem;
using Match = DesktopThumbnailCache::Match;

// Gives whole seconds, the unit of the Thumb::MTime text. The check is an EXPECT because an ASSERT
// can only be used in a function returning void; if stat fails, the zeroed struct gives 0.
long long mtimeOf(const fs::path& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    return st.st_mtim.tv_sec;
}

// A thumbnail as the desktop writes one: a PNG with the file's URI and modification time.
void writeThumbnail(const fs::path& png, const std::string& uri, long long mtime, QColor color, int side,
                    const char* fraction = "") {
    fs::create_directories(png.parent_path());
    // Half as high as wide, so the width is the longer edge, the one the cases compare.
    QImage image(side, side / 2, QImage::Format_RGB32);
    image.fill(color);
    // An empty URI leaves the tag out altogether, which the "no uri" case relies on.
    if (!uri.empty()) image.setText(QStringLiteral("Thumb::URI"), QString::fromStdString(uri));
    // The fraction is appended as plain text, so it can make a time with decimals or, with "x",
    // something that is no number.
    image.setText(QStringLiteral("Thumb::MTime"), QString::fromStdString(formatInt(mtime) + fraction));
    ASSERT_TRUE(image.save(QString::fromStdString(png.string()), "PNG"));
}

TEST(DesktopThumbnailCache, NamesFollowTheDesktopConvention) {
    // The name is the MD5 of the whole URI in hexadecimal, so a single character escaped
    // differently leads to another file.
    EXPECT_EQ(DesktopThumbnailCache::fileNameFor("file:///home/jens/photos/me.png"), "c6ee772d9e49320e97ec29a7eb5b1697.png");
    // Letters outside ASCII are escaped byte by byte in UTF-8: Ü becomes %C3%9C. The punctuation
    // in the next check stays as it is, and both have to agree with what other programs write,
    // since the name is hashed from the result.
    EXPECT_EQ(DesktopThumbnailCache::uriFor("/home/a b/Ünï;x#y%?.png"), "file:///home/a%20b/%C3%9Cn%C3%AF%3Bx%23y%25%3F.png");
    EXPECT_EQ(DesktopThumbnailCache::uriFor("/t/a+b(1)&c=d@e,f$g~h!i'j*k:l.png"), "file:///t/a+b(1)&c=d@e,f$g~h!i'j*k:l.png");

    struct Size {
        int side;
        ThumbnailFlavor flavor;
        const char* folder;
    };
    // The limits belong to the smaller flavour: 128 is still normal and 129 is already large.
    // Beyond the largest flavour there is nothing to move up to, so 5000 stays with xx-large.
    for (const auto& s : {Size{1, ThumbnailFlavor::normal, "normal"}, Size{128, ThumbnailFlavor::normal, "normal"},
                          Size{129, ThumbnailFlavor::large, "large"}, Size{416, ThumbnailFlavor::xLarge, "x-large"},
                          Size{1024, ThumbnailFlavor::xxLarge, "xx-large"}, Size{5000, ThumbnailFlavor::xxLarge, "xx-large"}}) {
        EXPECT_EQ(DesktopThumbnailCache::flavorFor(s.side), s.flavor) << s.side;
        EXPECT_EQ(DesktopThumbnailCache::folderName(s.flavor), s.folder);
    }
}

TEST(DesktopThumbnailCache, OnlyAThumbnailOfTheFileAsItIsNowCounts) {
    test::TempDir dir;
    const fs::path file = dir.write("pics/holiday 1.jpg", "not decoded here");
    const std::string uri = DesktopThumbnailCache::uriFor(file);
    const long long mtime = mtimeOf(file);
    // Every case stores its pictures under this one name, so a rejected one was turned down for
    // its tags or its size, not for its place.
    const std::string name = DesktopThumbnailCache::fileNameFor(uri);

    struct Thumb {
        const char* folder;
        std::string uri;
        long long mtime;
        QColor color;
        int side;
        const char* fraction = "";
    };
    struct Case {
        const char* what;
        std::vector<Thumb> thumbs;
        int request;
        Match match;
        std::optional<QColor> expected;
        int expectedWidth = 0;
    };
    // Decimals in the time are cut off, not rounded: one second too early plus .999 is still
    // stale. The "differently escaped uri" leaves the blank in "holiday 1.jpg" unescaped and is
    // accepted, so the tag is not compared as mere text. Pictures are scaled down but not up: 256
    // pixels answer a request for 100 with 100, while 128 answer one for 300 with 128, and only
    // under anySize.
    const Case cases[] = {
        {"matching normal", {{"normal", uri, mtime, Qt::red, 128}}, 64, Match::atLeastRequested, QColor(Qt::red), 64},
        {"stale mtime", {{"normal", uri, mtime - 1, Qt::red, 128}}, 64, Match::anySize, std::nullopt},
        {"fractional mtime", {{"normal", uri, mtime, Qt::red, 128, ".478311"}}, 64, Match::anySize, QColor(Qt::red), 64},
        {"stale fractional mtime", {{"normal", uri, mtime - 1, Qt::red, 128, ".999"}}, 64, Match::anySize, std::nullopt},
        {"mtime not a number", {{"normal", uri, mtime, Qt::red, 128, "x"}}, 64, Match::anySize, std::nullopt},
        {"other uri", {{"normal", uri + "x", mtime, Qt::red, 128}}, 64, Match::anySize, std::nullopt},
        {"no uri", {{"normal", "", mtime, Qt::red, 128}}, 64, Match::anySize, std::nullopt},
        {"differently escaped uri",
         {{"normal", "file://" + file.string(), mtime, Qt::red, 128}},
         128,
         Match::atLeastRequested,
         QColor(Qt::red),
         128},
        {"larger flavour answers", {{"large", uri, mtime, Qt::blue, 256}}, 100, Match::atLeastRequested, QColor(Qt::blue), 100},
        {"fitting flavour first",
         {{"normal", uri, mtime, Qt::red, 128}, {"large", uri, mtime, Qt::blue, 256}, {"x-large", uri, mtime, Qt::green, 512}},
         200,
         Match::atLeastRequested,
         QColor(Qt::blue),
         200},
        {"smaller only when asked", {{"normal", uri, mtime, Qt::red, 128}}, 300, Match::atLeastRequested, std::nullopt},
        {"smaller as a last resort", {{"normal", uri, mtime, Qt::red, 128}}, 300, Match::anySize, QColor(Qt::red), 128},
        {"xx-large", {{"xx-large", uri, mtime, Qt::green, 1024}}, 900, Match::atLeastRequested, QColor(Qt::green), 900},
    };
    for (const auto& c : cases) {
        // A cache root for each case, named after it, keeps one case's pictures from answering the
        // next.
        const fs::path root = dir.path() / "cache" / c.what;
        for (const auto& t : c.thumbs) writeThumbnail(root / t.folder / name, t.uri, t.mtime, t.color, t.side, t.fraction);
        const auto found = DesktopThumbnailCache(root).find(file, c.request, c.match);
        // Once both sides agree, a found picture means that c.expected holds a colour too, so it
        // can be dereferenced below.
        ASSERT_EQ(found.has_value(), c.expected.has_value()) << c.what;
        if (!found) continue;
        EXPECT_EQ(found->pixelColor(found->width() / 2, found->height() / 2), *c.expected) << c.what;
        EXPECT_EQ(found->width(), c.expectedWidth) << c.what;
    }
}

TEST(DesktopThumbnailCache, JunkMissingAndNonLocalFilesGiveNothing) {
    test::TempDir dir;
    const fs::path file = dir.write("clip.mp4", "x");
    const DesktopThumbnailCache cache(dir.path() / "cache");
    const std::string name = DesktopThumbnailCache::fileNameFor(DesktopThumbnailCache::uriFor(file));
    // The name and folder are right and only the content is no picture, so this has to fail at
    // decoding.
    dir.write("cache/normal/" + name, "#!/bin/sh\necho not a picture\n");
    EXPECT_FALSE(cache.find(file, 64, Match::anySize));
    EXPECT_FALSE(cache.find(dir.path() / "missing.mp4", 64, Match::anySize));
    EXPECT_FALSE(cache.find("clip.mp4", 64, Match::anySize)); // relative
    EXPECT_FALSE(cache.find(dir.path(), 64, Match::anySize)); // a folder
}

TEST(DesktopThumbnailCache, RecordedFailuresCountWhileTheFileIsUnchanged) {
    test::TempDir dir;
    const fs::path file = dir.write("broken.pdf", "%PDF-junk");
    const std::string uri = DesktopThumbnailCache::uriFor(file);
    const std::string name = DesktopThumbnailCache::fileNameFor(uri);
    const DesktopThumbnailCache cache(dir.path() / "cache");
    // At this point the cache folder does not even exist, which has to count as no failure.
    EXPECT_FALSE(cache.hasFailure(file));
    writeThumbnail(dir.path() / "cache/fail/some-factory" / name, uri, mtimeOf(file) - 5, Qt::black, 2);
    EXPECT_FALSE(cache.hasFailure(file)); // the file changed since
    // Failures lie one folder deeper, under the program that recorded them. The stale record of
    // some-factory is still there, and the current one beside it is enough.
    writeThumbnail(dir.path() / "cache/fail/other-factory" / name, uri, mtimeOf(file), Qt::black, 2);
    EXPECT_TRUE(cache.hasFailure(file));
    EXPECT_FALSE(cache.find(file, 64, Match::anySize)); // a failure is no thumbnail
}

} // namespace
} // namespace ovra
