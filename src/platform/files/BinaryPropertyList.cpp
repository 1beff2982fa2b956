/*
 * Decodes a binary property list into a tree of values. The trailer at the end of the file gives
 * the integer sizes, the object count, the root and the place of the offset table; from there
 * reading recurses: an object number is looked up in the table, the marker byte at that offset
 * selects the kind, and containers read their children by number. All reads are checked against
 * the file, and one failure anywhere makes the whole parse return nothing.
 */
#include "platform/files/PropertyListParsers.h"

#include <QString>

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_set>

namespace ovra::plist_detail {

namespace {

class BinaryReader {
public:
    // Shared references let a small file name the same string or container many times over, so
    // what is produced is bounded by the file's own size: no more objects than it has bytes,
    // and no more decoded text and data than a few times its size.
    BinaryReader(std::string_view bytes, const PlistLimits& limits)
        : bytes_(bytes),
          limits_(limits),
          maxObjects_(std::min<std::size_t>(limits.maxObjects, bytes.size())),
          maxDecodedBytes_(4 * bytes.size() + 65536) {}

    std::optional<PlistValue> parse() {
        constexpr std::size_t headerSize = 8, trailerSize = 32;
        // Header, trailer and at least one byte between them: anything under 41 bytes is refused,
        // which also keeps the subtraction below from wrapping.
        if (bytes_.size() < headerSize + trailerSize + 1 || bytes_.substr(0, 8) != "bplist00") return std::nullopt;
        const std::size_t t = bytes_.size() - trailerSize;
        offsetSize_ = byte(t + 6);
        refSize_ = byte(t + 7);
        const auto count = bigEndian(t + 8, 8);
        const auto top = bigEndian(t + 16, 8);
        const auto tableOffset = bigEndian(t + 24, 8);
        if (!count || !top || !tableOffset) return std::nullopt;
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return std::nullopt;
        objectCount_ = *count;
        tableOffset_ = *tableOffset;
        // The root is an object number, not an offset, so it must be below the count.
        if (objectCount_ == 0 || *top >= objectCount_ || tableOffset_ < headerSize) return std::nullopt;
        // The offset table must fit between the objects and the trailer.
        if (objectCount_ > (t - tableOffset_) / offsetSize_ || tableOffset_ > t) return std::nullopt;
        return object(*top, 0);
    }

private:
    std::uint8_t byte(std::size_t at) const { return static_cast<std::uint8_t>(bytes_[at]); }

    // Reads up to eight bytes, most significant first: 01 02 gives 258. The last test subtracts
    // instead of adding, so a huge position cannot wrap around and pass.
    std::optional<std::uint64_t> bigEndian(std::size_t at, std::size_t size) const {
        if (size > 8 || at > bytes_.size() || size > bytes_.size() - at) return std::nullopt;
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < size; ++i) v = (v << 8) | byte(at + i);
        return v;
    }

    // Turns an object number into a file offset. Objects must start after the 8-byte header and
    // before the table, so an entry pointing into either is refused.
    std::optional<std::size_t> offsetOf(std::uint64_t ref) const {
        if (ref >= objectCount_) return std::nullopt;
        const auto off = bigEndian(tableOffset_ + ref * offsetSize_, offsetSize_);
        if (!off || *off < 8 || *off >= tableOffset_) return std::nullopt;
        return static_cast<std::size_t>(*off);
    }

    // The length of a container or a string: the marker's low nibble, or an integer object after it.
    std::optional<std::uint64_t> length(std::size_t& at, std::uint8_t nibble) const {
        // Lengths up to 14 fit in the nibble; 15 announces an integer object. The bytes 5F 10 14
        // are a string whose length takes one byte, 0x14, so 20 characters follow. The position is
        // moved past the integer, so the caller continues at the content.
        if (nibble != 0x0F) return nibble;
        if (at >= tableOffset_) return std::nullopt;
        const std::uint8_t marker = byte(at++);
        if ((marker & 0xF0) != 0x10) return std::nullopt;
        const std::size_t size = std::size_t{1} << (marker & 0x0F);
        if (size > 8) return std::nullopt;
        const auto v = bigEndian(at, size);
        at += size;
        return v;
    }

    bool fits(std::size_t at, std::uint64_t count, std::uint64_t unit) const {
        // Divides rather than multiplies, so an enormous count from the file cannot overflow and
        // seem to fit before the table.
        return at <= tableOffset_ && count <= (tableOffset_ - at) / unit;
    }

