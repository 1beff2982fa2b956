/*
 * Runs SimilarImagesScanner over real picture files in a temporary folder and checks which ones it
 * groups, which one it keeps and what it reports. Most tests fill a Fixture with synthetic
 * pictures and then call run, which builds a new scanner over the fixture's shared file system and
 * safety fake. Denied paths and file times therefore have to be set before run. Results are
 * compared by path relative to the temporary folder, with the kept picture expected first in its
 * group.
 */
#include "FakeSafetyEngine.h"
#include "SyntheticPicture.h"
#include "domain/ByteCount.h"
#include "infrastructure/cleaning/LocalFileSystemService.h"
#include "infrastructure/scanning/SimilarImagesScanner.h"
#include "platform/files/PerceptualHash.h"
#include "testkit/TempDir.h"

#include <QImage>

#include <gtest/gtest.h>

namespace ovra {
namespace {

namespace fs = std::filesystem;
using test::makePicture;
using test::TempDir;

// ASSERT_TRUE needs a function returning void, and a failure leaves only this helper: the calling
// test goes on. A quality of -1 asks Qt for the format's default.
void save(const QImage& img, const fs::path& p, const char* format, int quality = -1) {
    fs::create_directories(p.parent_path());
    ASSERT_TRUE(img.save(QString::fromStdString(p.native()), format, quality)) << p;
}

// The member fs shares its name with the namespace alias. fs::path still compiles inside the
// struct because a name before :: is looked up only among namespaces and types.
struct Fixture {
    TempDir dir;
    std::shared_ptr<LocalFileSystemService> fs = std::make_shared<LocalFileSystemService>();
    std::shared_ptr<test::FakeSafetyEngine> safety = std::make_shared<test::FakeSafetyEngine>();
    // The default minimum of one byte admits any file that is not empty. The distance threshold is
    // fixed here, so these tests don't move with the scanner's default.
    ScanResult run(std::vector<fs::path> roots, std::int64_t minSize = 1, std::vector<ScanProgress>* reports = nullptr,
                   std::stop_token stop = {}) {
        SimilarImagesScanner scanner(fs, safety, roots, {.minSizeBytes = minSize, .distanceThreshold = 0.28f});
        return scanner.scan(
            [&](const ScanProgress& p) {
                // A null reports pointer means the caller doesn't care about progress; the scanner
                // still gets a callable.
                if (reports) reports->push_back(p);
            },
            stop);
    }
    // Keeps the order of the items, so a comparison also checks which picture comes first.
    // lexically_relative works on the text alone and follows no links.
    std::vector<std::string> names(const ScanResultGroup& g) {
        std::vector<std::string> out;
        for (auto& i : g.items) out.push_back(i.url.lexically_relative(dir.path()).native());
        return out;
    }
};

TEST(SimilarImagesScanner, GroupsLookAlikesAndKeepsTheLargest) {
    Fixture f;
    const QImage a = makePicture(1);
    save(a, f.dir / "pics/a.png", "PNG");
    save(a.scaled(160, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), f.dir / "pics/small.jpg", "JPG", 80);
    // Same picture at full size with an upper-case extension: it joins the set only if the
    // extension is matched without regard to case.
    save(a, f.dir / "pics/LOUD.JPG", "JPG", 50);
    save(makePicture(2), f.dir / "pics/other.png", "PNG");
    save(makePicture(3), f.dir / "pics/third.png", "PNG");
    // The same picture as third.png. Were the denial ignored, the two would form a second group
    // and the count of one below would fail.
    save(makePicture(3), f.dir / "pics/denied.png", "PNG");
    f.safety->denied.insert(f.dir / "pics/denied.png");
    // Has an image extension but can't be decoded, so it counts as a candidate in the progress and
    // joins no group.
    f.dir.write("pics/broken.jpg", "\xff\xd8 not a picture");
    f.dir.write("pics/notes.txt", std::string(100000, 'x'));
    fs::create_directories(f.dir / "more");
    // A second name for the same file, not a second copy. Treating it as a separate picture would
    // pair it with other.png and promise space that deleting one name doesn't free.
    fs::create_hard_link(f.dir / "pics/other.png", f.dir / "more/other-link.png");

    std::vector<ScanProgress> reports;
    // Overlapping roots: nothing is met twice.
    const auto result = f.run({f.dir / "pics", f.dir.path()}, 1, &reports);
    EXPECT_EQ(result.moduleID, ModuleID::similarImages);
    ASSERT_EQ(result.groups.size(), 1u);
    const auto& g = result.groups[0];
    EXPECT_EQ(f.names(g), (std::vector<std::string>{"pics/a.png", "pics/LOUD.JPG", "pics/small.jpg"}));
    EXPECT_EQ(g.id, "sim-" + (f.dir / "pics/a.png").native());
    EXPECT_EQ(g.title, "a.png · 3 张相似");
    // Only the two offered files count towards the space to free; the kept item 0 is left out. The
    // sizes are summed before formatting, so rounding happens once.
    EXPECT_EQ(g.description, "可释放约 " + formattedBytes(g.items[1].size + g.items[2].size) + "（保留最大的一张）");
    EXPECT_EQ(g.systemImage, "photo.on.rectangle.angled");
    EXPECT_EQ(g.safety, SafetyLevel::caution);
    EXPECT_FALSE(g.items[0].isSelected);
    EXPECT_EQ(g.items[0].note, std::optional<std::string>("建议保留（最大）"));
    EXPECT_TRUE(g.items[1].isSelected && g.items[2].isSelected);
    EXPECT_FALSE(g.items[1].note);
    EXPECT_EQ(g.selectedSize(), g.items[1].size + g.items[2].size);

    // Six candidates (three of the set, other, third, broken); progress rises to 1.
    ASSERT_EQ(reports.size(), 6u);
    EXPECT_EQ(reports.back().fraction, 1.0);
}

// B is alike to A and to C, but A and C are not alike: a set never holds both A and C, in
// whatever order the walk meets them (as a chain through B would).
TEST(SimilarImagesScanner, AChainOfLookAlikesIsNotOneSet) {
    Fixture f;
    // Derived from the scanner's own threshold so that the pictures follow a change of it. The
    // cast drops the fraction; the assertions further down prove that one step stays under the
    // limit and two don't.
    const QImage a = makePicture(11);
    // The same picture, ever warmer: each step stays within the colour test, two steps do not.
    const int step = static_cast<int>(SimilarImagesScanner::colourThreshold * 255 * 0.7f * 2);
    // Adds the full amount to red, half to green and nothing to blue: with by = 20, (100, 100,
    // 100) becomes (120, 110, 100). The clamp stops bright pixels from wrapping round to dark
    // ones.
    auto warmer = [&](int by) {
        // RGB32 holds one QRgb per pixel, which the cast of the scan line below depends on. The
        // changes go to this copy, and a stays as it was.
        QImage out = a.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < out.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x)
                line[x] =
                    qRgb(std::clamp(qRed(line[x]) + by, 0, 255), std::clamp(qGreen(line[x]) + by / 2, 0, 255), qBlue(line[x]));
        }
        return out;
    };
    const QImage b = warmer(step), c = warmer(2 * step);
    const auto ha = *PerceptualHash::ofImage(a), hb = *PerceptualHash::ofImage(b), hc = *PerceptualHash::ofImage(c);
    // All three pairs pass the shape test, A with C included, so colour alone is what can separate
    // them.
    for (const auto& [x, y] : {std::pair{ha, hb}, std::pair{hb, hc}, std::pair{ha, hc}})
        ASSERT_LT(x.distance(y), SimilarImagesScanner::defaultDistanceThreshold);
    ASSERT_LT(ha.colourDistance(hb), SimilarImagesScanner::colourThreshold);
    ASSERT_LT(hb.colourDistance(hc), SimilarImagesScanner::colourThreshold);
    ASSERT_GE(ha.colourDistance(hc), SimilarImagesScanner::colourThreshold);

