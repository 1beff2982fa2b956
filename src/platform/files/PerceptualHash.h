#pragma once
// A perceptual fingerprint of a picture: the signs of the low frequencies of a 32x32 grey
// DCT (64 bits). Pictures that look alike (resized, re-encoded, slightly cropped) differ in
// few bits. Decoding is bounded: pictures are read scaled down where the format allows, under
// an allocation limit, and anything unreadable yields nothing. Thread-safe.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

class QImage;

namespace ovra {

class PerceptualHash {
public:
    static constexpr int maxDecodeSide = 512;       // decoded size bound where the reader can scale
    static constexpr int allocationLimitMiB = 256;  // decoder memory bound per picture

    explicit PerceptualHash(std::uint64_t bits = 0) : bits_(bits) {}

    // Nothing when the file is not a regular file or cannot be decoded; `error` then says why.
    static std::optional<PerceptualHash> ofFile(const std::filesystem::path& path, std::string* error = nullptr);
    static std::optional<PerceptualHash> ofImage(const QImage& image);

    // Share of differing bits, 0 (identical) to 1.
    float distance(const PerceptualHash& other) const;
    std::uint64_t bits() const { return bits_; }

private:
    std::uint64_t bits_;
};

} // namespace ovra
