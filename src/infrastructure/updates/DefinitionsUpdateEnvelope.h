#pragma once
// The signed update format: a definitions library's JSON, Base64-encoded, with an Ed25519
// signature over exactly those payload bytes by one of the trusted keys.
#include <optional>
#include <string>
#include <string_view>

namespace ovra {

struct DefinitionsUpdateEnvelope {
    std::string keyID;
    std::string payloadBase64;
    std::string signatureBase64;

    // One JSON object with the three string members (others are ignored); nothing otherwise.
    static std::optional<DefinitionsUpdateEnvelope> decode(std::string_view bytes);
    std::string encode() const;

    friend bool operator==(const DefinitionsUpdateEnvelope&, const DefinitionsUpdateEnvelope&) = default;
};

// Standard Base64 with "=" padding and nothing else (no blanks, no line breaks).
std::optional<std::string> decodeStrictBase64(std::string_view text);
std::string encodeBase64(std::string_view bytes);

// True when `signature` is a valid Ed25519 signature of `message` by `publicKey`. Nothing when
// the key bytes are not an Ed25519 public key.
std::optional<bool> verifyEd25519(std::string_view publicKey, std::string_view message, std::string_view signature);

} // namespace ovra
