#pragma once
// Signed updates of the cleanup definitions and threat signatures. A verified cache file, when
// present and newer, is the active library; otherwise the built-in one is. Immutable after
// construction and safe to use from any thread.
#include "domain/DefinitionsLibrary.h"
#include "infrastructure/updates/DefinitionsUpdateError.h"
#include "platform/network/HttpFetcher.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace ovra {

struct DefinitionsUpdateStatus {
    std::int64_t activeVersion = 0;
    std::optional<std::int64_t> cachedVersion;
    bool endpointConfigured = false;
    bool trustConfigured = false;
    std::filesystem::path cacheURL;

    friend bool operator==(const DefinitionsUpdateStatus&, const DefinitionsUpdateStatus&) = default;
};

// A library, or why there is none.
using DefinitionsUpdateResult = std::variant<DefinitionsLibrary, DefinitionsUpdateError>;

class DefinitionsUpdateService {
public:
    using TrustedKeys = std::map<std::string, std::string>; // identifier -> raw Ed25519 public key

    // The deployment's settings: compiled in, and replaced by the keys of the system
    // configuration file when it names them.
    struct Configuration {
        std::optional<std::string> endpoint;
        std::optional<std::string> publicKeys; // "id:base64,id:base64"
    };
    static constexpr const char* systemConfigurationFile = "/etc/ovra/definitions.conf";
    static Configuration configuration(const std::filesystem::path& configFile = systemConfigurationFile);

    // An absent `cacheDirectory` is the app's data folder; it is created (errors ignored).
    DefinitionsUpdateService(DefinitionsLibrary bundled, std::optional<std::string> endpoint, TrustedKeys trustedPublicKeys,
                             std::optional<std::filesystem::path> cacheDirectory = std::nullopt,
                             std::shared_ptr<HttpFetcher> session = nullptr);

    static std::shared_ptr<DefinitionsUpdateService> live(DefinitionsLibrary bundled,
                                                          const std::filesystem::path& configFile = systemConfigurationFile);

    DefinitionsLibrary currentLibrary() const;
    std::optional<DefinitionsLibrary> cachedLibrary() const;
    DefinitionsUpdateStatus status() const;
    // Blocks while it downloads: call it from a worker thread.
    DefinitionsUpdateResult refresh() const;

    DefinitionsUpdateResult decodeVerifiedLibrary(std::string_view envelopeData) const;
    static std::optional<DefinitionsUpdateError> validate(const DefinitionsLibrary& library);
    static TrustedKeys parsePublicKeys(const std::optional<std::string>& text);

    const std::filesystem::path& cacheURL() const { return cacheURL_; }

private:
    DefinitionsLibrary bundled_;
    std::optional<std::string> endpoint_;
    TrustedKeys trustedPublicKeys_;
    std::filesystem::path cacheURL_;
    std::shared_ptr<HttpFetcher> session_;
};

} // namespace ovra
