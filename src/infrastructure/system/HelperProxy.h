#pragma once
// The app's only client of the privileged daemon: its registration with systemd and the
// three calls. Every call opens its own connection, waits for exactly one outcome (the
// reply, a broken connection or the time-out) and closes it again. Every call blocks the
// calling thread, the registration ones (status, install, uninstall, the approval settings)
// included: run them on a worker, never on the GUI thread. No state is kept between calls, so
// any thread may call at any time.
#include "common/Expected.h"
#include "common/OwnedFd.h"
#include "domain/PrivilegedCleaningService.h"
#include "platform/privileged/HelperRegistration.h"
#include "shared/HelperProtocol.h"
#include "shared/MaintenanceTask.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace ovra {

class HelperProxy : public PrivilegedCleaningService {
public:
    enum class Status { notInstalled, requiresApproval, installed, unavailable };

    // Long enough for the job: a removal or maintenance run the daemon finishes is never
    // reported as failed (the daemon bounds every command it runs).
    struct Timeouts {
        std::chrono::milliseconds removal{std::chrono::minutes(30)};
        std::chrono::milliseconds maintenance{std::chrono::seconds(930)};
        std::chrono::milliseconds version{std::chrono::seconds(5)};
    };

    // Opens one connection to the daemon (already checked to be root), or says why not.
    using Connector = std::function<std::variant<OwnedFd, std::string>()>;

    HelperProxy(std::shared_ptr<HelperRegistration> registration, Connector connector, Timeouts timeouts);
    // The system's daemon: its socket, checked to belong to root, and its systemd units.
    static std::shared_ptr<HelperProxy> makeSystem(const std::filesystem::path& appExecutable);

    Status status() const;
    Expected<void> install(); // fails with the reason, readable for the user
    // Why install() cannot work on this system, as a text key; nothing when it may.
    std::optional<std::string> installBlocker() const;
    Expected<void> uninstall();
    void openLoginItemsSettings();

    std::pair<std::int64_t, std::vector<std::string>> removeProtectedPaths(const std::vector<std::string>& paths) const;
    // What the daemon printed on success; the reason on failure (empty when the daemon gave none).
    Expected<std::optional<std::string>> runMaintenance(MaintenanceTask task) const;
    std::optional<std::string> remoteVersion() const;
    bool ensureHealthy();

    PrivilegedRemovalReport removeProtected(const std::vector<std::filesystem::path>& urls) override;

    static Status statusFor(HelperUnitState state);

private:
    struct Outcome {
        enum class Kind { reply, connectionError, unavailable, timedOut, refused } kind = Kind::connectionError;
        std::optional<HelperReply> reply;
        std::string error;
    };
    Outcome call(const HelperRequest& request, std::chrono::milliseconds timeout) const;

    std::shared_ptr<HelperRegistration> registration_;
    Connector connector_;
    Timeouts timeouts_;
};

} // namespace ovra
