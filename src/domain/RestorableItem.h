#pragma once
#include <filesystem>
#include <nlohmann/json_fwd.hpp>

namespace ovra {

// Where a trashed item came from and where it now lies. Coded as {"originalURL", "trashedURL"},
// each an absolute "file://" URL text; decoding fails when a key is missing.
struct RestorableItem {
    std::filesystem::path originalURL;
    std::filesystem::path trashedURL;

    friend bool operator==(const RestorableItem&, const RestorableItem&) = default;
};

void to_json(nlohmann::json& j, const RestorableItem& item);
void from_json(const nlohmann::json& j, RestorableItem& item); // throws nlohmann::json::exception

} // namespace ovra
