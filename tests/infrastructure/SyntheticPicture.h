#pragma once
// Photo-like pictures for the similar-images tests and benchmark: soft coloured blobs over a
// gradient, with fine noise. The same seed always gives the same picture.
#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace ovra::test {

// `noise` is the spread of the per-pixel noise in levels; 0 draws none.
inline QImage makePicture(unsigned seed, int w = 320, int h = 240, int blobCount = 7, int noise = 10) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<std::array<double, 6>> blobs;
    for (int i = 0; i < blobCount; ++i)
        blobs.push_back(
            {unit(rng) * w, unit(rng) * h, (0.08 + unit(rng) * 0.25) * w, unit(rng) * 255, unit(rng) * 255, unit(rng) * 255});
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double c[3] = {128.0 * x / w + 64, 128.0 * y / h + 64, 128};
            for (const auto& b : blobs) {
                const double k = std::exp(-((x - b[0]) * (x - b[0]) + (y - b[1]) * (y - b[1])) / (b[2] * b[2]));
                for (int j = 0; j < 3; ++j) c[j] = c[j] * (1 - k) + b[3 + j] * k;
            }
            const int n = noise ? static_cast<int>((unit(rng) - 0.5) * noise) : 0;
            img.setPixel(
                x, y,
                qRgb(std::clamp(int(c[0]) + n, 0, 255), std::clamp(int(c[1]) + n, 0, 255), std::clamp(int(c[2]) + n, 0, 255)));
        }
    return img;
}

} // namespace ovra::test