    for (const auto& order : {std::vector<std::string>{"1.png", "2.png", "3.png"}, {"2.png", "1.png", "3.png"}}) {
        // A fresh folder for each order keeps the first round's files out of the second. The
        // fixture lends only its services here.
        TempDir dir;
        save(a, dir / ("a-" + order[0]), "PNG");
        save(b, dir / ("b-" + order[1]), "PNG");
        save(c, dir / ("c-" + order[2]), "PNG");
        const auto result = f.run({dir.path()});
        ASSERT_EQ(result.groups.size(), 1u);
        const auto& items = result.groups[0].items;
        ASSERT_EQ(items.size(), 2u);
        // The first letter of a file name tells which picture it holds, so a-1.png gives "a".
        // Either partner for B is accepted, in either order; "ac" is not.
        const std::string pair = items[0].url.filename().native().substr(0, 1) + items[1].url.filename().native().substr(0, 1);
        EXPECT_TRUE(pair == "ab" || pair == "ba" || pair == "bc" || pair == "cb") << pair;
    }
}

// Of byte-identical pictures the one kept is the one a user keeps of equal files: a name
// marked as a copy, a deeper or a newer file is offered, never the original.
TEST(SimilarImagesScanner, EqualPicturesKeepTheOriginal) {
    using namespace std::chrono_literals;
    struct Case {
        std::vector<std::pair<std::string, int>> files; // relative path, age in hours; the one kept first
    };
    // The cases rank the rules. In the first, the unmarked name wins although it is the newest and
    // lies deeper than DSC_0002 (1).png. In the second, the shallower file wins although it is 7
    // hours newer. In the third the depth is equal and the older file wins, 5 hours against 1.
    const Case cases[] = {
        {{{"图片/原图/DSC_0002.png", 0}, {"备份/DSC_0002 (副本).png", 5}, {"DSC_0002 (1).png", 5}}},
        {{{"Pictures/IMG.png", 2}, {"Pictures/old/IMG.png", 9}}},
        {{{"a/IMG.png", 5}, {"bb/IMG.png", 1}}},
    };
    const QImage picture = makePicture(6);
    for (const auto& c : cases) {
        Fixture f;
        save(picture, f.dir / c.files.front().first, "PNG");
        for (const auto& [rel, age] : c.files) {
            if (rel != c.files.front().first) {
                fs::create_directories((f.dir / rel).parent_path());
                fs::copy_file(f.dir / c.files.front().first, f.dir / rel);
            }
            // Set after the copy, since writing a file gives it a new time. A greater age means an
            // earlier time: age 5 gives hour 499995 of the file clock, age 0 gives hour 500000.
            fs::last_write_time(f.dir / rel, fs::file_time_type(std::chrono::hours(500000 - age)));
        }
        const auto result = f.run({f.dir.path()});
        ASSERT_EQ(result.groups.size(), 1u) << c.files.front().first;
        const auto names = f.names(result.groups[0]);
        ASSERT_EQ(names.size(), c.files.size());
        EXPECT_EQ(names.front(), c.files.front().first);
        EXPECT_FALSE(result.groups[0].items.front().isSelected);
        for (std::size_t i = 1; i < names.size(); ++i) EXPECT_TRUE(result.groups[0].items[i].isSelected) << names[i];
    }
}

