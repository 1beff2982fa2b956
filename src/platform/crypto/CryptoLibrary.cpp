/*
 * Opens OpenSSL's crypto library at run time and fills a table of function pointers from it on the
 * first get(). A library that does not open or a symbol that is not found ends the process, so
 * whoever gets the table finds every pointer set.
 */
#include "platform/crypto/CryptoLibrary.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <openssl/opensslv.h>

namespace ovra {

namespace {

#define OVRA_TEXT(x) #x
// The extra step expands x before # quotes it; OVRA_TEXT alone would give the macro's name instead
// of its value.
#define OVRA_TEXT_OF(x) OVRA_TEXT(x)
// The library of the headers this was built with (its ABI version is its file's suffix).
constexpr char kFile[] = "libcrypto.so." OVRA_TEXT_OF(OPENSSL_SHLIB_VERSION);

[[noreturn]] void missing(const char* what) {
    std::fprintf(stderr, "Ovra: the crypto library %s is unusable (%s)\n", kFile, what);
    std::abort();
}

// F is deduced from the field, so the untyped address takes the signature the OpenSSL header
// declares.
template <typename F>
void bind(void* library, F& into, const char* name) {
    into = reinterpret_cast<F>(dlsym(library, name));
    if (!into) missing(name);
}

CryptoLibrary open() {
    void* library = dlopen(kFile, RTLD_NOW | RTLD_LOCAL);
    if (!library) missing(dlerror());
    CryptoLibrary c;
    bind(library, c.sha256Init, "SHA256_Init");
    bind(library, c.sha256Update, "SHA256_Update");
    bind(library, c.sha256Final, "SHA256_Final");
    bind(library, c.newRawPublicKey, "EVP_PKEY_new_raw_public_key");
    bind(library, c.freeKey, "EVP_PKEY_free");
    bind(library, c.newDigestContext, "EVP_MD_CTX_new");
    bind(library, c.freeDigestContext, "EVP_MD_CTX_free");
    bind(library, c.digestVerifyInit, "EVP_DigestVerifyInit");
    bind(library, c.digestVerify, "EVP_DigestVerify");
    return c; // the library stays open for the program's life
}

} // namespace

const CryptoLibrary& CryptoLibrary::get() {
    // A local static is initialised once, even when several threads make the first call together.
    static const CryptoLibrary library = open();
    return library;
}

} // namespace ovra
