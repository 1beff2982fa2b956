#pragma once
#include "common/Expected.h"
#include "domain/CleanupDefinition.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovra {

// A versioned set of cleanup definitions plus extra threat signature texts.
struct DefinitionsLibrary {
    std::int64_t version = 0; // higher is newer; 0 = nothing could be loaded
    std::vector<CleanupDefinition> definitions;
    std::vector<std::string> threatSignatures;

    // The library compiled into the program, or the empty library (version 0) when it does not
    // decode. Never fails; safe from any thread.
    static DefinitionsLibrary bundled();

    // Decodes a JSON document; the reason when it is no valid library (one malformed definition
    // fails all). A well-formed definition whose paths reach beyond the places junk lives
    // (RuleConfinement::ruleBreach) is dropped and logged. Never throws.
    static Expected<DefinitionsLibrary> decode(std::string_view jsonText);

    friend bool operator==(const DefinitionsLibrary&, const DefinitionsLibrary&) = default;
};

void to_json(nlohmann::json& j, const DefinitionsLibrary& library);
void from_json(const nlohmann::json& j, DefinitionsLibrary& library); // throws nlohmann::json::exception

// The text of the compiled-in "definitions.json".
std::string_view builtInDefinitionsJson();

} // namespace ovra
