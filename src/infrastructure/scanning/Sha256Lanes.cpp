#include "infrastructure/scanning/Sha256Lanes.h"

#include "platform/crypto/CryptoLibrary.h"

#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace ovra {

namespace {

constexpr std::uint32_t initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr std::uint32_t rounds[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5, 0xd807aa98, 0x12835b01,
    0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc,
    0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147,
    0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116, 0x1e376c08,
    0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208,
    0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::size_t width = Sha256Lanes::width;

// One 32-bit word of every lane.
using Lanes = std::uint32_t __attribute__((vector_size(4 * width)));

#define OVRA_ROTR(x, n) (((x) >> (n)) | ((x) << (32 - (n))))

// One step of turning sixteen rows of sixteen words into their columns: step k swaps bit k of
// the row with bit k of the column, so the four steps swap the two. Of a row x with bit k clear
// and its partner y (the row with bit k set), `low` takes the words whose column has bit k clear
// from x and the partner's words from y; `high` the rest.
static_assert(width == 16, "the shuffles below name sixteen words");
#define OVRA_LOW(c) (((c)&s) == 0 ? (c) : 16 + (c)-s)
#define OVRA_HIGH(c) (((c)&s) == 0 ? (c) + s : 16 + (c))
#define OVRA_SIXTEEN(f) f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7), f(8), f(9), f(10), f(11), f(12), f(13), f(14), f(15)
template <int k>
[[gnu::always_inline]] inline void transposeStep(Lanes* w) {
    constexpr int s = 1 << k;
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) {
        if (i & s) continue;
        const Lanes x = w[i], y = w[i + s];
        w[i] = __builtin_shufflevector(x, y, OVRA_SIXTEEN(OVRA_LOW));
        w[i + s] = __builtin_shufflevector(x, y, OVRA_SIXTEEN(OVRA_HIGH));
    }
}
#undef OVRA_SIXTEEN
#undef OVRA_HIGH
#undef OVRA_LOW

// Compiled for the widest vectors the processor has, chosen when the program starts.
#if defined(__x86_64__)
#define OVRA_WIDEST_VECTORS __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define OVRA_WIDEST_VECTORS
#endif

// `blocks` blocks of every lane into `state` (word i of lane l at state[i][l]), from data[l],
// one block after another (stride[l] is 64, or 0 for a lane that only repeats a block).
OVRA_WIDEST_VECTORS void compressLanes(std::uint32_t (*state)[width], const unsigned char* const* data, const std::size_t* stride,
                                       std::size_t blocks) {
    Lanes h[8];
    for (int i = 0; i < 8; ++i) std::memcpy(&h[i], state[i], sizeof(Lanes));
    for (std::size_t b = 0; b < blocks; ++b) {
        // Each lane's block as a row, the rows turned into columns: w[t] holds word t of every
        // lane, its bytes swapped (the words of a block are big-endian).
        Lanes w[16];
        for (std::size_t l = 0; l < width; ++l) std::memcpy(&w[l], data[l] + b * stride[l], sizeof(Lanes));
        transposeStep<0>(w);
        transposeStep<1>(w);
        transposeStep<2>(w);
        transposeStep<3>(w);
        for (auto& word : w) word = (OVRA_ROTR(word, 8) & 0xff00ff00u) | (OVRA_ROTR(word, 24) & 0x00ff00ffu);
        Lanes a = h[0], b1 = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
#pragma GCC unroll 64
        for (int t = 0; t < 64; ++t) {
            if (t >= 16) {
                const Lanes w15 = w[(t - 15) & 15], w2 = w[(t - 2) & 15];
                const Lanes s0 = OVRA_ROTR(w15, 7) ^ OVRA_ROTR(w15, 18) ^ (w15 >> 3);
                const Lanes s1 = OVRA_ROTR(w2, 17) ^ OVRA_ROTR(w2, 19) ^ (w2 >> 10);
                w[t & 15] += s0 + s1 + w[(t - 7) & 15];
            }
            const Lanes t1 =
                hh + (OVRA_ROTR(e, 6) ^ OVRA_ROTR(e, 11) ^ OVRA_ROTR(e, 25)) + ((e & f) ^ (~e & g)) + rounds[t] + w[t & 15];
            const Lanes t2 = (OVRA_ROTR(a, 2) ^ OVRA_ROTR(a, 13) ^ OVRA_ROTR(a, 22)) + ((a & b1) ^ (a & c) ^ (b1 & c));
            hh = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b1;
            b1 = a;
            a = t1 + t2;
        }
        h[0] += a;
        h[1] += b1;
        h[2] += c;
        h[3] += d;
        h[4] += e;
        h[5] += f;
        h[6] += g;
        h[7] += hh;
    }
    for (int i = 0; i < 8; ++i) std::memcpy(state[i], &h[i], sizeof(Lanes));
}

#undef OVRA_ROTR
#undef OVRA_WIDEST_VECTORS

bool hasShaInstructions() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    return (ebx >> 29) & 1;
#else
    return false;
#endif
}

} // namespace

