#pragma once
// Property lists (XML and binary "bplist00") read into plain values. The reader is meant for
// files anyone can plant in a launch folder: sizes, nesting depth and object counts are
// bounded, references are range-checked, and a malformed file gives nothing, never a crash.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ovra {

class PlistValue;
using PlistArray = std::vector<PlistValue>;
using PlistDictionary = std::vector<std::pair<std::string, PlistValue>>; // in file order

struct PlistDate {
    double referenceSeconds = 0; // since 2001-01-01 00:00:00 UTC
    friend bool operator==(const PlistDate&, const PlistDate&) = default;
};

struct PlistData {
    std::string bytes;
    friend bool operator==(const PlistData&, const PlistData&) = default;
};

class PlistValue {
public:
    using Storage = std::variant<std::string, std::int64_t, double, bool, PlistDate, PlistData, std::shared_ptr<PlistArray>,
                                 std::shared_ptr<PlistDictionary>>;

    PlistValue() : value_(std::string()) {}
    PlistValue(std::string s) : value_(std::move(s)) {}
    PlistValue(const char* s) : value_(std::string(s)) {}
    PlistValue(std::int64_t i) : value_(i) {}
    PlistValue(double d) : value_(d) {}
    PlistValue(bool b) : value_(b) {}
    PlistValue(PlistDate d) : value_(d) {}
    PlistValue(PlistData d) : value_(std::move(d)) {}
    PlistValue(PlistArray a) : value_(std::make_shared<PlistArray>(std::move(a))) {}
    PlistValue(PlistDictionary d) : value_(std::make_shared<PlistDictionary>(std::move(d))) {}

    const std::string* string() const { return std::get_if<std::string>(&value_); }
    const std::int64_t* integer() const { return std::get_if<std::int64_t>(&value_); }
    const double* real() const { return std::get_if<double>(&value_); }
    const bool* boolean() const { return std::get_if<bool>(&value_); }
    const PlistArray* array() const {
        auto p = std::get_if<std::shared_ptr<PlistArray>>(&value_);
        return p ? p->get() : nullptr;
    }
    const PlistDictionary* dictionary() const {
        auto p = std::get_if<std::shared_ptr<PlistDictionary>>(&value_);
        return p ? p->get() : nullptr;
    }
    // The value under `key` of a dictionary (the last one when a key repeats); null otherwise.
    const PlistValue* find(std::string_view key) const;
    const Storage& storage() const { return value_; }

private:
    Storage value_;
};

struct PlistLimits {
    std::size_t maxBytes = 8u << 20;
    int maxDepth = 64;
    std::size_t maxObjects = 200'000; // values produced, counting every repeated reference
};

// Detects the format from the content. Nothing when the bytes are not a valid property list
// within the limits.
std::optional<PlistValue> parsePropertyList(std::string_view bytes, const PlistLimits& limits = {});
std::optional<PlistValue> readPropertyList(const std::filesystem::path& file, const PlistLimits& limits = {});
// The top-level dictionary of a file, or nothing.
std::optional<PlistValue> readPropertyListDictionary(const std::filesystem::path& file, const PlistLimits& limits = {});

} // namespace ovra