    std::optional<PlistValue> object(std::uint64_t ref, int depth) {
        // The root has depth 0 and its children depth 1. An object is counted each time it is
        // reached, so ten references to one string cost ten, which stops a small file from
        // expanding without end.
        if (depth > limits_.maxDepth || ++produced_ > maxObjects_) return std::nullopt;
        const auto start = offsetOf(ref);
        if (!start) return std::nullopt;
        std::size_t at = *start;
        const std::uint8_t marker = byte(at++);
        const std::uint8_t nibble = marker & 0x0F;
        switch (marker >> 4) {
        case 0x0:
            if (marker == 0x08) return PlistValue(false);
            if (marker == 0x09) return PlistValue(true);
            return std::nullopt; // null and fill have no value of their own
        case 0x1: {
            const std::size_t size = std::size_t{1} << nibble;
            if (size > 16) return std::nullopt;
            // 16-byte integers keep their low 64 bits, as the writers store them.
            const auto v = bigEndian(at + (size > 8 ? size - 8 : 0), std::min<std::size_t>(size, 8));
            if (!v) return std::nullopt;
            return PlistValue(static_cast<std::int64_t>(*v)); // 8-byte ones are two's complement
        }
        case 0x2:
        case 0x3: {
            // Dates are always 8-byte doubles; a real takes its size from the nibble, so 0x22 is a
            // 4-byte float and 0x23 an 8-byte double. Other sizes are refused.
            const std::size_t size = (marker >> 4) == 0x3 ? 8 : std::size_t{1} << nibble;
            const auto v = bigEndian(at, size);
            if (!v) return std::nullopt;
            double d;
            if (size == 4)
                d = std::bit_cast<float>(static_cast<std::uint32_t>(*v));
            else if (size == 8)
                d = std::bit_cast<double>(*v);
            else
                return std::nullopt;
            if ((marker >> 4) == 0x3) return PlistValue(PlistDate{d});
            return PlistValue(d);
        }
        case 0x4:
        case 0x5:
        case 0x6: {
            const auto n = length(at, nibble);
            const std::uint64_t unit = (marker >> 4) == 0x6 ? 2 : 1;
            if (!n || !fits(at, *n, unit)) return std::nullopt;
            // Counted in file bytes and on each visit: a UTF-16 string of 10 units adds 20, and
            // again when it is referenced a second time.
            decoded_ += *n * unit;
            if (decoded_ > maxDecodedBytes_) return std::nullopt;
            const std::string_view raw = bytes_.substr(at, *n * unit);
            if ((marker >> 4) == 0x4) return PlistValue(PlistData{std::string(raw)});
            if ((marker >> 4) == 0x5)
                return PlistValue(QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size())).toStdString());
            std::u16string units(*n, u'\0');
            // Pairs are joined high byte first, so the units are right on machines of either byte
            // order.
            for (std::size_t i = 0; i < *n; ++i) units[i] = static_cast<char16_t>((byte(at + 2 * i) << 8) | byte(at + 2 * i + 1));
            return PlistValue(QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())).toStdString());
        }
        case 0x8: {
            // The nibble is the byte count less one: 0x81 is followed by two bytes. The value
            // comes out as a dictionary with the single key CF$UID.
            const auto v = bigEndian(at, std::size_t{nibble} + 1);
            if (!v || nibble >= 8) return std::nullopt;
            return PlistValue(PlistDictionary{{"CF$UID", PlistValue(static_cast<std::int64_t>(*v))}});
        }
        case 0xA:
        case 0xC: {
            const auto n = length(at, nibble);
            if (!n || !fits(at, *n, refSize_)) return std::nullopt;
            // Only containers still being read are in open_, so two siblings may share one array,
            // while an array reached from inside itself is refused. Each exit after this point
            // must call leave.
            if (!enter(ref)) return std::nullopt;
            PlistArray items;
            for (std::uint64_t i = 0; i < *n; ++i) {
                auto child = refAt(at + i * refSize_, depth);
                if (!child) return leave(ref), std::nullopt;
                items.push_back(std::move(*child));
            }
            leave(ref);
            return PlistValue(std::move(items));
        }
        case 0xD: {
            const auto n = length(at, nibble);
            if (!n || !fits(at, *n, 2ull * refSize_)) return std::nullopt;
            if (!enter(ref)) return std::nullopt;
            PlistDictionary dict;
            for (std::uint64_t i = 0; i < *n; ++i) {
                auto key = refAt(at + i * refSize_, depth);
                // All keys come first, then all values. With 3 entries and 2-byte references,
                // entry 1 has its key at +2 and its value at +8. A key that is not a string fails
                // the parse before its value is read.
                auto value = key && key->string() ? refAt(at + (*n + i) * refSize_, depth) : std::nullopt;
                if (!value) return leave(ref), std::nullopt;
                dict.emplace_back(*key->string(), std::move(*value));
            }
            leave(ref);
            return PlistValue(std::move(dict));
        }
        default: return std::nullopt;
        }
    }

    std::optional<PlistValue> refAt(std::size_t at, int depth) {
        const auto ref = bigEndian(at, refSize_);
        if (!ref) return std::nullopt;
        return object(*ref, depth + 1);
    }

    // A container that contains itself would never end.
    bool enter(std::uint64_t ref) { return open_.insert(ref).second; }
    void leave(std::uint64_t ref) { open_.erase(ref); }

    // The view and the limits are borrowed, so both must outlive the reader; parseBinary uses it
    // only within one expression.
    std::string_view bytes_;
    const PlistLimits& limits_;
    std::size_t offsetSize_ = 0;
    std::size_t refSize_ = 0;
    std::uint64_t objectCount_ = 0;
    std::uint64_t tableOffset_ = 0;
    std::size_t produced_ = 0;
    std::size_t maxObjects_ = 0;
    std::uint64_t decoded_ = 0;
    std::uint64_t maxDecodedBytes_ = 0;
    std::unordered_set<std::uint64_t> open_;
};

} // namespace

std::optional<PlistValue> parseBinary(std::string_view bytes, const PlistLimits& limits) {
    return BinaryReader(bytes, limits).parse();
}

} // namespace ovra::plist_detail
