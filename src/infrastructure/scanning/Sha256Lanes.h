#pragma once
// SHA-256 of up to sixteen messages at once, each in its own lane of the vector registers. One
// message alone costs about ten cycles a byte on a processor without SHA instructions (each
// round depends on the one before); sixteen side by side cost little more than one. On a
// processor with SHA instructions each lane goes through OpenSSL's block function instead,
// which is faster still. The digests are those of Sha256.
#include "infrastructure/scanning/Sha256.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace ovra {

class Sha256Lanes {
public:
    static constexpr std::size_t width = 16;
    static constexpr std::size_t blockSize = 64;

    // How the lanes are computed: side by side in vector registers, or one after another through
    // OpenSSL's block function.
    enum class Way { vectors, library };
    // The faster way on this processor: the library's where it has SHA instructions.
    static Way fastest();

    explicit Sha256Lanes(Way way = fastest());
    // The lanes worth filling: all of them in vectors, where they run side by side; one through
    // the library, where they run one after another and more of them would only cut each
    // message's reads smaller.
    std::size_t used() const;
    ~Sha256Lanes();
    Sha256Lanes(const Sha256Lanes&) = delete;
    Sha256Lanes& operator=(const Sha256Lanes&) = delete;

    // A new message in `lane`.
    void start(std::size_t lane);
    // Adds `blocks` whole blocks to the message of each lane whose bit is set in `active`, read
    // from data[lane]; the other lanes' pointers are not read.
    void update(const std::array<const unsigned char*, width>& data, std::uint32_t active, std::size_t blocks);
    // Adds the last `length` bytes of the message in `lane` and returns its digest; the lane is
    // then free for a new message.
    Sha256::Digest finish(std::size_t lane, const unsigned char* tail, std::size_t length);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace ovra
