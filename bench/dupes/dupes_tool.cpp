// The Ovra side of bench/compare_dupes.py for pictures: runs the similar-pictures scanner over
// one folder, wired as the app wires it (the local file-system service and the default safety
// engine), and prints the sets the way jdupes does: one path a line, a blank line after each
// set. Also generates the picture set. (duplicates_tool does the same for duplicates.)
//
//   dupes_tool similar <folder>
//   dupes_tool pictures <folder> [families] [strangers]
#include "../../tests/infrastructure/SyntheticPicture.h"
#include "common/Paths.h"
#include "domain/DefaultSafetyEngine.h"
#include "infrastructure/cleaning/LocalFileSystemService.h"
#include "infrastructure/scanning/SimilarImagesScanner.h"

#include <QCoreApplication>
#include <QImage>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

using namespace ovra;
namespace fs = std::filesystem;

namespace {

void print(const ScanResult& result) {
    std::string out;
    for (const auto& g : result.groups) {
        for (const auto& item : g.items) out.append(item.url.native()).push_back('\n');
        out.push_back('\n');
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}

bool save(const QImage& img, const fs::path& path, const char* format, int quality) {
    return img.save(QString::fromStdString(path.native()), format, quality);
}

QImage scaledBy(const QImage& img, double factor) {
    return img.scaled(static_cast<int>(img.width() * factor), static_cast<int>(img.height() * factor), Qt::IgnoreAspectRatio,
                      Qt::SmoothTransformation);
}

// Each family: an original and seven copies that are resized, re-encoded or slightly cropped
// (and combinations), named f<family>-<copy>; strangers (s<n>) belong to no family and are
// drawn the same way, so that some look alike at a glance.
int makePictures(const fs::path& dir, int families, int strangers) {
    fs::create_directories(dir);
    constexpr int width = 1024, height = 768;
    std::atomic<int> next{0}, failures{0};
    auto work = [&] {
        for (int n = next++; n < families + strangers; n = next++) {
            const bool stranger = n >= families;
            const unsigned seed = 1000u + static_cast<unsigned>(n);
            const QImage original = test::makePicture(seed, width, height, 9 + n % 5, 12);
            char name[32];
            if (stranger) {
                std::snprintf(name, sizeof name, "s%04d.jpg", n - families);
                failures += !save(original, dir / name, "JPG", 88);
                continue;
            }
            const fs::path base = dir / ("f" + std::to_string(n));
            auto file = [&](int copy, const char* ext) { return fs::path(base.native() + "-" + std::to_string(copy) + ext); };
            const QImage crop4 = original.copy(width * 4 / 100, height * 4 / 100, width * 92 / 100, height * 92 / 100);
            const QImage crop7 = original.copy(width * 7 / 100, height * 3 / 100, width * 90 / 100, height * 95 / 100);
            failures += !save(original, file(0, ".jpg"), "JPG", 92);
            failures += !save(scaledBy(original, 0.5), file(1, ".jpg"), "JPG", 85);
            failures += !save(scaledBy(original, 0.25), file(2, ".png"), "PNG", -1);
            failures += !save(original, file(3, ".jpg"), "JPG", 35);
            failures += !save(crop4, file(4, ".jpg"), "JPG", 85);
            failures += !save(scaledBy(crop7, 0.75), file(5, ".jpg"), "JPG", 70);
            failures += !save(scaledBy(original, 1.5), file(6, ".jpg"), "JPG", 80);
            failures += !save(scaledBy(crop4, 0.4), file(7, ".png"), "PNG", -1);
        }
    };
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back(work);
    threads.clear();
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: dupes_tool similar|pictures <folder> [families] [strangers]\n";
        return 2;
    }
    const std::string mode = argv[1];
    const fs::path folder = argv[2];
    auto service = std::make_shared<LocalFileSystemService>();
    QCoreApplication app(argc, argv);
    if (mode == "similar") {
        SimilarImagesScanner scanner(service, std::make_shared<DefaultSafetyEngine>(homeFolder()), std::vector<fs::path>{folder},
                                     {.minSizeBytes = 1});
        print(scanner.scan({}));
        return 0;
    }
    if (mode == "pictures") return makePictures(folder, argc > 3 ? std::stoi(argv[3]) : 200, argc > 4 ? std::stoi(argv[4]) : 400);
    std::cerr << "unknown mode " << mode << "\n";
    return 2;
}
