/*
 * Turns a picture into a 64-bit pattern hash and a small colour thumbnail, and measures how far
 * two such results lie apart. A file is opened and checked by descriptor, decoded at a bounded
 * size and handed to the image path, which shrinks it to one 32x32 picture. Both the frequency
 * transform and the thumbnail are computed from that picture in a single pass over its pixels. The
 * cosine table is the one piece of shared state, and it is constant once built.
 */
#include "platform/files/PerceptualHash.h"

#include "common/OwnedFd.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ovra {

namespace {

constexpr int N = 32;
constexpr int K = 8;

// cos((2x+1) u pi / 2N), computed once.
const std::array<std::array<double, N>, K>& cosines() {
    // A function-local static is initialised once even when several threads arrive together, so
    // concurrent hashing needs no lock.
    static const auto table = [] {
        std::array<std::array<double, N>, K> t{};
        for (int u = 0; u < K; ++u)
            for (int x = 0; x < N; ++x) t[u][x] = std::cos((2.0 * x + 1.0) * u * M_PI / (2.0 * N));
        return t;
    }();
    return table;
}

} // namespace

std::optional<PerceptualHash> PerceptualHash::ofImage(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    // The aspect ratio is dropped on purpose: every picture lands on the same grid, so
    // coefficients and thumbnail cells of two pictures line up one to one.
    const QImage small =
        image.convertToFormat(QImage::Format_ARGB32).scaled(N, N, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (small.isNull()) return std::nullopt;
    std::array<std::array<double, N>, N> grey{};
    // The colour thumbnail averages blocks of the same small picture, with the same rule for
    // transparency.
    constexpr int block = N / colourSide;
    std::array<double, colourSide * colourSide * 3> colourSums{};
    for (int y = 0; y < N; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(small.constScanLine(y));
        for (int x = 0; x < N; ++x) {
            // Transparent areas count as white, as the picture would be shown.
            const QRgb p = line[x];
            // Alpha 51 gives a = 0.2, so a black pixel counts as 0 * 0.2 + 255 * 0.8 = 204.
            const double a = qAlpha(p) / 255.0;
            const double g = 0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p);
            grey[y][x] = g * a + 255.0 * (1.0 - a);
            // Integer division groups 4x4 pixels into a cell of three channels: y = 5, x = 9 is
            // row 1, column 2, so its red sum is at (1 * 8 + 2) * 3 = 30.
            const int cell = ((y / block) * colourSide + x / block) * 3;
            colourSums[cell] += qRed(p) * a + 255.0 * (1.0 - a);
            colourSums[cell + 1] += qGreen(p) * a + 255.0 * (1.0 - a);
            colourSums[cell + 2] += qBlue(p) * a + 255.0 * (1.0 - a);
        }
    }
    Colours colours{};
    // Each sum covers 16 pixels. The clamp keeps a rounding excess from wrapping in the cast to a
    // byte.
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = static_cast<std::uint8_t>(std::clamp(std::lround(colourSums[i] / (block * block)), 0L, 255L));
    const auto& c = cosines();
    // Separable DCT: rows first, then the K lowest frequencies of the columns.
    std::array<std::array<double, K>, N> rows{};
    // Splitting the transform takes 32*8*32 + 8*8*32 = 10240 multiplications instead of 64*1024 =
    // 65536. No scale factors are applied, so coefficient 0 is the plain sum of the grey values.
    for (int y = 0; y < N; ++y)
        for (int u = 0; u < K; ++u) {
            double s = 0;
            for (int x = 0; x < N; ++x) s += grey[y][x] * c[u][x];
            rows[y][u] = s;
        }
    std::array<double, K * K> coeffs{};
    for (int v = 0; v < K; ++v)
        for (int u = 0; u < K; ++u) {
            double s = 0;
            for (int y = 0; y < N; ++y) s += rows[y][u] * c[v][y];
            coeffs[v * K + u] = s;
        }
    // The median of the AC terms splits the bits; the DC term only carries brightness.
    std::array<double, K * K - 1> ac{};
    std::copy(coeffs.begin() + 1, coeffs.end(), ac.begin());
    // nth_element reorders its input, hence the copy: coeffs must keep its order for the bit
    // positions. Of 63 values, index 31 is the middle one.
    std::nth_element(ac.begin(), ac.begin() + ac.size() / 2, ac.end());
    const double median = ac[ac.size() / 2];
    std::uint64_t bits = 0;
    // Bit v * 8 + u belongs to coefficient (v, u), so v = 1, u = 2 sets bit 10. A value equal to
    // the median leaves its bit clear; an all-black picture therefore gives 0.
    for (int i = 0; i < K * K; ++i)
        if (coeffs[i] > median) bits |= std::uint64_t{1} << i;
    return PerceptualHash(bits, colours);
}

std::optional<PerceptualHash> PerceptualHash::ofFile(const std::filesystem::path& path, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<PerceptualHash> {
        if (error) *error = why;
        return std::nullopt;
    };
    // Opened here so that names in any encoding work and a FIFO never blocks the decoder.
    OwnedFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd) return fail(std::strerror(errno));
    struct stat st;
    // Checking the open descriptor rather than the path ensures that the file examined is the one
    // decoded.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return fail("not a regular file");
    QFile file;
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return fail(file.errorString().toStdString());
    fd.release(); // the QFile closes it now
    QImageReader reader(&file);
    reader.setAllocationLimit(allocationLimitMiB);
    const QSize size = reader.size();
    // A 4000x3000 picture is read as 512x384, and smaller ones are not enlarged. Without a known
    // size or scaling support the full picture is decoded, with the allocation limit as the bound.
    if (size.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize) &&
        std::max(size.width(), size.height()) > maxDecodeSide)
        reader.setScaledSize(size.scaled(maxDecodeSide, maxDecodeSide, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull()) return fail(reader.errorString().toStdString());
    return ofImage(image);
}

// The sum is at most 192 * 255 = 48960, well within int. A difference of 51 in every byte gives
// 0.2.
float PerceptualHash::colourDistance(const PerceptualHash& other) const {
    int sum = 0;
    for (std::size_t i = 0; i < colours_.size(); ++i) sum += std::abs(int(colours_[i]) - int(other.colours_[i]));
    return static_cast<float>(sum) / (255.0f * static_cast<float>(colours_.size()));
}

// XOR leaves a set bit wherever the hashes disagree: 16 such bits give 0.25.
float PerceptualHash::distance(const PerceptualHash& other) const {
    return static_cast<float>(std::popcount(bits_ ^ other.bits_)) / 64.0f;
}

} // namespace ovra
