/*
 * Reads and writes the signed update format: the envelope's JSON, strict Base64 in both directions
 * and the Ed25519 check. The parts do not call each other. A caller decodes the envelope first,
 * then its payload and signature texts, and hands the resulting bytes to verifyEd25519().
 */
#include "infrastructure/updates/DefinitionsUpdateEnvelope.h"

#include "platform/crypto/CryptoLibrary.h"

#include <array>
#include <memory>
#include <nlohmann/json.hpp>

namespace ovra {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
    const auto pos = kAlphabet.find(c);
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

} // namespace

std::optional<DefinitionsUpdateEnvelope> DefinitionsUpdateEnvelope::decode(std::string_view bytes) {
    // With exceptions turned off, broken JSON yields a discarded value, which is not an object
    // either, so the next test catches both cases.
    const auto doc = nlohmann::json::parse(bytes, nullptr, false);
    if (!doc.is_object()) return std::nullopt;
    DefinitionsUpdateEnvelope e;
    for (auto [key, field] : {std::pair{"keyID", &e.keyID}, std::pair{"payloadBase64", &e.payloadBase64},
                              std::pair{"signatureBase64", &e.signatureBase64}}) {
        const auto it = doc.find(key);
        if (it == doc.end() || !it->is_string()) return std::nullopt;
        *field = it->get<std::string>();
    }
    return e;
}

std::string DefinitionsUpdateEnvelope::encode() const {
    // The replace handler puts the Unicode replacement character in place of invalid UTF-8, where
    // the default handler would throw.
    return nlohmann::json{{"keyID", keyID}, {"payloadBase64", payloadBase64}, {"signatureBase64", signatureBase64}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::string> decodeStrictBase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        std::array<int, 4> v{};
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // "=" counts as padding only in the third or fourth place of the last group; anywhere
            // else it goes on to sextet(), which rejects it because it is not in the alphabet.
            if (c == '=' && last && k >= 2) {
                ++pad;
                v[k] = 0;
                continue;
            }
            if (pad > 0) return std::nullopt; // data after padding
            v[k] = sextet(c);
            if (v[k] < 0) return std::nullopt;
        }
        // Padding stands for zero bits: a last sextet with bits set below the final byte is
        // another spelling of the same bytes, which a signed text must not have.
        if ((pad == 1 && (v[2] & 0x03) != 0) || (pad == 2 && (v[1] & 0x0F) != 0)) return std::nullopt;
        // Four 6-bit values make 24 bits, or three bytes: "TWFu" gives 19, 22, 5 and 46, so
        // 0x4D616E, "Man". "TQ==" gives 19 and 16, so 0x4D0000, and with two pads only the first
        // byte is written.
        const unsigned n = (static_cast<unsigned>(v[0]) << 18) | (static_cast<unsigned>(v[1]) << 12) |
                           (static_cast<unsigned>(v[2]) << 6) | static_cast<unsigned>(v[3]);
        out += static_cast<char>((n >> 16) & 0xFF);
        if (pad < 2) out += static_cast<char>((n >> 8) & 0xFF);
        if (pad < 1) out += static_cast<char>(n & 0xFF);
    }
    return out;
}

std::string encodeBase64(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        unsigned v = 0;
        // A short last group is filled up with zero bytes. The cast keeps bytes from 0x80 up from
        // sign-extending over the bits already shifted in.
        for (std::size_t k = 0; k < 3; ++k) v = (v << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0);
        // n input bytes give n + 1 letters: for n = 1, k = 0 and 1 write letters and k = 2 and 3
        // write "=".
        for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kAlphabet[(v >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return out;
}

std::optional<bool> verifyEd25519(std::string_view publicKey, std::string_view message, std::string_view signature) {
    const CryptoLibrary& crypto = CryptoLibrary::get();
    std::unique_ptr<EVP_PKEY, decltype(crypto.freeKey)> key(
        crypto.newRawPublicKey(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.data()),
                               publicKey.size()),
        crypto.freeKey);
    // An empty result is kept for an unusable key. Failing to set up the context below gives
    // false, the same as a signature that does not match.
    if (!key || publicKey.size() != 32) return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, decltype(crypto.freeDigestContext)> ctx(crypto.newDigestContext(), crypto.freeDigestContext);
    // Ed25519 takes no separate digest, so the digest type is null and the message goes in whole
    // with one digestVerify call.
    if (!ctx || crypto.digestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    return crypto.digestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                               reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

} // namespace ovra
