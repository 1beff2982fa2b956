/*
 * Checks Sha256 against known digests, through both hexDigest() and digest() with hex(), and pins
 * down what an object returns once its digest has been taken.
 */
#include "infrastructure/scanning/Sha256.h"

#include <gtest/gtest.h>
#include <string>

namespace ovra {
namespace {

// Published test vectors, fed whole and in uneven pieces that straddle the 64-byte blocks.
TEST(Sha256, MatchesThePublishedVectorsInAnyPieces) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // The third text is 56 bytes long: with the padding byte and the 8-byte length it needs 65, so
    // the padding spills into a second block.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        Sha256 whole;
        whole.update(c.text.data(), c.text.size());
        EXPECT_EQ(whole.hexDigest(), c.expected) << c.text.size() << " bytes whole";

        Sha256 pieces;
        std::size_t at = 0;
        // Steps grow as 1, 10, 37, 118, so the 56-byte text arrives as 1, 10, 37 and 8 bytes. The
        // empty text gets no update() at all.
        for (std::size_t step = 1; at < c.text.size(); step = step * 3 + 7) {
            const std::size_t n = std::min(step, c.text.size() - at);
            pieces.update(c.text.data() + at, n);
            at += n;
        }
        EXPECT_EQ(Sha256::hex(pieces.digest()), c.expected) << c.text.size() << " bytes in pieces";
    }
}

TEST(Sha256, EndsWithTheFirstDigest) {
    Sha256 sha;
    sha.update("abc", 3);
    EXPECT_EQ(Sha256::hex(sha.digest()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Data added after digest() does not start a new message; later calls give an empty result.
    sha.update("more", 4);
    EXPECT_EQ(sha.digest(), Sha256::Digest{});
    EXPECT_EQ(sha.hexDigest(), "");
}

} // namespace
} // namespace ovra
