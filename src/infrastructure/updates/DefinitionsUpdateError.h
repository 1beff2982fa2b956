#pragma once
// Why a definitions update failed. The service's own failures have fixed texts; failures of
// the platform (reading, writing, the network, decoding the payload) carry its own message.
#include <cstdint>
#include <string>

namespace ovra {

struct DefinitionsUpdateError {
    enum class Kind {
        untrustedKey,   // value: the key identifier
        invalidLibrary, // value: the reason
        staleVersion,   // remote, current
        endpointNotConfigured,
        insecureRemoteURL,
        malformedEnvelope,
        invalidSignature,
        badServerResponse, // value: the platform's message
        platform,          // value: the platform's message
    };

    Kind kind = Kind::platform;
    std::string value;
    std::int64_t remote = 0;
    std::int64_t current = 0;

    static DefinitionsUpdateError of(Kind kind, std::string value = {}) { return {kind, std::move(value), 0, 0}; }
    static DefinitionsUpdateError stale(std::int64_t remote, std::int64_t current) {
        return {Kind::staleVersion, {}, remote, current};
    }

    // The user-facing description, in the current interface language where the text has a key.
    std::string localizedDescription() const;

    friend bool operator==(const DefinitionsUpdateError&, const DefinitionsUpdateError&) = default;
};

} // namespace ovra
