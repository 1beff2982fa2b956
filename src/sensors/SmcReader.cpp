/*
 * Reads controller keys in two transport calls, one for the key's size and type and one for its
 * bytes, then decodes and range-checks the result. The temperature and fan methods all go through
 * readKey(), and a failure at any step comes back as an empty optional, a zero count or an empty
 * list. The reader keeps no state between calls but the transport.
 */
#include "sensors/SmcReader.h"

#include "sensors/SmcDecode.h"

#include <cstring>
#include <span>
#include <string>

namespace ovra::sensors {

std::uint32_t SmcParamBlock::u32(std::size_t at) const {
    std::uint32_t v;
    // memcpy reads the integer without alignment or aliasing trouble in the byte array.
    std::memcpy(&v, raw.data() + at, sizeof v);
    return v;
}

void SmcParamBlock::setU32(std::size_t at, std::uint32_t v) { std::memcpy(raw.data() + at, &v, sizeof v); }

SmcReader::SmcReader(std::shared_ptr<SmcTransport> transport) : transport_(std::move(transport)) {}

std::optional<SmcParamBlock> SmcReader::readKey(std::string_view key) const {
    if (!transport_) return std::nullopt;
    SmcParamBlock in, out;
    in.setU32(SmcParamBlock::keyOffset, fourCharCode(key));
    in.raw[SmcParamBlock::commandOffset] = kSMCGetKeyInfo;
    if (!transport_->call(in, out) || out.result() != 0) return std::nullopt;
    const std::uint32_t type = out.dataType();
    // The read request reuses the same block, so the key stays set while size and type are filled
    // in from the first answer.
    in.setU32(SmcParamBlock::dataSizeOffset, out.dataSize());
    in.setU32(SmcParamBlock::dataTypeOffset, type);
    in.raw[SmcParamBlock::commandOffset] = kSMCReadKey;
    // Cleared so that nothing from the key info answer can pass for read data.
    out = SmcParamBlock{};
    if (!transport_->call(in, out) || out.result() != 0) return std::nullopt;
    // decode() takes the type from the block it is given, so the type learned in the first call is
    // put back.
    out.setU32(SmcParamBlock::dataTypeOffset, type);
    return out;
}

double SmcReader::decode(const SmcParamBlock& block) {
    // 32 is all that follows bytesOffset: 80 - 48.
    return decodeSmcValue(block.dataType(), std::span<const std::uint8_t>(block.bytes(), 32));
}

std::optional<double> SmcReader::temperature(std::string_view key) const {
    if (!isOpen()) return std::nullopt;
    auto block = readKey(key);
    if (!block) return std::nullopt;
    return validTemperature(decode(*block));
}

int SmcReader::fanCount() const {
    if (!isOpen()) return 0;
    auto block = readKey("FNum");
    return block ? block->bytes()[0] : 0;
}

std::optional<int> SmcReader::readFan(int index) const {
    auto block = readKey(fanKey(index, "Ac"));
    if (!block) return std::nullopt;
    return validFanSpeed(decode(*block));
}

std::optional<int> SmcReader::readFanValue(std::string_view key) const {
    auto block = readKey(key);
    if (!block) return std::nullopt;
    return validFanValue(decode(*block));
}

std::optional<int> SmcReader::fanRPM() const {
    if (!isOpen()) return std::nullopt;
    auto count = readKey("FNum");
    if (!count || count->bytes()[0] == 0) return std::nullopt;
    return readFan(0);
}

std::vector<SmcFanReading> SmcReader::allFans() const {
    std::vector<SmcFanReading> out;
    if (!isOpen()) return out;
    auto count = readKey("FNum");
    if (!count) return out;
    for (int i = 0; i < count->bytes()[0]; ++i) {
        auto current = readFan(i);
        // A fan without a valid current speed is left out, so list positions can differ from fan
        // numbers; index keeps the real one. Target, minimum and maximum may each be empty without
        // dropping the fan.
        if (!current) continue;
        out.push_back({i, *current, readFanValue(fanKey(i, "Tg")), readFanValue(fanKey(i, "Mn")), readFanValue(fanKey(i, "Mx"))});
    }
    return out;
}

} // namespace ovra::sensors
