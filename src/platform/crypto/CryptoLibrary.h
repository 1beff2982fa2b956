#pragma once
// The system's crypto library (hashing for the duplicate finder, signature checks for the
// definitions updates), opened the first time one of its functions is asked for instead of
// being linked: the window opens without mapping and relocating it. Its calls are the
// library's own, through pointers. Any thread.
#ifndef OPENSSL_SUPPRESS_DEPRECATED
// The block functions are marked deprecated in favour of the digest objects; they remain part
// of OpenSSL 3 and give the same digests without loading the providers.
#define OPENSSL_SUPPRESS_DEPRECATED
#endif
#include <openssl/evp.h>
#include <openssl/sha.h>

namespace ovra {

struct CryptoLibrary {
    decltype(&::SHA256_Init) sha256Init = nullptr;
    decltype(&::SHA256_Update) sha256Update = nullptr;
    decltype(&::SHA256_Final) sha256Final = nullptr;
    decltype(&::EVP_PKEY_new_raw_public_key) newRawPublicKey = nullptr;
    decltype(&::EVP_PKEY_free) freeKey = nullptr;
    decltype(&::EVP_MD_CTX_new) newDigestContext = nullptr;
    decltype(&::EVP_MD_CTX_free) freeDigestContext = nullptr;
    decltype(&::EVP_DigestVerifyInit) digestVerifyInit = nullptr;
    decltype(&::EVP_DigestVerify) digestVerify = nullptr;

    // The library, opened on the first call. A system without it cannot hash or check a
    // signature at all: the program ends with a message rather than go on with digests that
    // would say nothing.
    static const CryptoLibrary& get();
};

} // namespace ovra
