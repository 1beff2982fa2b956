#pragma once
// Key reads of a system management controller over a transport that exchanges the 80-byte
// parameter block: key info (command 9) then read (command 5), values decoded by type, with
// the temperature and fan validity ranges. Linux machines have no such controller; the
// reader then has no transport and answers as for missing keys. Thread-safe when the
// transport is.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace ovra::sensors {

// The controller's parameter block; integers in host byte order.
struct SmcParamBlock {
    std::array<std::uint8_t, 80> raw{};

    static constexpr std::size_t keyOffset = 0, dataSizeOffset = 28, dataTypeOffset = 32, resultOffset = 40, commandOffset = 42,
                                 bytesOffset = 48;
    std::uint32_t u32(std::size_t at) const;
    void setU32(std::size_t at, std::uint32_t v);
    std::uint32_t key() const { return u32(keyOffset); }
    std::uint32_t dataSize() const { return u32(dataSizeOffset); }
    std::uint32_t dataType() const { return u32(dataTypeOffset); }
    std::uint8_t result() const { return raw[resultOffset]; }
    std::uint8_t command() const { return raw[commandOffset]; }
    const std::uint8_t* bytes() const { return raw.data() + bytesOffset; }
};

class SmcTransport {
public:
    virtual ~SmcTransport() = default;
    // One user-client call (selector 2); false when the call itself fails.
    virtual bool call(const SmcParamBlock& in, SmcParamBlock& out) = 0;
};

struct SmcFanReading {
    int index = 0;
    int current = 0;
    std::optional<int> target, minimum, maximum;
};

class SmcReader {
public:
    static constexpr std::uint8_t kSMCReadKey = 5;
    static constexpr std::uint8_t kSMCGetKeyInfo = 9;

    explicit SmcReader(std::shared_ptr<SmcTransport> transport = nullptr);
    bool isOpen() const { return transport_ != nullptr; }

    std::optional<double> temperature(std::string_view key) const;
    int fanCount() const;
    std::optional<int> fanRPM() const;
    std::vector<SmcFanReading> allFans() const;

    std::optional<SmcParamBlock> readKey(std::string_view key) const;
    static double decode(const SmcParamBlock& block);

private:
    std::optional<int> readFan(int index) const;
    std::optional<int> readFanValue(std::string_view key) const;
    std::shared_ptr<SmcTransport> transport_;
};

} // namespace ovra::sensors
