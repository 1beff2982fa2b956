/*
 * Runs the reader against a fake controller held in memory. A reading takes two calls: key info
 * gives the size and type, then the read itself returns the bytes. The fake records the commands,
 * so a test can also check what was not sent.
 */
#include "sensors/SmcDecode.h"
#include "sensors/SmcReader.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

using namespace ovra::sensors;

namespace {
// A controller that knows a few keys; "Bad!" answers key info with an error result.
class FakeSmc : public SmcTransport {
public:
    struct Key {
        std::string type;
        std::vector<std::uint8_t> bytes;
    };
    // Keyed by the packed code, the form in which a request carries its key.
    std::map<std::uint32_t, Key> keys;
    std::vector<std::uint8_t> commands;

    void add(const char* key, const char* type, std::vector<std::uint8_t> bytes) { keys[fourCharCode(key)] = {type, bytes}; }
    // Returns true even for an unknown key: the call went through, and the error is in the result
    // byte. False stands for a failed call.
    bool call(const SmcParamBlock& in, SmcParamBlock& out) override {
        commands.push_back(in.command());
        if (in.key() == fourCharCode("Bad!")) {
            out.raw[SmcParamBlock::resultOffset] = 0x84;
            return true;
        }
        auto it = keys.find(in.key());
        if (it == keys.end()) {
            out.raw[SmcParamBlock::resultOffset] = 0x84;
            return true;
        }
        if (in.command() == SmcReader::kSMCGetKeyInfo) {
            out.setU32(SmcParamBlock::dataSizeOffset, static_cast<std::uint32_t>(it->second.bytes.size()));
            out.setU32(SmcParamBlock::dataTypeOffset, fourCharCode(it->second.type));
        } else {
            // A read has to carry the type that key info reported, so a reader that skips that
            // step gets no value.
            if (in.dataType() != fourCharCode(it->second.type)) return false;
            for (std::size_t i = 0; i < it->second.bytes.size(); ++i)
                out.raw[SmcParamBlock::bytesOffset + i] = it->second.bytes[i];
        }
        return true;
    }
};

// Packs a speed as fpe2, high byte first with two fraction bits: 2000 << 2 is 8000, or 0x1F40,
// giving {0x1F, 0x40}.
std::vector<std::uint8_t> fpe2(int rpm) {
    return {static_cast<std::uint8_t>((rpm << 2) >> 8), static_cast<std::uint8_t>((rpm << 2) & 0xFF)};
}
} // namespace

TEST(SmcReader, WithoutAControllerEverythingIsMissing) {
    SmcReader r;
    EXPECT_FALSE(r.isOpen());
    EXPECT_FALSE(r.temperature("TC0P"));
    EXPECT_EQ(r.fanCount(), 0);
    EXPECT_FALSE(r.fanRPM());
    EXPECT_TRUE(r.allFans().empty());
}

TEST(SmcReader, KeyInfoThenReadAndFans) {
    auto smc = std::make_shared<FakeSmc>();
    smc->add("TC0P", "sp78", {0x2D, 0x80});
    smc->add("TC0D", "sp78", {0x96, 0x00}); // exactly 150: out of range
    smc->add("FNum", "ui8 ", {2});
    smc->add("F0Ac", "fpe2", fpe2(9000)); // invalid speed: the fan is left out
    smc->add("F1Ac", "fpe2", fpe2(2000));
    smc->add("F1Tg", "flt ", {0x00, 0x40, 0x9C, 0x46}); // 20000: absent
    smc->add("F1Mn", "fpe2", fpe2(1200));
    SmcReader r(smc);
    EXPECT_EQ(r.temperature("TC0P"), 45.5);
    EXPECT_FALSE(r.temperature("TC0D"));
    // Drops the commands of the two readings above, so the list compared below holds those for
    // "Bad!" alone.
    smc->commands.clear();
    EXPECT_FALSE(r.temperature("Bad!"));
    EXPECT_EQ(smc->commands, std::vector<std::uint8_t>{SmcReader::kSMCGetKeyInfo}); // the read is never sent
    EXPECT_EQ(r.fanCount(), 2);
    EXPECT_FALSE(r.fanRPM()); // fan 0's speed is invalid
    auto fans = r.allFans();
    ASSERT_EQ(fans.size(), 1u);
    // The index is the fan's own number, not its place in the list.
    EXPECT_EQ(fans[0].index, 1);
    EXPECT_EQ(fans[0].current, 2000);
    EXPECT_FALSE(fans[0].target);
    EXPECT_EQ(fans[0].minimum, 1200);
    // No key for a maximum was added, so it is missing, while the fan itself is still listed.
    EXPECT_FALSE(fans[0].maximum);
}
