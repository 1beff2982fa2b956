/*
 * Checks that a perceptual hash keeps altered copies of a picture close and unrelated pictures
 * apart, and that hashing from a file yields nothing for damaged, oversized, special or missing
 * files. Pictures are drawn from a seed, so no image fixtures are needed; both tests use them, and
 * the in-memory one also recompresses them. Distances are judged against one threshold: a copy
 * must fall strictly below it, while an unrelated picture must reach it.
 */
#include "platform/files/PerceptualHash.h"
#include "testkit/TempDir.h"

#include <QBuffer>
#include <QImage>

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>

namespace ovra {
namespace {

namespace fs = std::filesystem;
// The threshold the similar-images scan uses.
constexpr float kThreshold = 0.28f;

// A photo-like picture: a few soft coloured blobs over a gradient, with fine noise.
QImage makePicture(unsigned seed, int w = 320, int h = 240) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    struct Blob {
        double x, y, r, cr, cg, cb;
    };
    std::vector<Blob> blobs;
    // The order of the draws decides the picture, so adding or moving one changes every picture
    // and the distances measured. Braces evaluate their items left to right, which fixes that
    // order within a blob. At width 320 a radius lies between 25.6 and 105.6 pixels.
    for (int i = 0; i < 7; ++i)
        blobs.push_back(
            {unit(rng) * w, unit(rng) * h, (0.08 + unit(rng) * 0.25) * w, unit(rng) * 255, unit(rng) * 255, unit(rng) * 255});
    const double gx = unit(rng) - 0.5, gy = unit(rng) - 0.5;
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            double r = 128 + 100 * gx * x / w, g = 128 + 100 * gy * y / h, b = 128;
            for (const auto& bl : blobs) {
                // Distance is measured in blob radii: at the centre k is 1 and the blob's colour
                // replaces what was there, one radius out k is about 0.37. Later blobs therefore
                // cover earlier ones.
                const double d2 = ((x - bl.x) * (x - bl.x) + (y - bl.y) * (y - bl.y)) / (bl.r * bl.r);
                const double k = std::exp(-d2);
                r = r * (1 - k) + bl.cr * k;
                g = g * (1 - k) + bl.cg * k;
                b = b * (1 - k) + bl.cb * k;
            }
            // One offset between -6 and 6 serves all three channels, so the noise changes
            // brightness and not hue. The clamp matters because qRgb keeps only the low eight
            // bits: 260 would become 4.
            const double n = (unit(rng) - 0.5) * 12;
            line[x] = qRgb(std::clamp(int(r + n), 0, 255), std::clamp(int(g + n), 0, 255), std::clamp(int(b + n), 0, 255));
        }
    }
    return img;
}

QImage reencoded(const QImage& img, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format, quality);
    return QImage::fromData(bytes, format);
}

TEST(PerceptualHash, CopiesMatchAndOtherPicturesDoNot) {
    // Seeds 100 to 129 stay clear of the originals' seeds 1 to 6, so no original meets itself
    // here.
    std::vector<PerceptualHash> others;
    for (unsigned other = 100; other < 130; ++other) others.push_back(*PerceptualHash::ofImage(makePicture(other)));
    float worstCopy = 0, closestOther = 1;
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        const QImage original = makePicture(seed);
        const auto hash = *PerceptualHash::ofImage(original);
        // Every variant keeps the 4:3 shape, the 304 x 228 crop included, so ignoring the aspect
        // ratio stretches nothing.
        const QImage variants[] = {
            original.scaled(160, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
            original.scaled(640, 480, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
            reencoded(original, "JPG", 30),
            reencoded(original.scaled(200, 150, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), "JPG", 70),
            original.copy(8, 6, 304, 228), // 5 % cropped
        };
        for (const auto& v : variants) {
            const float d = hash.distance(*PerceptualHash::ofImage(v));
            worstCopy = std::max(worstCopy, d);
            EXPECT_LT(d, kThreshold) << "seed " << seed;
        }
        for (const auto& o : others) {
            closestOther = std::min(closestOther, hash.distance(o));
            EXPECT_GE(hash.distance(o), kThreshold) << "seed " << seed;
        }
    }
    // Recorded even when the test passes, so the report shows how much room is left on either side
    // of the threshold.
    RecordProperty("worstCopy", std::to_string(worstCopy));
    RecordProperty("closestOther", std::to_string(closestOther));
}

TEST(PerceptualHash, FilesDecodeBoundedAndBadOnesYieldNothing) {
    test::TempDir t;
    const QImage picture = makePicture(7, 800, 600);
    ASSERT_TRUE(picture.save(QString::fromStdString((t / "big.jpg").native()), "JPG", 85));
    ASSERT_TRUE(picture.save(QString::fromStdString((t / "same.png").native()), "PNG"));
    // These bytes are not valid UTF-8 and would not survive a trip through QString, hence the copy
    // by path instead of a save through Qt.
    const fs::path odd = t / "\xff\xfe odd name.jpg";
    fs::copy_file(t / "big.jpg", odd);
    const auto jpg = PerceptualHash::ofFile(t / "big.jpg");
    const auto png = PerceptualHash::ofFile(t / "same.png");
    ASSERT_TRUE(jpg && png);
    EXPECT_LT(jpg->distance(*png), kThreshold);
    EXPECT_TRUE(PerceptualHash::ofFile(odd));

    std::string error;
    // The opening bytes are those of a JPEG, so a look at the signature alone would accept this
    // file.
    t.write("broken.jpg", "\xff\xd8\xff\xe0 not really a jpeg");
    EXPECT_FALSE(PerceptualHash::ofFile(t / "broken.jpg", &error));
    EXPECT_FALSE(error.empty());
    // A PNG header that claims 60000 x 60000 pixels: refused by the allocation limit.
    const unsigned char header[] = {0x89, 'P',  'N',  'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 'I',  'H',  'D',  'R', 0,
                                    0,    0xea, 0x60, 0,   0,    0xea, 0x60, 8,    2, 0, 0, 0,  0x00, 0x00, 0x00, 0x00};
    // The length is passed explicitly because the header contains zero bytes, at the first of
    // which a plain C string would end.
    t.write("huge.png", std::string(reinterpret_cast<const char*>(header), sizeof header));
    EXPECT_FALSE(PerceptualHash::ofFile(t / "huge.png"));
    // Opening a pipe for reading normally waits for a writer, and none ever comes here: a reader
    // that did so would hang the test.
    ASSERT_EQ(::mkfifo((t / "fifo.jpg").c_str(), 0644), 0);
    EXPECT_FALSE(PerceptualHash::ofFile(t / "fifo.jpg"));
    EXPECT_FALSE(PerceptualHash::ofFile(t / "missing.jpg"));
}

} // namespace
} // namespace ovra
