#pragma once
// Registration of the privileged daemon with the system's service manager (systemd): the
// state of its socket unit, and install/uninstall through pkexec and the packaging script.
// Every call blocks its thread (a system-bus round trip; install() and uninstall() for as long
// as the administrator dialog is up): call it off the GUI thread, from any one worker at a
// time or several (no state is shared between calls).
#include "common/Expected.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace ovra {

enum class HelperUnitState {
    enabled,  // installed and started on demand
    disabled, // unit present, not enabled
    linked,   // unit linked in, not enabled
    notFound, // no such unit
    other,    // masked, static or anything else
    noBus,    // no system bus to ask
};

class HelperRegistration {
public:
    virtual ~HelperRegistration() = default;
    virtual HelperUnitState unitState() const = 0;
    // Fail with a readable message; never throw.
    virtual Expected<void> install() = 0;
    // Why install() cannot work here (a tool or file it needs is missing), or nothing.
    virtual std::optional<std::string> installBlocker() const { return std::nullopt; }
    virtual Expected<void> uninstall() = 0;
    virtual void openApprovalSettings() = 0;
};

class SystemdHelperRegistration : public HelperRegistration {
public:
    struct Locations {
        std::filesystem::path appExecutable;    // the path the daemon will accept
        std::filesystem::path helperExecutable; // ovra-helper to install
        std::filesystem::path installScript;    // packaging/ovra-helper-install
    };
    // Finds the daemon and the script beside the running app (installed layout or build tree).
    static Locations locationsBesideApp(const std::filesystem::path& appExecutable);

    // `busAddress` empty = the system bus.
    SystemdHelperRegistration(std::string unitName, Locations locations, std::string busAddress = {});

    HelperUnitState unitState() const override;
    Expected<void> install() override;
    std::optional<std::string> installBlocker() const override;
    Expected<void> uninstall() override;
    // systemd has no approval pane: enabling is what install() does. Logs and returns.
    void openApprovalSettings() override;

    static HelperUnitState stateFromText(const std::string& unitFileState);

private:
    Expected<void> runScript(const char* verb);

    std::string unitName_;
    Locations locations_;
    std::string busAddress_;
};

} // namespace ovra
