/*
 * Keeps the definitions library up to date from a signed envelope and answers which library is in
 * use. refresh() reads the endpoint, a local file or an HTTPS address, and puts the bytes through
 * decodeVerifiedLibrary(). A newer library is cached as the signed bytes received, so
 * cachedLibrary() can verify them again on each read. currentLibrary() prefers that cached library
 * and falls back to the bundled one. live() sets a service up from the build's settings and the
 * configuration file.
 */
#include "infrastructure/updates/DefinitionsUpdateService.h"

#include "common/AtomicFile.h"
#include "common/KeyValueFile.h"
#include "common/Text.h"
#include "design/locale/Localization.h"
#include "infrastructure/updates/DefinitionsUpdateEnvelope.h"
#include "platform/settings/AppPaths.h"

#include <QUrl>

#include <set>

// Deployment settings; a build may set them with -DOVRA_DEFINITIONS_URL=... and
// -DOVRA_DEFINITIONS_PUBLIC_KEYS=...
#ifndef OVRA_DEFINITIONS_URL
#define OVRA_DEFINITIONS_URL ""
#endif
#ifndef OVRA_DEFINITIONS_PUBLIC_KEYS
#define OVRA_DEFINITIONS_PUBLIC_KEYS ""
#endif

namespace ovra {

namespace {

constexpr std::size_t kMaxEnvelopeBytes = 8u << 20;
constexpr const char* kCacheName = "definitions.signed.json";

using Kind = DefinitionsUpdateError::Kind;

std::optional<std::string> nonEmpty(const char* text) { return text && *text ? std::optional<std::string>(text) : std::nullopt; }

bool isFileLocation(const QUrl& url) { return url.isLocalFile(); }

} // namespace

DefinitionsUpdateService::Configuration DefinitionsUpdateService::configuration(const std::filesystem::path& configFile) {
    Configuration config{nonEmpty(OVRA_DEFINITIONS_URL), nonEmpty(OVRA_DEFINITIONS_PUBLIC_KEYS)};
    const auto pairs = readKeyValueFile(configFile, 1u << 20);
    // Without a readable file the compiled-in settings stand. A key in the file replaces its
    // setting even with an empty value, which live() and parsePublicKeys() then treat as not
    // configured.
    if (!pairs) return config;
    if (const auto it = pairs->find("OvraDefinitionsURL"); it != pairs->end()) config.endpoint = it->second;
    if (const auto it = pairs->find("OvraDefinitionsPublicKeys"); it != pairs->end()) config.publicKeys = it->second;
    return config;
}

DefinitionsUpdateService::DefinitionsUpdateService(DefinitionsLibrary bundled, std::optional<std::string> endpoint,
                                                   TrustedKeys trustedPublicKeys,
                                                   std::optional<std::filesystem::path> cacheDirectory,
                                                   std::shared_ptr<HttpFetcher> session)
    : bundled_(std::move(bundled)),
      endpoint_(std::move(endpoint)),
      trustedPublicKeys_(std::move(trustedPublicKeys)),
      session_(session ? std::move(session) : std::make_shared<QtHttpFetcher>()) {
    const auto folder = cacheDirectory.value_or(AppPaths::fromEnvironment().dataDir);
    std::error_code ec;
    // The error code is not looked at: the service can still serve the bundled library, and a
    // folder that could not be made shows up as the write error in refresh().
    std::filesystem::create_directories(folder, ec);
    cacheURL_ = folder / kCacheName;
}

std::shared_ptr<DefinitionsUpdateService> DefinitionsUpdateService::live(DefinitionsLibrary bundled,
                                                                         const std::filesystem::path& configFile) {
    const auto config = configuration(configFile);
    std::optional<std::string> endpoint;
    if (config.endpoint) {
        const QUrl url(QString::fromStdString(*config.endpoint), QUrl::StrictMode);
        // Text without a scheme, such as a plain path, counts as no endpoint, and refresh() then
        // answers endpointNotConfigured. Which schemes are allowed is decided there, not here.
        if (url.isValid() && !url.scheme().isEmpty()) endpoint = config.endpoint;
    }
    return std::make_shared<DefinitionsUpdateService>(std::move(bundled), endpoint, parsePublicKeys(config.publicKeys));
}

DefinitionsUpdateService::TrustedKeys DefinitionsUpdateService::parsePublicKeys(const std::optional<std::string>& text) {
    TrustedKeys keys;
    if (!text) return keys;
    const std::string_view all = trimAscii(*text);
    if (all.empty()) return keys;
    for (std::size_t pos = 0;;) {
        // Without a further comma find() gives npos, which min() turns into the end of the text,
        // so the last entry needs no case of its own. In "a:QQ==,b:Qg==" the comma at 6 ends the
        // first entry, pos becomes 7, and the second entry ends at 13, the size.
        const std::size_t end = std::min(all.find(',', pos), all.size());
        const std::string_view entry = all.substr(pos, end - pos);
        const auto colon = entry.find(':');
        // Identifier and key text must both be non-empty; neither is trimmed.
        if (colon != std::string_view::npos && colon > 0 && colon + 1 < entry.size())
            if (const auto key = decodeStrictBase64(entry.substr(colon + 1))) keys[std::string(entry.substr(0, colon))] = *key;
        if (end == all.size()) break;
        pos = end + 1;
    }
    return keys;
}

// Returns the first problem found, or nothing for a usable library. It runs on a library whose
// signature has already been verified, since a valid signature says nothing about the content
// being complete.
std::optional<DefinitionsUpdateError> DefinitionsUpdateService::validate(const DefinitionsLibrary& library) {
    const auto invalid = [](std::string reason) { return DefinitionsUpdateError::of(Kind::invalidLibrary, std::move(reason)); };
    if (library.version <= 0) return invalid("version 必须大于 0");
    if (library.definitions.empty()) return invalid("definitions 不能为空");
    std::set<std::string> seen;
    for (const auto& d : library.definitions) {
        if (trimAscii(d.id).empty()) return invalid("定义 id 不能为空");
        // insert() reports false for an id already in the set. Ids are compared as written; the
        // trimming above serves only to find blank ones.
        if (!seen.insert(d.id).second) return invalid(oLocF("重复定义 id：%@", {d.id}));
        if (d.paths.empty()) return invalid(oLocF("%@ 缺少 paths", {d.id}));
    }
    return std::nullopt;
}

DefinitionsUpdateResult DefinitionsUpdateService::decodeVerifiedLibrary(std::string_view envelopeData) const {
    const auto envelope = DefinitionsUpdateEnvelope::decode(envelopeData);
    if (!envelope) return DefinitionsUpdateError::of(Kind::malformedEnvelope);
    // The signature covers these decoded bytes, not their Base64 text. The payload's own JSON is
    // parsed only after the signature check below, so keep that order: unverified bytes must not
    // reach the library decoder.
    const auto payload = decodeStrictBase64(envelope->payloadBase64);
    if (!payload) return DefinitionsUpdateError::of(Kind::malformedEnvelope);
    const auto signature = decodeStrictBase64(envelope->signatureBase64);
    if (!signature) return DefinitionsUpdateError::of(Kind::malformedEnvelope);
    // The signature does not cover keyID. It only selects which trusted key to test with, so
    // naming another trusted key makes the check fail.
    const auto key = trustedPublicKeys_.find(envelope->keyID);
    if (key == trustedPublicKeys_.end()) return DefinitionsUpdateError::of(Kind::untrustedKey, envelope->keyID);
    const auto valid = verifyEd25519(key->second, *payload, *signature);
    // Here the configured key is unusable, not the signature, for example when its text decodes to
    // other than 32 bytes; parsePublicKeys() does not check the length.
    if (!valid) return DefinitionsUpdateError::of(Kind::platform, "invalid Ed25519 public key for " + envelope->keyID);
    if (!*valid) return DefinitionsUpdateError::of(Kind::invalidSignature);

    auto library = DefinitionsLibrary::decode(*payload);
    if (!library) return DefinitionsUpdateError::of(Kind::platform, library.error().localizedDescription);
    if (auto problem = validate(*library)) return *problem;
    return std::move(*library);
}

// A cache that is missing, unreadable or fails a check gives nothing, and the reason is dropped.
// As the trusted keys are applied on each read, a service set up without a key no longer accepts a
// cached library signed by it.
std::optional<DefinitionsLibrary> DefinitionsUpdateService::cachedLibrary() const {
    const auto bytes = readFile(cacheURL_, kMaxEnvelopeBytes);
    if (!bytes) return std::nullopt;
    auto result = decodeVerifiedLibrary(*bytes);
    if (auto* library = std::get_if<DefinitionsLibrary>(&result)) return std::move(*library);
    return std::nullopt;
}

// Reads and verifies the cache file anew on each call; the result is not kept in memory.
DefinitionsLibrary DefinitionsUpdateService::currentLibrary() const { return cachedLibrary().value_or(bundled_); }

DefinitionsUpdateStatus DefinitionsUpdateService::status() const {
    DefinitionsUpdateStatus s;
    // One read of the cache answers both: the active library is the cached one when it verifies.
    const auto cached = cachedLibrary();
    s.activeVersion = cached ? cached->version : bundled_.version;
    if (cached) s.cachedVersion = cached->version;
    // Says only that an endpoint is set; a scheme that is not allowed shows up in refresh().
    s.endpointConfigured = endpoint_.has_value();
    s.trustConfigured = !trustedPublicKeys_.empty();
    s.cacheURL = cacheURL_;
    return s;
}

DefinitionsUpdateResult DefinitionsUpdateService::refresh() const {
    if (!endpoint_) return DefinitionsUpdateError::of(Kind::endpointNotConfigured);
    const QUrl url(QString::fromStdString(*endpoint_));
    std::string bytes;
    // A local file needs no scheme or status test, but its bytes pass the same signature check as
    // a download.
    if (isFileLocation(url)) {
        const auto data = readFile(url.toLocalFile().toStdString(), kMaxEnvelopeBytes);
        if (!data) return DefinitionsUpdateError::of(Kind::platform, "cannot read " + url.toLocalFile().toStdString());
        bytes = *data;
    } else {
        // Tested before get(), so an endpoint with another scheme is refused without a request.
        if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
            return DefinitionsUpdateError::of(Kind::insecureRemoteURL);
        auto response = session_->get(*endpoint_);
        if (!response.transferred) return DefinitionsUpdateError::of(Kind::platform, response.error);
        // A completed transfer can still carry an error page, so the status must be from 200 to
        // 299; a 404 stops here instead of being reported as a malformed envelope.
        if (response.status < 200 || response.status > 299)
            return DefinitionsUpdateError::of(Kind::badServerResponse,
                                              response.error.empty() ? "bad server response" : response.error);
        bytes = std::move(response.body);
    }

    auto verified = decodeVerifiedLibrary(bytes);
    // Points into `verified`, which must therefore stay in place until the return. Null means it
    // holds an error, passed on as it is.
    auto* library = std::get_if<DefinitionsLibrary>(&verified);
    if (!library) return verified;
    const auto current = currentLibrary().version;
    // The version must rise, so an older envelope cannot replace a newer library even though its
    // signature is valid: with 7 active, 6 and 7 are stale and 8 is stored.
    if (library->version <= current) return DefinitionsUpdateError::stale(library->version, current);
    // Written only after the other tests have passed, so a rejected update leaves the cache as it
    // was.
    if (auto written = writeFileAtomically(cacheURL_, bytes); !written)
        return DefinitionsUpdateError::of(Kind::platform, written.error().localizedDescription);
    return verified;
}

} // namespace ovra
