/*
 * Makes a fresh Ed25519 key pair in memory at construction; one object can then both sign a
 * message and supply the raw public key that verifies it.
 */
#pragma once
// An Ed25519 key pair made for one test, to sign definitions envelopes.
#include <memory>
#include <openssl/evp.h>
#include <string>

namespace ovra::test {

class TestSigningKey {
public:
    TestSigningKey() {
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                        &EVP_PKEY_CTX_free);
        EVP_PKEY* raw = nullptr;
        EVP_PKEY_keygen_init(ctx.get());
        EVP_PKEY_keygen(ctx.get(), &raw);
        key_.reset(raw);
    }
    std::string publicKey() const {
        // A raw Ed25519 public key is 32 bytes; len goes in as the room available and comes back
        // as the length written.
        std::string out(32, '\0');
        std::size_t len = out.size();
        EVP_PKEY_get_raw_public_key(key_.get(), reinterpret_cast<unsigned char*>(out.data()), &len);
        return out;
    }
    std::string sign(const std::string& message) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        // The digest arguments stay null because Ed25519 does its own hashing, which is also why
        // the message is signed in one call.
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get());
        std::string sig(64, '\0');
        std::size_t len = sig.size();
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size());
        return sig;
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_{nullptr, &EVP_PKEY_free};
};

} // namespace ovra::test
