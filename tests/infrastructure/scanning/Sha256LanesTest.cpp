#include "infrastructure/scanning/Sha256Lanes.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace ovra {
namespace {

using Way = Sha256Lanes::Way;

Sha256::Digest alone(const std::string& message) {
    Sha256 sha;
    sha.update(message.data(), message.size());
    return sha.digest();
}

// Messages of every length around the block and padding boundaries, fed in lanes that start,
// take blocks and end at different times (idle lanes in between, a lane taken up again after
// its message ended), give the digests each message has alone, either way.
TEST(Sha256Lanes, EachLaneGivesItsMessagesDigestWhateverTheOthersDo) {
    constexpr std::size_t width = Sha256Lanes::width, block = Sha256Lanes::blockSize;
    const std::size_t lengths[] = {0, 1, 3, 55, 56, 63, 64, 65, 119, 120, 127, 128, 129, 1000, 4096, 8191, 20000};
    std::mt19937 random(7);
    std::vector<std::string> messages;
    for (int round = 0; round < 3; ++round)
        for (std::size_t length : lengths) {
            std::string m(length, '\0');
            for (char& c : m) c = static_cast<char>(random());
            messages.push_back(std::move(m));
        }
    for (const Way way : {Way::vectors, Way::library}) {
        Sha256Lanes lanes(way);
        struct Lane {
            const std::string* message = nullptr;
            std::size_t index = 0, done = 0;
        };
        std::array<Lane, width> lane{};
        std::vector<Sha256::Digest> got(messages.size());
        std::size_t next = 0, step = 0;
        for (;;) {
            // A lane with less than a block left ends its message and takes the next one.
            for (std::size_t l = 0; l < width; ++l) {
                Lane& at = lane[l];
                while (at.message && at.message->size() - at.done < block) {
                    got[at.index] = lanes.finish(l, reinterpret_cast<const unsigned char*>(at.message->data()) + at.done,
                                                 at.message->size() - at.done);
                    at = {};
                    if (next < messages.size()) {
                        at = {&messages[next], next, 0};
                        ++next;
                    }
                }
                if (!at.message && next < messages.size() && l % 3 != step % 3) {
                    lanes.start(l);
                    at = {&messages[next], next, 0};
                    ++next;
                }
            }
            // Some of the lanes that have blocks left take one or more of them.
            std::array<const unsigned char*, width> data{};
            std::uint32_t active = 0;
            std::size_t blocks = ~std::size_t{0};
            for (std::size_t l = 0; l < width; ++l) {
                const Lane& at = lane[l];
                if (!at.message || (l + step) % 4 == 0) continue;
                active |= 1u << l;
                data[l] = reinterpret_cast<const unsigned char*>(at.message->data()) + at.done;
                blocks = std::min(blocks, (at.message->size() - at.done) / block);
            }
            ++step;
            const bool anyLeft = std::any_of(lane.begin(), lane.end(), [](const Lane& at) { return at.message != nullptr; });
            if (!anyLeft && next == messages.size()) break;
            if (active == 0) continue;
            blocks = std::min<std::size_t>(blocks, 1 + step % 5);
            lanes.update(data, active, blocks);
            for (std::size_t l = 0; l < width; ++l)
                if ((active >> l) & 1) lane[l].done += blocks * block;
        }
        for (std::size_t i = 0; i < messages.size(); ++i)
            EXPECT_EQ(Sha256::hex(got[i]), Sha256::hex(alone(messages[i])))
                << messages[i].size() << " bytes, " << (way == Way::vectors ? "vectors" : "library");
    }
}

// A published vector, a million bytes through one lane while the others stay idle.
TEST(Sha256Lanes, MatchesThePublishedMillionAs) {
    const std::string text(1000000, 'a');
    for (const Way way : {Way::vectors, Way::library}) {
        Sha256Lanes lanes(way);
        std::array<const unsigned char*, Sha256Lanes::width> data{};
        data[5] = reinterpret_cast<const unsigned char*>(text.data());
        const std::size_t blocks = text.size() / Sha256Lanes::blockSize;
        lanes.update(data, 1u << 5, blocks);
        const auto digest = lanes.finish(5, data[5] + blocks * Sha256Lanes::blockSize, text.size() % Sha256Lanes::blockSize);
        EXPECT_EQ(Sha256::hex(digest), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    }
}

} // namespace
} // namespace ovra