TEST(SimilarImagesScanner, MinimumSizeIsInclusive) {
    Fixture f;
    save(makePicture(4), f.dir / "x.png", "PNG");
    // A byte copy has exactly the same size, so both files pass at size and both drop out at size
    // + 1.
    fs::copy_file(f.dir / "x.png", f.dir / "y.png");
    const auto size = static_cast<std::int64_t>(fs::file_size(f.dir / "x.png"));
    EXPECT_EQ(f.run({f.dir.path()}, size).groups.size(), 1u);
    EXPECT_TRUE(f.run({f.dir.path()}, size + 1).groups.empty());
}

TEST(SimilarImagesScanner, NothingToFindOrStoppedGivesNoGroups) {
    Fixture f;
    std::vector<ScanProgress> reports;
    EXPECT_TRUE(f.run({}, 1, &reports).groups.empty());
    EXPECT_TRUE(f.run({f.dir / "missing"}, 1, &reports).groups.empty());
    // Neither an empty list of roots nor a missing root may produce a progress report.
    EXPECT_TRUE(reports.empty());

    save(makePicture(5), f.dir / "x.png", "PNG");
    fs::copy_file(f.dir / "x.png", f.dir / "y.png");
    std::stop_source source;
    // Requested before the scan starts. The same pair of files without the stop would form a
    // group, so the empty result comes from the token.
    source.request_stop();
    EXPECT_TRUE(f.run({f.dir.path()}, 1, nullptr, source.get_token()).groups.empty());
}

TEST(SimilarImagesScanner, DefaultRootsAreTheUsersPictureFolders) {
    // Works with null services because neither the constructor nor roots() may use them.
    SimilarImagesScanner scanner(nullptr, nullptr);
    const fs::path home = std::getenv("HOME");
    EXPECT_EQ(scanner.roots(), (std::vector<fs::path>{home / "Pictures", home / "Desktop", home / "Downloads"}));
    EXPECT_TRUE(SimilarImagesScanner::hasImageExtension("/a/B.HEIC"));
    // Here jpg is the whole file name, without a dot, so there is no extension to match.
    EXPECT_FALSE(SimilarImagesScanner::hasImageExtension("/a/jpg"));
    EXPECT_FALSE(SimilarImagesScanner::hasImageExtension("/a/b.svg"));
}

} // namespace
} // namespace ovra