struct Sha256Lanes::State {
    alignas(64) std::uint32_t words[8][width];
    std::uint64_t blocks[width];
    SHA256_CTX library[width];
    Way way;
    const CryptoLibrary* crypto = &CryptoLibrary::get();
};

Sha256Lanes::Way Sha256Lanes::fastest() {
    static const Way way = hasShaInstructions() ? Way::library : Way::vectors;
    return way;
}

Sha256Lanes::Sha256Lanes(Way way) : state_(std::make_unique<State>()) {
    state_->way = way;
    for (std::size_t lane = 0; lane < width; ++lane) start(lane);
}

Sha256Lanes::~Sha256Lanes() = default;

std::size_t Sha256Lanes::used() const { return state_->way == Way::vectors ? width : 1; }

void Sha256Lanes::start(std::size_t lane) {
    State& s = *state_;
    s.crypto->sha256Init(&s.library[lane]);
    for (int i = 0; i < 8; ++i) s.words[i][lane] = initial[i];
    s.blocks[lane] = 0;
}

void Sha256Lanes::update(const std::array<const unsigned char*, width>& data, std::uint32_t active, std::size_t blocks) {
    State& s = *state_;
    if (blocks == 0 || active == 0) return;
    if (s.way == Way::library) {
        for (std::size_t lane = 0; lane < width; ++lane)
            if ((active >> lane) & 1) s.crypto->sha256Update(&s.library[lane], data[lane], blocks * blockSize);
        return;
    }
    // An idle lane hashes a block of zeros over and over; its state is put back afterwards.
    alignas(64) static constexpr unsigned char zeros[blockSize] = {};
    const unsigned char* from[width];
    std::size_t stride[width];
    std::uint32_t kept[8][width];
    std::memcpy(kept, s.words, sizeof kept);
    for (std::size_t lane = 0; lane < width; ++lane) {
        const bool on = (active >> lane) & 1;
        from[lane] = on ? data[lane] : zeros;
        stride[lane] = on ? blockSize : 0;
        if (on) s.blocks[lane] += blocks;
    }
    compressLanes(s.words, from, stride, blocks);
    for (std::size_t lane = 0; lane < width; ++lane)
        if (!((active >> lane) & 1))
            for (int i = 0; i < 8; ++i) s.words[i][lane] = kept[i][lane];
}

Sha256::Digest Sha256Lanes::finish(std::size_t lane, const unsigned char* tail, std::size_t length) {
    State& s = *state_;
    SHA256_CTX& ctx = s.library[lane];
    if (s.way == Way::vectors) {
        // The blocks so far are in the lane's words; the library takes the rest from there.
        for (int i = 0; i < 8; ++i) ctx.h[i] = s.words[i][lane];
        const std::uint64_t bits = s.blocks[lane] * blockSize * 8;
        ctx.Nl = static_cast<SHA_LONG>(bits);
        ctx.Nh = static_cast<SHA_LONG>(bits >> 32);
        ctx.num = 0;
    }
    Sha256::Digest out{};
    if (length > 0) s.crypto->sha256Update(&ctx, tail, length);
    if (s.crypto->sha256Final(out.data(), &ctx) != 1) out.fill(0);
    start(lane);
    return out;
}

} // namespace ovra
