#pragma once
// Reading a store's file within bounds. A store file is a JSON array of records; it is read
// only when it is no larger than the store's bound, and each record is handed out as its own
// text, so a record beyond the bound for one record (or nested deeper than any record of the
// store can be) is refused alone, without parsing it, while the others are read.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovra {

struct StoreBounds {
    std::size_t fileBytes;   // the whole file
    std::size_t recordBytes; // one record's text
    std::size_t depth = 32;  // arrays and objects inside one another, the outer array included
};

struct StoreFile {
    enum class State {
        missing,    // no file: a new store
        read,       // `text` holds the file
        unreadable, // present, but not a regular file or not readable
        tooLarge,   // larger than the bound: not read at all
    };
    State state = State::missing;
    std::string text;
    std::int64_t size = 0; // of the file, when it could be examined
};

// Examines the file first and reads it only when it is a regular file within `maxBytes`.
StoreFile readStoreFile(const std::filesystem::path& file, std::size_t maxBytes);

// One record of a store's array: its text, or why it was refused.
struct StoreRecord {
    std::string_view text;
    enum class Refusal { none, tooLarge, tooDeep } refusal = Refusal::none;
};

// The records of the JSON array `text`, in order, each record's text as it stands (to be parsed
// on its own). Nothing when `text` is not one JSON array (broken structure, text after it). The
// scan is linear and never recurses, whatever the nesting.
std::optional<std::vector<StoreRecord>> splitStoreRecords(std::string_view text, const StoreBounds& bounds);

// A reason for the log.
std::string refusalText(StoreRecord::Refusal refusal, const StoreBounds& bounds);

} // namespace ovra
