#pragma once
// A perceptual fingerprint of a picture: the signs of the low frequencies of a 32x32 grey
// DCT (64 bits), plus an 8x8 colour thumbnail for a second, stricter comparison. Pictures that
// look alike (resized, re-encoded, slightly cropped) differ in few bits and little in colour;
// pictures of similar layout but other colours differ in colour. Decoding is bounded: pictures are read scaled down where the
// format allows, under an allocation limit, and anything unreadable yields nothing. Thread-safe.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

class QImage;

namespace ovra {

class PerceptualHash {
public:
    static constexpr int maxDecodeSide = 512;      // decoded size bound where the reader can scale
    static constexpr int allocationLimitMiB = 256; // decoder memory bound per picture

    static constexpr int colourSide = 8;
    using Colours = std::array<std::uint8_t, colourSide * colourSide * 3>; // rows of R, G, B

    explicit PerceptualHash(std::uint64_t bits = 0, const Colours& colours = {}) : bits_(bits), colours_(colours) {}

    // Nothing when the file is not a regular file or cannot be decoded; `error` then says why.
    static std::optional<PerceptualHash> ofFile(const std::filesystem::path& path, std::string* error = nullptr);
    static std::optional<PerceptualHash> ofImage(const QImage& image);

    // Share of differing bits, 0 (identical) to 1. The bits split at their median, so both
    // sides hold the same number of set bits and distances come in steps of 2/64.
    float distance(const PerceptualHash& other) const;
    // Mean difference of the colour thumbnails, 0 (identical) to 1.
    float colourDistance(const PerceptualHash& other) const;
    std::uint64_t bits() const { return bits_; }
    const Colours& colours() const { return colours_; }

private:
    std::uint64_t bits_;
    Colours colours_;
};

} // namespace ovra
