/*
 * Checks which file names KeptCopyRank counts as marked copies, and which of several paths sorts
 * first as the one to keep. The order cases build ranks from a path and an optional modification
 * time, then rely on the ranks' own comparison through std::sort.
 */
#include "infrastructure/scanning/KeptCopyRank.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace ovra {
namespace {

using namespace std::chrono_literals;

TEST(KeptCopyRank, NamesMarkedAsCopies) {
    struct Case {
        const char* name;
        bool marked;
    };
    const Case cases[] = {
        {"DSC_0002 (副本).png", true}, {"DSC_0002 - 副本.png", true},
        {"照片 拷贝.jpg", true},       {"photo (1).jpg", true},
        {"photo(12).JPG", true},       {"照片（2）.jpg", true},
        {"photo (3) .jpg", true},      {"Copy of report.pdf", true},
        {"report - Copy.pdf", true},   {"REPORT COPY 2.pdf", true},
        {"report (copy).pdf", true},   {"report_copy.pdf", true},
        {"Bericht - Kopie.pdf", true}, {"rapport - copie.pdf", true},
        {"informe - Copia.pdf", true}, {"relatório - Cópia.pdf", true},
        {"отчёт - Копия.pdf", true},   {"報告 - コピー.png", true},
        {"사진 - 복사본.png", true},   {"DSC_0002.png", false},
        {"copyright.txt", false},      {"scopy.png", false},
        {"photo (a).jpg", false},      {"photo ().jpg", false},
        {"IMG_0001.jpg", false},       {"photo (1).jpg.part", false},
        {"kopieren.txt", false},       {"\xff\xfe copy.bin", true},
    };
    for (const auto& c : cases) EXPECT_EQ(KeptCopyRank::isCopyMarkedName(c.name), c.marked) << c.name;
}

// Each case lists paths with their ages, the one to keep first; every order of the input
// sorts to it.
TEST(KeptCopyRank, OrdersTheCopyToKeepFirst) {
    const WallTime t0 = WallTime() + 1000h;
    struct File {
        const char* path;
        std::optional<WallTime> modified;
    };
    struct Case {
        const char* why;
        std::vector<File> files; // in the order wanted
    };
    // Winners are often worse on a later criterion, which proves the precedence: /h/a.png is an
    // hour newer than its rivals yet stays because it is shallower. In the shorter-path case
    // /h/文件/a has 7 characters but 11 bytes against 8 for /h/abc/a, so length has to be counted in
    // characters.
    const std::vector<Case> cases = {
        {"a copy-marked name goes, whatever its depth and age",
         {{"/h/图片/原图/DSC_0002.png", t0 + 1h}, {"/h/DSC_0002 (1).png", t0}, {"/h/备份/DSC_0002 (副本).png", t0}}},
        {"the deeper goes", {{"/h/a.png", t0 + 1h}, {"/h/x/a.png", t0}, {"/h/x/y/a.png", t0}}},
        {"the newer goes at equal depth", {{"/h/longer-name/a.png", t0}, {"/h/b/a.png", t0 + 1s}}},
        {"an unknown age counts as the newest", {{"/h/longer-name/a.png", t0}, {"/h/b/a.png", std::nullopt}}},
        {"then the shorter path as read", {{"/h/文件/a", t0}, {"/h/abc/a", t0}}},
        {"then the bytes", {{"/h/a/f", t0}, {"/h/b/f", t0}, {"/h/c/f", t0}}},
    };
    for (const auto& c : cases) {
        std::vector<KeptCopyRank> ranks;
        for (const auto& f : c.files) ranks.push_back(KeptCopyRank::of(f.path, f.modified));
        std::vector<std::size_t> order(ranks.size());
        // next_permutation visits every order only when it starts from the ascending one; three
        // files give six.
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        do {
            std::vector<KeptCopyRank> shuffled;
            for (auto i : order) shuffled.push_back(ranks[i]);
            std::sort(shuffled.begin(), shuffled.end());
            std::vector<std::string> got, want;
            for (const auto& r : shuffled) got.push_back(r.path);
            for (const auto& f : c.files) want.push_back(f.path);
            EXPECT_EQ(got, want) << c.why;
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

} // namespace
} // namespace ovra
