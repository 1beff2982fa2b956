/*
 * Checks how a thumbnail is classified by its path, sized, generated, cached and decoded.
 * Rendering a widget leads to a generator call for previewable files, and the image arrives later
 * through a signal or comes at once from the shared cache. The cache and the generator are shared
 * by all tests, so a test that uses them clears the cache first and resets the generator at the
 * end.
 */
#include "DesignTestSupport.h"
#include "design/controls/OThumbnail.h"
#include "design/controls/ThumbnailCache.h"
#include "testkit/TempDir.h"

#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <gtest/gtest.h>

using namespace ovra;

// A trailing slash marks a folder whatever the extension says, so "/p/Tool.app/" gets the folder
// icon and "/p/Tool.app" the app icon. A leading dot alone starts no extension, and
// "backup.tar.gz" is judged by "gz".
TEST(Thumbnail, KindRulesUseTheLastExtensionInLowerCase) {
    struct Case {
        const char* location;
        bool previewable;
        const char* icon;
    };
    const Case cases[] = {
        {"/p/IMG_1.JPG", true, "doc.fill"},
        {"/p/shots.png/", false, "folder.fill"},
        {"/p/backup.tar.gz", false, "archivebox.fill"},
        {"/p/README", false, "doc.fill"},
        {"/p/clip.mp4", true, "film.fill"},
        {"/p/Tool.app", false, "app.fill"},
        {"/p/Tool.app/", false, "folder.fill"},
        {"/p/song.FLAC", false, "music.note"},
        {"/p/.hidden", false, "doc.fill"},
        {"/p/scan.pdf", true, "doc.fill"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OThumbnail::isPreviewable(QString::fromUtf8(c.location)), c.previewable) << c.location;
        EXPECT_EQ(OThumbnail::icon(QString::fromUtf8(c.location)), c.icon) << c.location;
    }
}

// The figures fit twice the side, at least 64, times the scale: side 30 gives 60, raised to 64,
// and 128 at scale 2; side 104 gives 208.
TEST(Thumbnail, RequestSizeHasAFloor) {
    EXPECT_EQ(OThumbnail::requestPixels(30, 1), 64);
    EXPECT_EQ(OThumbnail::requestPixels(104, 1), 208);
    EXPECT_EQ(OThumbnail::requestPixels(30, 2), 128);
}

TEST(Thumbnail, GeneratedOnceCachedByPathAndSharedAcrossSizes) {
    ThumbnailCache::shared().clear();
    std::atomic<int> calls{0};
    std::atomic<int> lastSide{0};
    OThumbnail::setGenerator([&](const QString&, int side) -> std::optional<QImage> {
        ++calls;
        lastSide = side;
        QImage img(side, side, QImage::Format_ARGB32);
        img.fill(Qt::red);
        return img;
    });
    OThumbnail row(QStringLiteral("/photos/a.jpg"), {.side = 30, .corner = 6});
    // The spy is connected before the first render, so the arrival cannot slip past it.
    QSignalSpy arrived(&row, &OThumbnail::imageChanged);
    ovra::test::renderWidget(row);
    ASSERT_TRUE(arrived.wait(5000));
    EXPECT_TRUE(row.hasImage());
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(lastSide.load(), OThumbnail::requestPixels(30, OThumbnail::screenScale()));
    // The larger tile takes the image made for the row instead of asking for a bigger one, because
    // the size is no part of the cache key.
    OThumbnail tile(QStringLiteral("/photos/a.jpg"), {.side = 104, .corner = 12});
    ovra::test::renderWidget(tile);
    EXPECT_TRUE(tile.hasImage()); // straight from the cache
    EXPECT_EQ(calls.load(), 1);
    const QImage img = ovra::test::renderWidget(tile);
    EXPECT_GT(img.pixelColor(52, 52).red(), 200);
    // The generator captures this test's local counters by reference, so it must be dropped before
    // they go out of scope.
    OThumbnail::setGenerator({});
}

TEST(Thumbnail, FailuresAreNotCachedAndKindsNeverReachTheGenerator) {
    ThumbnailCache::shared().clear();
    std::atomic<int> calls{0};
    OThumbnail::setGenerator([&](const QString&, int) -> std::optional<QImage> {
        ++calls;
        return std::nullopt;
    });
    {
        OThumbnail movie(QStringLiteral("/v/clip.mp4"), {.side = 30, .corner = 6});
        ovra::test::renderWidget(movie);
        OThumbnail folder(QStringLiteral("/v/clip.mp4/"), {.side = 30, .corner = 6});
        ovra::test::renderWidget(folder);
        OThumbnail text(QStringLiteral("/v/notes.txt"), {.side = 30, .corner = 6});
        ovra::test::renderWidget(text);
        // Waits up to about two seconds for the first call, then a little longer so that a wrong
        // call for the folder or the text file would also be counted.
        for (int i = 0; i < 200 && calls.load() < 1; ++i) QTest::qWait(10);
        QTest::qWait(20);
        EXPECT_FALSE(movie.hasImage());
    }
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(ThumbnailCache::shared().size(), 0);
    OThumbnail::setGenerator({});
}

TEST(Thumbnail, DefaultGeneratorDecodesBoundedAndRejectsJunk) {
    ovra::test::TempDir dir;
    const QString png = QString::fromStdString((dir.path() / "big.png").string());
    QImage big(1200, 600, QImage::Format_RGB32);
    big.fill(Qt::blue);
    ASSERT_TRUE(big.save(png));
    // The bound applies to the longer side and the proportions stay: 1200 by 600 becomes 128 by
    // 64.
    const auto thumb = OThumbnail::defaultGenerator(png, 128);
    ASSERT_TRUE(thumb.has_value());
    EXPECT_EQ(thumb->width(), 128);
    EXPECT_EQ(thumb->height(), 64);
    const QString junk = QString::fromStdString((dir.path() / "fake.jpg").string());
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\necho not an image\n");
    f.close();
    EXPECT_FALSE(OThumbnail::defaultGenerator(junk, 128).has_value());
    EXPECT_FALSE(OThumbnail::defaultGenerator(QString::fromStdString((dir.path() / "missing.png").string()), 128));
}

TEST(Thumbnail, CacheKeepsAtMost800) {
    ThumbnailCache::shared().clear();
    QImage img(2, 2, QImage::Format_ARGB32);
    // The keys are all different, so the 801st insert has to push an entry out.
    for (int i = 0; i < 801; ++i) ThumbnailCache::shared().insert(QStringLiteral("/f/%1.png").arg(i), img);
    EXPECT_EQ(ThumbnailCache::shared().size(), 800);
    ThumbnailCache::shared().clear();
}
